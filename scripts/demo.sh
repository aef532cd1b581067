#!/usr/bin/env bash
# Builds ZARazi and renders every sample scene into out/ (plus anti-aliased variants) and every
# example chart file into out/charts/, in worker processes, one per core.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZARAZI_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target zarazi-render
render=build/bin/zarazi-render
$render --outdir out
for scene in $($render --list); do
  $render --scene "$scene" --jitter 8 --out "out/$scene-jitter8.png"
done
charts=()
for f in examples/*.json; do charts+=(--chart "$f"); done
$render "${charts[@]}" --outdir out/charts
echo "demo: pictures written to $(pwd)/out"
