#!/usr/bin/env bash
# zarazi-render --jobs: the pictures of worker processes are byte for byte those of --jobs 1; a
# worker killed mid-batch costs nothing; a picture whose worker dies twice fails alone.
set -euo pipefail
render=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

charts=()
for f in "$examples"/*.json; do charts+=(--chart "$f"); done
"$render" --jobs 1 --outdir "$work/one" "${charts[@]}" --scene pie --scene text >/dev/null
"$render" --jobs 4 --outdir "$work/four" "${charts[@]}" --scene pie --scene text >/dev/null
diff -r "$work/one" "$work/four" || fail "--jobs 4 wrote other bytes than --jobs 1"

# A chart read from standard input reaches every worker.
"$render" --jobs 3 --outdir "$work/stdin" --chart - --chart "$examples/pie.json" --scene pie < "$examples/funnel.json" >/dev/null
cmp "$work/stdin/chart.png" "$work/one/funnel.png" || fail "the chart from standard input differs"

# Killed while it draws: the picture is rendered again by a new worker. Many slow copies of one
# chart, so that workers are busy when the kill comes, as soon as the first picture is written.
copies=48
many=()
for i in $(seq 1 $copies); do
  sed 's/"antialias": *[0-9]*/"antialias": 8/' "$examples/pie.json" > "$work/pie$i.json"
  many+=(--chart "$work/pie$i.json")
done
"$render" --jobs 1 --outdir "$work/ref" --chart "$work/pie1.json" >/dev/null
"$render" --jobs 3 --size 400x300 --jitter 8 --outdir "$work/killed" "${many[@]}" >/dev/null &
parent=$!
killed=0
for _ in $(seq 1 2000); do
  worker=$(pgrep -P "$parent" | head -1 || true)
  if [ -n "$worker" ] && compgen -G "$work/killed/pie*.png" >/dev/null; then
    kill -9 "$worker" 2>/dev/null && killed=1
    break
  fi
  kill -0 "$parent" 2>/dev/null || break
  sleep 0.005
done
wait "$parent" || fail "the batch failed after a worker was killed"
[ "$killed" = 1 ] || fail "no worker was seen to kill"
"$render" --jobs 1 --size 400x300 --jitter 8 --outdir "$work/killed-ref" --chart "$work/pie1.json" >/dev/null
for i in $(seq 1 $copies); do
  cmp "$work/killed/pie$i.png" "$work/killed-ref/pie1.png" || fail "pie$i.png differs after a worker was killed"
done
# Nothing half-written is left of the killed worker's picture.
[ "$(ls "$work/killed" | wc -l)" = "$copies" ] || fail "left behind: $(ls "$work/killed" | grep -v '^pie[0-9]*\.png$')"

# A worker that dies on one picture every time: that picture alone fails, named, exit 1.
set +e
ZARAZI_TEST_CRASH_PICTURE=pie.png "$render" --jobs 2 --outdir "$work/crash" "${charts[@]}" > /dev/null 2> "$work/crash.err"
status=$?
set -e
[ "$status" = 1 ] || fail "exit status $status, not 1, for a picture whose worker died twice"
grep -q "pie.png: the worker rendering it died twice (killed by signal 9)" "$work/crash.err" || fail "the message: $(cat "$work/crash.err")"
# The one line of the failure, besides what the pictures drawn say of their value labels.
[ "$(grep -vc "value labels\? left out" "$work/crash.err")" = 1 ] || fail "more than the one line: $(cat "$work/crash.err")"
[ ! -e "$work/crash/pie.png" ] || fail "pie.png was written"
for f in "$work/one"/*.png; do
  name=$(basename "$f")
  case "$name" in pie.png|pie-2.png|text.png) continue ;; esac
  cmp "$f" "$work/crash/$name" || fail "$name was not written when another picture failed"
done

# A worker that stops (SIGSTOP) on one picture costs that picture the timeout, not the batch.
set +e
timeout 120 env ZARAZI_TEST_STOP_PICTURE=pie.png "$render" --jobs 2 --timeout 15 --outdir "$work/stop" "${charts[@]}" > /dev/null 2> "$work/stop.err"
status=$?
set -e
[ "$status" = 1 ] || fail "exit status $status, not 1, for a picture whose worker stopped: $(cat "$work/stop.err")"
grep -q "pie.png: its worker ran past the timeout of 15 s and was killed" "$work/stop.err" || fail "the message: $(cat "$work/stop.err")"
[ ! -e "$work/stop/pie.png" ] || fail "pie.png was written by a stopped worker"
for f in "$work/one"/*.png; do
  name=$(basename "$f")
  case "$name" in pie.png|pie-2.png|text.png) continue ;; esac
  cmp "$f" "$work/stop/$name" || fail "$name was not written when another picture's worker stopped"
done

# --jobs and --threads exclude one another; a bad count is a usage error.
set +e
"$render" --jobs 2 --threads 2 --scene pie 2>/dev/null; [ $? = 2 ] || fail "--jobs with --threads"
"$render" --jobs 0 --scene pie 2>/dev/null; [ $? = 2 ] || fail "--jobs 0"
set -e
# --threads on more than one picture: nothing on stderr, or, on a Mesa that crashes with
# threads, the one line that says it renders in worker processes instead; the pictures are
# those of one thread either way.
"$render" --threads 2 --scene pie --scene text --outdir "$work/threads" > /dev/null 2> "$work/threads.err"
if [ -s "$work/threads.err" ]; then
  [ "$(wc -l < "$work/threads.err")" = 1 ] && grep -q "crashes when several threads draw at once.*worker processes instead" "$work/threads.err" \
    || fail "--threads printed: $(cat "$work/threads.err")"
fi
"$render" --threads 1 --scene pie --scene text --outdir "$work/thread1" > /dev/null
for name in pie.png text.png; do
  cmp "$work/threads/$name" "$work/thread1/$name" || fail "--threads 2 and --threads 1 give different $name"
done
echo "render jobs: ok"
