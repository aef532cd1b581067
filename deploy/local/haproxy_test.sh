#!/usr/bin/env bash
# The local stand-in for running past one machine: three zarazi-serve instances behind haproxy
# on loopback. Under load, one instance is killed (SIGKILL, its workers with it): only the
# requests it held fail, haproxy's health checks take it out, and the rest are answered 200.
set -euo pipefail
serve=$1
load=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v haproxy >/dev/null || fail "haproxy is not installed (scripts/setup.sh installs it)"

# The instances' temporary folders go here, so that the killed one leaves nothing behind.
export TMPDIR=$work
workers=2
ports=()
for i in 1 2 3; do
  "$serve" --listen 127.0.0.1:0 --workers "$workers" --queue 32 > "$work/port$i" 2> "$work/serve$i.log" &
  pids+=($!)
done
for i in 1 2 3; do
  for _ in $(seq 1 100); do [ -s "$work/port$i" ] && break; sleep 0.05; done
  ports+=("$(head -1 "$work/port$i")")
done
front=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sed -e "s/@PORT@/$front/" -e "s/@SERVER1@/${ports[0]}/" -e "s/@SERVER2@/${ports[1]}/" -e "s/@SERVER3@/${ports[2]}/" \
  "$here/haproxy.cfg.in" > "$work/haproxy.cfg"
haproxy -db -f "$work/haproxy.cfg" > "$work/haproxy.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do curl -sf "http://127.0.0.1:$front/healthz" >/dev/null && break; sleep 0.05; done

chart='{"kind": "bar", "title": "load", "series": [{"values": [3, 1, 2]}], "size": {"width": 96, "height": 72}}'
echo "$chart" > "$work/chart.json"
"$load" --port "$front" --clients 1 --requests 30 "$work/chart.json" | grep -q "status_200 30 *$" || fail "warm-up through haproxy"

clients=12
# Long enough that the kill comes in the middle of it on a fast machine too.
total=3000
"$load" --port "$front" --clients "$clients" --requests "$total" "$work/chart.json" > "$work/load.txt" &
loader=$!
sleep 0.5
kill -0 "$loader" 2>/dev/null || fail "the load ended before the kill"
kill -9 "${pids[0]}"
wait "$loader"
cat "$work/load.txt"
ok=$(sed -n 's/.*status_200 \([0-9]*\).*/\1/p' "$work/load.txt")
ok=${ok:-0}
lost=$((total - ok))
# The killed instance held at most its workers' requests and its queue's, which the clients
# bound: no more than the clients could fail, and nothing once haproxy took it out.
[ "$lost" -le "$clients" ] || fail "$lost requests failed, more than the $clients in flight"
# Once haproxy's health check has seen the instance gone (every 300 ms), none of its
# connections to it is used again.
sleep 1
after=$("$load" --port "$front" --clients 4 --requests 60 "$work/chart.json")
echo "$after" | grep -q "status_200 60 *$" || fail "after the kill: $after"
echo "haproxy stand-in: $lost of $total requests lost with an instance killed under load"
