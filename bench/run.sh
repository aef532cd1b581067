#!/usr/bin/env bash
# Builds and runs the benchmarks, then prints each library/baseline time ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZARAZI_BUILD_TESTS=OFF -DZARAZI_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target zarazi_bench
build-bench/bin/zarazi_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out=build-bench/bench.json --benchmark_out_format=json "$@"
python3 - build-bench/bench.json <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
print("\nratio library/baseline (median real time):")
for name, lib in sorted(runs.items()):
    if "Library" not in name: continue
    base = runs.get(name.replace("Library", "Baseline"))
    if base: print(f"  {name.replace('BM_Library_', '').replace('_median', ''):40s} {lib['real_time'] / base['real_time']:.3f}")
PY
