#!/usr/bin/env bash
# Past one machine, on one machine: charts per second of one zarazi-serve with W workers, against
# three such instances behind haproxy (deploy/local/haproxy.cfg.in), the example charts at
# 800 x 600 with 4 passes.
#
#   bash bench/haproxy.sh [BUILD_DIR] [W]      (default build, 4)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
workers=${2:-4}
work=$(mktemp -d)
trap 'for p in "$work"/pid*; do kill "$(cat "$p")" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"' EXIT
cp examples/*.json examples/sales.csv "$work/"
start() {
  "$build/bin/zarazi-serve" --listen 127.0.0.1:0 --workers "$workers" --queue 256 --data-dir "$work" > "$work/port$1" 2>/dev/null &
  echo $! > "$work/pid$1"
  for _ in $(seq 1 200); do [ -s "$work/port$1" ] && break; sleep 0.05; done
  head -1 "$work/port$1"
}
run() {  # port clients
  "$build/bin/zarazi-load" --port "$1" --clients "$2" --requests "$((2 * $2))" "$work"/*.json >/dev/null
  "$build/bin/zarazi-load" --port "$1" --clients "$2" --requests "$((40 * $2))" "$work"/*.json
}
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
one=$(start 1)
echo "one instance, $workers workers:         $(run "$one" $((2 * workers)))"
two=$(start 2)
three=$(start 3)
front=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sed -e "s/@PORT@/$front/" -e "s/@SERVER1@/$one/" -e "s/@SERVER2@/$two/" -e "s/@SERVER3@/$three/" \
  deploy/local/haproxy.cfg.in > "$work/haproxy.cfg"
haproxy -db -f "$work/haproxy.cfg" >/dev/null 2>&1 &
echo $! > "$work/pidhaproxy"
for _ in $(seq 1 100); do curl -sf "http://127.0.0.1:$front/healthz" >/dev/null && break; sleep 0.05; done
echo "three behind haproxy, $workers workers each: $(run "$front" $((6 * workers)))"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
