#!/usr/bin/env bash
# The off-screen back ends against each other, in one run on the same pictures: the render
# command of an EGL build and of an OSMesa build (-DZARAZI_OFFSCREEN=OSMesa) draw the same chart
# at several sizes, unjittered and with 4 and 16 jittered passes, taking turns: PICTURES
# pictures in one process (as a service or the Python module draws them, the renderer's start
# paid once), the median of RUNS runs of each, per picture, and the EGL road's time as a
# multiple of the OSMesa road's. The pictures of the two roads are compared byte for byte.
#
#   bash bench/offscreen_roads.sh EGL-BUILD OSMESA-BUILD [CHART] [RUNS] [PICTURES]
set -euo pipefail
egl="$1/bin/zarazi-render"
osmesa="$2/bin/zarazi-render"
chart="${3:-$(dirname "$0")/../examples/bars.json}"
runs="${4:-5}"
pictures="${5:-10}"
charts=()
for _ in $(seq "$pictures"); do charts+=(--chart "$chart"); done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

seconds() {  # the run time of a command, in seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

printf '| size | jitter passes | EGL (s a picture) | OSMesa (s a picture) | EGL / OSMesa | pictures |\n|---|---|---|---|---|---|\n'
for size in 320x240 1024x768 2048x2048 4096x4096; do
  for jitter in 1 4 16; do
    : > "$dir/egl.t"
    : > "$dir/osmesa.t"
    for _ in $(seq "$runs"); do
      rm -rf "$dir/egl" "$dir/osmesa"
      seconds "$egl" "${charts[@]}" --jobs 1 --size "$size" --jitter "$jitter" --outdir "$dir/egl" >> "$dir/egl.t"
      seconds "$osmesa" "${charts[@]}" --jobs 1 --size "$size" --jitter "$jitter" --outdir "$dir/osmesa" >> "$dir/osmesa.t"
    done
    e=$(echo "$(median < "$dir/egl.t") / $pictures" | bc -l)
    o=$(echo "$(median < "$dir/osmesa.t") / $pictures" | bc -l)
    same=$(diff -rq "$dir/egl" "$dir/osmesa" >/dev/null && echo identical || echo differ)
    printf '| %s | %s | %.3f | %.3f | %.2f | %s |\n' "$size" "$jitter" "$e" "$o" "$(echo "$e / $o" | bc -l)" "$same"
  done
done
