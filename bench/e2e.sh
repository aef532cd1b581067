#!/usr/bin/env bash
# End to end: the same N x N lit bar chart (800 x 600, PNG level 4) drawn by a raw-OpenGL
# program (e2e_rawgl: OSMesa, client arrays, libpng) and by a library host (e2e_host: GLDevice,
# GLBar, RenderToBitmap, Bitmap::Save), each timed as a whole process, side by side in one run
# and interleaved (bench/e2e/interleaved.py: each round runs every program once, in a shuffled
# order), for N = 10, 50 and 200, unjittered and with 4 jittered passes. The host is timed twice:
# with the encoder's default threads and with one thread, as libpng writes.
# Prints the ratios with their spread; the times of every run are in build-bench/e2e/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZARAZI_BUILD_TESTS=OFF -DZARAZI_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target e2e_rawgl e2e_host >/dev/null
bin=build-bench/bin
out=build-bench/e2e
mkdir -p "$out"
runs=${E2E_RUNS:-30}
for n in 10 50 200; do
  for jitter in 1 4; do
    args="--n $n --jitter $jitter --png-level 4"
    # The same picture, pixel for pixel, before anything is timed.
    "$bin/e2e_rawgl" $args --out "$out/raw.png" --raw "$out/raw.bgr"
    "$bin/e2e_host" $args --out "$out/host.png" --raw "$out/host.bgr"
    cmp -s "$out/raw.bgr" "$out/host.bgr" || { echo "e2e: the pictures differ at N=$n jitter=$jitter" >&2; exit 1; }
    python3 bench/e2e/interleaved.py "$out/n$n-j$jitter.json" "$runs" 3 \
      "raw=$bin/e2e_rawgl $args --out $out/raw.png" \
      "library=$bin/e2e_host $args --out $out/host.png" \
      "library-1-thread=$bin/e2e_host $args --png-threads 1 --out $out/host1.png"
  done
done
python3 - "$out" <<'PY'
import json, os, statistics, sys
out = sys.argv[1]
def spread(t):
    q = statistics.quantiles(t, n=4)
    return statistics.median(t), q[0], q[2]
print(f"{'N':>4} {'jitter':>6} {'raw GL':>16} {'library':>16} {'ratio':>18} {'1 thread':>16} {'ratio':>18}")
for n in (10, 50, 200):
    for j in (1, 4):
        r = json.load(open(os.path.join(out, f"n{n}-j{j}.json")))
        cells = []
        for name in ("raw", "library", "library-1-thread"):
            m, lo, hi = spread(r[name])
            cells.append(f"{m * 1000:7.1f} ± {(hi - lo) * 1000:5.1f} ms")
            if name != "raw":
                # The ratio of each round's pair, so that the spread is the pairs' own.
                m, lo, hi = spread([a / b for a, b in zip(r[name], r["raw"])])
                cells.append(f"{m:5.2f} ({lo:4.2f}-{hi:4.2f})")
        print(f"{n:>4} {j:>6} " + " ".join(f"{c:>16}" for c in cells))
print("times: median of the runs ± the interquartile range; ratios: median of the rounds' ratios")
print("(interquartile range in brackets)")
PY
