#!/usr/bin/env bash
# Builds and runs the benchmarks, then prints each library/baseline time ratio. The scenes on
# many threads run apart, with Mesa rasterising on the drawing threads (LP_NUM_THREADS=0, read
# when Mesa starts): Mesa 22 now and then crashes inside itself when many devices draw at once,
# far more often with its own rasterizer threads (see README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZARAZI_BUILD_TESTS=OFF -DZARAZI_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target zarazi_bench
build-bench/bin/zarazi_bench --benchmark_filter='-ScenesOnThreads' --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out=build-bench/bench.json --benchmark_out_format=json "$@"
LP_NUM_THREADS=0 build-bench/bin/zarazi_bench --benchmark_filter='ScenesOnThreads' "$@"
python3 - build-bench/bench.json <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
# Library cases whose baseline has another name: the workloads', each against its own kind of work.
other = {"Frame": "FrameReplay", "HitTestCached": "HitTestFrame", "HitTestUncached": "HitTestFrame",
         "Large8000x6000Portions": "Frame2048", "Large8000x6000Streamed": "Frame2048",
         "TextureUploadAfterContextChange": "TexturedFrame"}
print("\nratio library/baseline (median real time):")
for name, lib in sorted(runs.items()):
    if not name.startswith("BM_Library_"): continue
    case = name[len("BM_Library_"):-len("_median")]
    head, _, tail = case.partition("/")
    stem = "BM_Baseline_" + other.get(head, head)
    base = runs.get(f"{stem}/{tail}_median" if tail else f"{stem}_median") or runs.get(f"{stem}_median")
    if base: print(f"  {(case + ' ' + lib.get('label', '')).strip():40s} {lib['real_time'] / base['real_time']:.3f}")
PY
