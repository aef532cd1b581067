#!/usr/bin/env bash
# End to end: the same N x N lit bar chart drawn by a raw-OpenGL program (e2e_rawgl: OSMesa,
# client arrays, libpng) and by a library host (e2e_host: GLDevice, GLBar, RenderToBitmap into a
# 24-bit bitmap, Bitmap::Save), each timed as a whole process, side by side in one run and
# interleaved (bench/e2e/interleaved.py: each round runs every program once, in a shuffled
# order), for N = 3, 10, 50 and 200, at 800 x 600 and 1024 x 768, unjittered and with 4 jittered
# passes. Each pair runs without a file (the frame only) and with the PNG file (level 4); the
# host writes the file once with the encoder's default threads and once with one thread, as
# libpng writes.
# Prints the ratios with their spread; the times of every run are in build-bench/e2e/.
#
#   bash bench/e2e.sh outlines
# times instead the chart of E2E_N x E2E_N bars (default 50) at 800 x 600 with four jittered
# passes and every bar's twelve edges as antialiased lines: the raw-OpenGL program batches the
# outlines in 1024-vertex arrays, each drawn in a colour and a depth pass. Wall and processor
# time; with E2E_BEFORE=DIR, DIR/e2e_host (the host built on an earlier library) runs in the
# same rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZARAZI_BUILD_TESTS=OFF -DZARAZI_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target e2e_rawgl e2e_host >/dev/null
bin=build-bench/bin
out=build-bench/e2e
mkdir -p "$out"
if [ "${1:-}" = outlines ]; then
  n=${E2E_N:-50}
  args="--size 800x600 --n $n --jitter 4 --outlines 1 --out none"
  "$bin/e2e_rawgl" $args --raw "$out/raw.bgr"
  "$bin/e2e_host" $args --raw "$out/host.bgr"
  cmp -s "$out/raw.bgr" "$out/host.bgr" || { echo "e2e: the outlined pictures differ" >&2; exit 1; }
  commands=("raw=$bin/e2e_rawgl $args" "library=$bin/e2e_host $args")
  [ -n "${E2E_BEFORE:-}" ] && commands+=("before=$E2E_BEFORE/e2e_host $args")
  echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  python3 bench/e2e/interleaved.py "$out/outlines-n$n.json" "${E2E_RUNS:-20}" 3 "${commands[@]}"
  echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
  python3 - "$out/outlines-n$n.json" <<'PY'
import json, statistics, sys
r = json.load(open(sys.argv[1]))
med = statistics.median
def per(a, b):
    return med([x / y for x, y in zip(r[a], r[b])])
for name in [k for k in r if not k.endswith(":cpu")]:
    line = f"{name:8s} wall {med(r[name]) * 1000:7.1f} ms  cpu {med(r[name + ':cpu']) * 1000:7.1f} ms"
    if name != "raw":
        line += f"  / raw: wall {per(name, 'raw'):.2f} cpu {per(name + ':cpu', 'raw:cpu'):.2f}"
    if name == "library" and "before" in r:
        line += f"  / before: cpu {per('library:cpu', 'before:cpu'):.2f}"
    print(line)
PY
  exit 0
fi
runs=${E2E_RUNS:-30}
sizes=${E2E_SIZES:-800x600 1024x768}
counts=${E2E_COUNTS:-3 10 50 200}
for size in $sizes; do
  for n in $counts; do
    for jitter in 1 4; do
      args="--size $size --n $n --jitter $jitter --png-level 4"
      # The same picture, pixel for pixel, before anything is timed.
      "$bin/e2e_rawgl" $args --out none --raw "$out/raw.bgr"
      "$bin/e2e_host" $args --out none --raw "$out/host.bgr"
      cmp -s "$out/raw.bgr" "$out/host.bgr" || { echo "e2e: the pictures differ at $size N=$n jitter=$jitter" >&2; exit 1; }
      python3 bench/e2e/interleaved.py "$out/$size-n$n-j$jitter.json" "$runs" 3 \
        "raw=$bin/e2e_rawgl $args --out none" \
        "library=$bin/e2e_host $args --out none" \
        "raw-file=$bin/e2e_rawgl $args --out $out/raw.png" \
        "library-file=$bin/e2e_host $args --out $out/host.png" \
        "library-file-1-thread=$bin/e2e_host $args --png-threads 1 --out $out/host1.png"
    done
  done
done
python3 - "$out" "$sizes" "$counts" <<'PY'
import json, os, statistics, sys
out, sizes, counts = sys.argv[1], sys.argv[2].split(), [int(n) for n in sys.argv[3].split()]
def spread(t):
    q = statistics.quantiles(t, n=4)
    return statistics.median(t), q[0], q[2]
def ratio(r, name, base):
    # The ratio of each round's pair, so that the spread is the pairs' own.
    m, lo, hi = spread([a / b for a, b in zip(r[name], r[base])])
    return f"{m:4.2f} ({lo:4.2f}-{hi:4.2f})"
print("| size | N | jitter | raw GL, no file | library / raw | raw GL + file | library / raw | 1 PNG thread / raw |")
print("|---|---:|---:|---:|---:|---:|---:|---:|")
for size in sizes:
    for n in counts:
        for j in (1, 4):
            r = json.load(open(os.path.join(out, f"{size}-n{n}-j{j}.json")))
            m, lo, hi = spread(r["raw"])
            mf, lof, hif = spread(r["raw-file"])
            print(f"| {size} | {n} | {j} | {m * 1000:.1f} ± {(hi - lo) * 1000:.1f} ms | {ratio(r, 'library', 'raw')} "
                  f"| {mf * 1000:.1f} ± {(hif - lof) * 1000:.1f} ms | {ratio(r, 'library-file', 'raw-file')} "
                  f"| {ratio(r, 'library-file-1-thread', 'raw-file')} |")
print("times: median of the runs ± the interquartile range; ratios: median of the rounds' ratios")
print("(interquartile range in brackets)")
PY
