#!/usr/bin/env bash
# Builds the service's image with podman from deploy/Dockerfile and runs it as Kubernetes
# would (read-only root, /tmp a volume, no capabilities, no privilege escalation): health and
# readiness on their own port, every example chart byte for byte the host's zarazi-render
# picture, the fonts, a non-root numeric user, and SIGTERM draining a request in progress.
#
#   bash deploy/image_test.sh BUILD_DIR
#
# The package comes from BUILD_DIR (cpack of its tools component), so that the image runs the
# very commands the host's pictures come from, and the image build compiles nothing. The base
# image is debian:12 from a registry when one answers, else one made with mmdebstrap from this
# machine's apt sources (kept as localhost/zarazi-debian:12 for the next run).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "$1" && pwd)
image=$(sed -n 's/.*build -f deploy\/Dockerfile -t \([^ ]*\) .*/\1/p' deploy/Dockerfile | head -1)
work=$(mktemp -d)
packages=build-image-packages
cid=
cleanup() {
  [ -n "$cid" ] && podman rm -f "$cid" >/dev/null 2>&1
  rm -rf "$work" "$packages"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -n "$cid" ] && podman logs "$cid" 2>&1 | tail -20 >&2
  exit 1
}
# This machine's kernel and limits: runc, and limits podman's defaults would exceed.
run_opts=(--runtime runc --ulimit nofile=16384:16384 --ulimit nproc=8192:8192)
start=$(date +%s)

base=localhost/zarazi-debian:12
if ! podman image exists "$base"; then
  if timeout 60 podman pull -q docker.io/library/debian:12 >/dev/null 2>&1; then
    podman tag docker.io/library/debian:12 "$base"
  else
    echo "image test: no registry answers; making $base with mmdebstrap"
    mmdebstrap --quiet --variant=minbase bookworm "$work/base.tar"
    podman import -q "$work/base.tar" "$base" >/dev/null
    rm -f "$work/base.tar"
  fi
fi

mkdir -p "$packages"
(cd "$build" && cpack -G DEB -D CPACK_COMPONENTS_ALL=tools -D CPACK_STRIP_FILES=ON -D CPACK_PACKAGE_DIRECTORY="$OLDPWD/$packages") \
  > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
podman build -q "${run_opts[@]}" --build-arg BASE="$base" --build-arg PREBUILT="$packages" -f deploy/Dockerfile -t "$image" . \
  > "$work/build.log" 2>&1 || { tail -30 "$work/build.log"; fail "podman build"; }
built=$(date +%s)
size=$(podman image inspect --format '{{.Size}}' "$image")
echo "image test: $image built in $((built - start)) s, $((size / 1024 / 1024)) MiB"

cid=$(podman run -d "${run_opts[@]}" --read-only --tmpfs /tmp --cap-drop ALL --security-opt no-new-privileges \
  -p 127.0.0.1::8080 -p 127.0.0.1::8081 "$image" --workers 2 --data-dir /usr/share/zarazi/examples --drain-timeout 20)
port=$(podman port "$cid" 8080 | head -1 | sed 's/.*://')
health=$(podman port "$cid" 8081 | head -1 | sed 's/.*://')
for _ in $(seq 1 200); do curl -sf "http://127.0.0.1:$health/readyz" >/dev/null && break; sleep 0.1; done
curl -sf "http://127.0.0.1:$health/readyz" >/dev/null || fail "never ready"
[ "$(curl -s "http://127.0.0.1:$health/healthz")" = "ok" ] || fail "/healthz"

# Not root, by number; the fonts the examples need.
[ "$(podman exec "$cid" id -u)" = 10001 ] || fail "the service runs as $(podman exec "$cid" id -u)"
[ "$(podman exec "$cid" awk '/^Uid:/ {print $2 ":" $3}' /proc/1/status)" = 10001:10001 ] || fail "the service's process is not user 10001"
for font in /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf \
  /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
  podman exec "$cid" test -f "$font" || fail "no $font in the image"
done

# Every example, the picture the host's command draws (world-labels.json holds CJK, Arabic,
# Devanagari and emoji labels).
n=0
for f in examples/*.json; do
  curl -s -o "$work/served.png" -w '%{http_code}' --data-binary @"$f" "http://127.0.0.1:$port/render" > "$work/status"
  [ "$(cat "$work/status")" = 200 ] || fail "$f: $(cat "$work/status") $(cat "$work/served.png")"
  "$build/bin/zarazi-render" --chart "$f" --out "$work/host.png" >/dev/null
  cmp -s "$work/served.png" "$work/host.png" || fail "$f: the image's picture differs from the host's"
  n=$((n + 1))
done

# SIGTERM while a slow chart is drawn: it is answered, and the service exits 0 at once after.
slow='{"kind": "pie", "series": [{"values": [3, 1, 2]}], "antialias": 16, "size": {"width": 1600, "height": 1200}}'
curl -s -o "$work/slow.png" -w '%{http_code}' --data-binary "$slow" "http://127.0.0.1:$port/render" > "$work/slow.status" &
curler=$!
for _ in $(seq 1 100); do
  curl -s "http://127.0.0.1:$health/metrics" | grep -q '^zarazi_workers_busy 1' && break
  sleep 0.05
done
stopping=$(date +%s.%N)
podman stop -t 30 "$cid" >/dev/null
stopped=$(date +%s.%N)
wait "$curler" || true
[ "$(cat "$work/slow.status")" = 200 ] || fail "the request in progress at SIGTERM got $(cat "$work/slow.status")"
[ "$(podman inspect --format '{{.State.ExitCode}}' "$cid")" = 0 ] || fail "exit code $(podman inspect --format '{{.State.ExitCode}}' "$cid")"
took=$(python3 -c "print(f'{$stopped - $stopping:.1f}')")
python3 -c "import sys; sys.exit(0 if $stopped - $stopping < 20 else 1)" || fail "SIGTERM took $took s"

/usr/bin/python3 deploy/kubernetes/check_manifests.py deploy/kubernetes/zarazi-serve.yaml deploy/Dockerfile >/dev/null || fail "the manifest"
echo "image test: ok: $n examples byte-equal, user 10001, fonts, SIGTERM drained in $took s, $(( $(date +%s) - start )) s in all"
