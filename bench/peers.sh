#!/usr/bin/env bash
# The same N x N 3D bar chart (N = 10, 50, 100, 200; 1024 x 768 PNG) rendered by the library
# (bench/e2e/e2e_host), by matplotlib's bar3d and by VTK (a glyphed box per bar, off screen
# under Xvfb), each timed as a whole process with hyperfine, side by side in one run. Prints
# a table with the machine; the JSON of every run is in build-bench/peers/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
need=()
for p in python3-matplotlib python3-vtk9 xvfb xauth hyperfine; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZARAZI_BUILD_TESTS=OFF -DZARAZI_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target e2e_host >/dev/null
out=build-bench/peers
mkdir -p "$out"
# Debian's Python, where the Debian packages are.
py=/usr/bin/python3
display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
export DISPLAY="$display"
runs=${PEERS_RUNS:-10}
for n in 10 50 100 200; do
  hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$out/n$n.json" \
    -n library "build-bench/bin/e2e_host --n $n --size 1024x768 --out $out/library-$n.png" \
    -n matplotlib "$py bench/peers/bars_matplotlib.py $n $out/matplotlib-$n.png" \
    -n vtk "$py bench/peers/bars_vtk.py $n $out/vtk-$n.png" >/dev/null
done
$py - "$out" <<'PY'
import json, os, platform, statistics, subprocess, sys
out = sys.argv[1]
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
import matplotlib, vtkmodules.vtkCommonCore as v
print(f"machine: {cpu}, {os.cpu_count()} cores, {platform.platform()}; matplotlib {matplotlib.__version__}, VTK {v.vtkVersion.GetVTKVersion()}")
print(f"{'N':>4} {'library':>18} {'matplotlib':>18} {'VTK':>18}")
for n in (10, 50, 100, 200):
    r = {x["command"]: x["times"] for x in json.load(open(os.path.join(out, f"n{n}.json")))["results"]}
    def cell(t):
        q = statistics.quantiles(t, n=4) if len(t) > 1 else [t[0]] * 3
        return f"{statistics.median(t) * 1000:8.1f} ± {(q[2] - q[0]) * 1000:6.1f} ms"
    print(f"{n:>4} {cell(r['library']):>18} {cell(r['matplotlib']):>18} {cell(r['vtk']):>18}")
print("median of the runs, ± the interquartile range")
PY
