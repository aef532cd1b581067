#!/usr/bin/env bash
# Many charts at once: zarazi-render --jobs against --threads over the example charts, and
# zarazi-serve's charts per second and latency with 1, 2, 4, 8 and 15 workers, loaded from
# loopback by bench/load/zarazi-load. The example charts are drawn at 800 x 600 with 4
# anti-aliasing passes (their own setting) and again with 1. Prints a Markdown table per part;
# each figure is per second of wall time and, in brackets, per second of processor time (user
# and system, of the command and its workers, or of the service and its workers).
#
#   bash bench/serve.sh [BUILD_DIR]      (default build; needs zarazi-render, zarazi-serve, zarazi-load)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
render=$build/bin/zarazi-render
serve=$build/bin/zarazi-serve
load=$build/bin/zarazi-load
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
counts=(1 2 4 8 15)

# The charts, with 4 passes and with 1, four copies of each for the batches.
for aa in 4 1; do
  mkdir -p "$work/aa$aa"
  cp examples/sales.csv "$work/aa$aa/"
  for f in examples/*.json; do
    python3 - "$f" "$work/aa$aa/$(basename "$f")" "$aa" <<'PY'
import json, sys
c = json.load(open(sys.argv[1]))
c["antialias"] = int(sys.argv[3])
c["size"] = {"width": 800, "height": 600}
json.dump(c, open(sys.argv[2], "w"))
PY
  done
done
batch() {  # aa, option, n: pictures per second (per processor second)
  local args=()
  for k in 1 2 3 4; do for f in "$work/aa$1"/*.json; do args+=(--chart "$f"); done; done
  rm -rf "$work/out"
  local start end
  start=$(date +%s.%N)
  if /usr/bin/time -f "%U %S" -o "$work/cpu" "$render" "$2" "$3" --outdir "$work/out" "${args[@]}" >/dev/null 2>"$work/batch.err"; then
    end=$(date +%s.%N)
    python3 -c "u, s = open('$work/cpu').read().split()[-2:]; n = ${#args[@]} / 2
print(f'{n / ($end - $start):.1f} ({n / (float(u) + float(s)):.1f})')"
  else
    echo "crashed"
  fi
}
echo "machine: $(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "zarazi-render over 60 pictures (15 example charts x 4), pictures/s:"
echo
echo "| count | --jobs, 4 passes | --threads, 4 passes | --jobs, 1 pass | --threads, 1 pass |"
echo "|---|---|---|---|---|"
for n in "${counts[@]}"; do
  echo "| $n | $(batch 4 --jobs "$n") | $(batch 4 --threads "$n") | $(batch 1 --jobs "$n") | $(batch 1 --threads "$n") |"
done

tree_ticks() {  # pid: processor ticks of the process and its children so far
  local t=0
  for p in "$1" $(pgrep -P "$1"); do
    [ -r /proc/"$p"/stat ] && t=$((t + $(awk '{print $14 + $15 + $16 + $17}' /proc/"$p"/stat)))
  done
  echo "$t"
}
service() {  # aa, workers: the load generator's line, with the charts per processor second
  "$serve" --listen 127.0.0.1:0 --workers "$2" --queue 1024 --data-dir "$work/aa$1" > "$work/port" 2>/dev/null &
  local pid=$!
  for _ in $(seq 1 200); do [ -s "$work/port" ] && break; sleep 0.05; done
  local port
  port=$(head -1 "$work/port")
  "$load" --port "$port" --clients "$2" --requests "$((2 * $2))" "$work/aa$1"/*.json >/dev/null
  local t0 line
  t0=$(tree_ticks "$pid")
  line=$("$load" --port "$port" --clients "$((2 * $2))" --requests "$((30 * $2 + 30))" "$work/aa$1"/*.json)
  echo "$line cpu_s $(python3 -c "print(($(tree_ticks "$pid") - $t0) / $(getconf CLK_TCK))")"
  if [ "$2" = 4 ]; then
    # Memory of the workers once they have drawn every chart.
    local rss=0 n=0
    for w in $(pgrep -P "$pid"); do rss=$((rss + $(awk '/VmRSS/ {print $2}' /proc/"$w"/status))); n=$((n + 1)); done
    echo "worker_rss_kib $((rss / n)) service_rss_kib $(awk '/VmRSS/ {print $2}' /proc/"$pid"/status)" >&2
  fi
  kill -TERM "$pid"
  wait "$pid" || true
  rm -f "$work/port"
}
echo
echo "zarazi-serve, the 15 example charts at 800 x 600 in turn, 2 clients per worker:"
echo
echo "| workers | charts/s, 4 passes | p50 ms | p99 ms | charts/s, 1 pass | p50 ms | p99 ms |"
echo "|---|---|---|---|---|---|---|"
for n in "${counts[@]}"; do
  a=$(service 4 "$n")
  b=$(service 1 "$n")
  f() { echo "$1" | awk -v k="$2" '{for (i = 1; i < NF; ++i) if ($i == k) print $(i + 1)}'; }
  g() { python3 -c "print(f'{$(f "$1" charts/s):.1f} ({$((30 * n + 30)) / $(f "$1" cpu_s):.1f})')"; }
  echo "| $n | $(g "$a") | $(f "$a" p50_ms) | $(f "$a" p99_ms) | $(g "$b") | $(f "$b" p50_ms) | $(f "$b" p99_ms) |"
done
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
