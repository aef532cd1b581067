#!/usr/bin/env bash
# Builds ZARazi and renders every sample scene into out/ (plus anti-aliased variants) and every
# example chart file into out/charts/, in worker processes, one per core.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# A tree of its own (build-demo/), so that the test command's trees (build-test/ and the
# sanitizer ones) and a user's own build/ never see other options or another compiler.
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DZARAZI_BUILD_TESTS=OFF >/dev/null
cmake --build build-demo -j"$(nproc)" --target zarazi-render
render=build-demo/bin/zarazi-render
$render --outdir out
for scene in $($render --list); do
  $render --scene "$scene" --jitter 8 --out "out/$scene-jitter8.png"
done
charts=()
for f in examples/*.json; do charts+=(--chart "$f"); done
$render "${charts[@]}" --outdir out/charts
echo "demo: pictures written to $(pwd)/out"
