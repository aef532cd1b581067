#!/usr/bin/env bash
# Renders the example chart files into docs/gallery/ at 480x320, the pictures the README shows.
#   bash scripts/gallery.sh [BUILD_DIR]   (default build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
render="$build/bin/zarazi-render"
[ -x "$render" ] || { echo "gallery.sh: $render is not built (cmake --build $build)" >&2; exit 1; }
mkdir -p "$root/docs/gallery"
charts=()
for f in "$root"/examples/*.json; do charts+=(--chart "$f"); done
"$render" "${charts[@]}" --size 480x320 --threads 4 --outdir "$root/docs/gallery"
# The tall box bar at the size its edges were once broken at.
"$render" --chart "$root/examples/tall-bar.json" --out "$root/docs/gallery/tall-bar.png"
# The line of a million points reads data too large to keep in the repository: made first.
bash "$root/examples/large/make-data.sh"
"$render" --chart "$root/examples/large/million-line.json" --size 480x320 --out "$root/docs/gallery/million-line.png"
