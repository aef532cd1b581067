#!/usr/bin/env bash
# The service's front door under hostile and heavy clients, and the memory of zarazi-render
# --jobs. Loads zarazi-serve from loopback with bench/load/zarazi-load:
#   - 200 clients sending a small chart (400 x 300) to a service of 4 workers (as the image
#     runs) and a queue of 256, on kept connections and on a new connection each;
#   - 32 clients while 40, 80 and 500 more connections send their heads a byte a second,
#     with /healthz asked every 100 ms on the service's port (and on --health-listen's when the
#     service has it);
# then the peak memory (all processes) of zarazi-render --jobs 1, 4 and 15 over 60 pictures.
# Prints one line per case, for the tables of bench/README.md.
#
#   bash bench/front.sh [SERVE] [RENDER] [LOAD]    (default build/bin/...)
set -euo pipefail
cd "$(dirname "$0")/.."
serve=${1:-build/bin/zarazi-serve}
render=${2:-build/bin/zarazi-render}
load=${3:-build/bin/zarazi-load}
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
chart='{"kind": "bar", "title": "load", "series": [{"values": [3, 1, 2, 5, 4]}], "size": {"width": 400, "height": 300}}'
echo "$chart" > "$work/chart.json"
echo "machine: $(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg); $serve"

start() {  # extra options: sets pid, port, health
  local opts=(--listen 127.0.0.1:0 --workers 4 --queue 256)
  if "$serve" --help | grep -q -- --health-listen; then
    opts+=(--health-listen 127.0.0.1:0 --max-connections 4000 --max-client-connections 4000 --read-timeout 30 --drain-timeout 1)
  fi
  "$serve" "${opts[@]}" > "$work/port" 2>/dev/null &
  pid=$!
  for _ in $(seq 1 200); do [ "$(wc -l < "$work/port")" -ge 1 ] && break; sleep 0.05; done
  sleep 1
  port=$(sed -n 1p "$work/port")
  health=$(sed -n 2p "$work/port")
  "$load" --port "$port" --clients 8 --requests 64 "$work/chart.json" >/dev/null
}
stop() {
  kill -TERM "$pid"
  timeout 30 tail --pid="$pid" -f /dev/null || kill -9 "$pid"
  pid=
}

start
echo "keep-alive, 200 clients: $("$load" --port "$port" --clients 200 --requests 4000 --probe "$port" "$work/chart.json")"
echo "new connection each, 200 clients: $("$load" --port "$port" --clients 200 --requests 4000 --no-keep-alive --probe "$port" "$work/chart.json")"
for slow in 40 80 500; do
  echo "$slow slow heads, 32 clients, probing the service's port: $(timeout 300 "$load" --port "$port" --clients 32 --requests 1000 --slow "$slow" --probe "$port" "$work/chart.json")"
  if [ -n "$health" ]; then
    echo "$slow slow heads, 32 clients, probing --health-listen: $(timeout 300 "$load" --port "$port" --clients 32 --requests 1000 --slow "$slow" --probe "$health" "$work/chart.json")"
  fi
done
stop

# Peak memory (KiB) of a batch and its workers, sampled every 20 ms.
peak_of() {
  rm -rf "$work/out"
  "$render" --outdir "$work/out" "$@" >/dev/null 2>&1 &
  local batch=$! peak=0 total kb
  while kill -0 "$batch" 2>/dev/null; do
    total=0
    for p in $batch $(pgrep -P "$batch" || true); do
      kb=$(awk '/VmRSS/ {print $2}' /proc/"$p"/status 2>/dev/null || echo 0)
      total=$((total + ${kb:-0}))
    done
    [ "$total" -gt "$peak" ] && peak=$total
    sleep 0.02
  done
  wait "$batch" || true
  echo "$peak"
}
args=()
for k in 1 2 3 4; do for f in examples/*.json; do args+=(--chart "$f"); done; done
for jobs in 1 4 15; do
  echo "--jobs $jobs: peak memory $(( $(peak_of --jobs "$jobs" "${args[@]}") / 1024 )) MiB over 60 pictures"
done
# The same for 8 copies of the million-reading line chart, where what a worker reads counts.
bash examples/large/make-data.sh
big=()
cp examples/large/million-line.csv "$work/"
for k in 1 2 3 4 5 6 7 8; do
  cp examples/large/million-line.json "$work/million$k.json"
  big+=(--chart "$work/million$k.json")
done
for jobs in 1 4 8; do
  echo "--jobs $jobs: peak memory $(( $(peak_of --jobs "$jobs" "${big[@]}") / 1024 )) MiB over 8 million-reading charts"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
