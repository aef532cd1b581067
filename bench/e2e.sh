#!/usr/bin/env bash
# End to end: the same N x N lit bar chart (800 x 600, PNG level 4) drawn by a raw-OpenGL
# program (e2e_rawgl: OSMesa, client arrays, libpng) and by a library host (e2e_host: GLDevice,
# GLBar, RenderToBitmap, Bitmap::Save), each timed as a whole process with hyperfine, side by
# side in one run, for N = 10, 50 and 200, unjittered and with 4 jittered passes. The host is
# timed twice: with the encoder's default threads and with one thread, as libpng writes.
# Prints the ratios; the JSON of every run is in build-bench/e2e/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if ! command -v hyperfine >/dev/null; then
  SUDO=""; if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends hyperfine >/dev/null
fi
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
    hyperfine -N --style none --warmup 3 --runs "$runs" --export-json "$out/n$n-j$jitter.json" \
      -n raw "$bin/e2e_rawgl $args --out $out/raw.png" \
      -n library "$bin/e2e_host $args --out $out/host.png" \
      -n library-1-thread "$bin/e2e_host $args --png-threads 1 --out $out/host.png" >/dev/null
  done
done
python3 - "$out" <<'PY'
import json, os, statistics, sys
out = sys.argv[1]
print(f"{'N':>4} {'jitter':>6} {'raw GL':>16} {'library':>16} {'ratio':>6} {'1 thread':>16} {'ratio':>6}")
for n in (10, 50, 200):
    for j in (1, 4):
        r = {x["command"]: x for x in json.load(open(os.path.join(out, f"n{n}-j{j}.json")))["results"]}
        def cell(name):
            t = r[name]["times"]
            return statistics.median(t) * 1000, (statistics.quantiles(t, n=4)[2] - statistics.quantiles(t, n=4)[0]) * 1000
        raw, lib, one = cell("raw"), cell("library"), cell("library-1-thread")
        f = lambda c: f"{c[0]:7.1f} ± {c[1]:5.1f} ms"
        print(f"{n:>4} {j:>6} {f(raw):>16} {f(lib):>16} {lib[0] / raw[0]:6.2f} {f(one):>16} {one[0] / raw[0]:6.2f}")
print("median of the runs, ± the interquartile range")
PY
