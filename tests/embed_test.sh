#!/usr/bin/env bash
# Another CMake project adds this one with add_subdirectory, links ZARazi::ZARazi and renders.
set -euo pipefail
source_dir="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cmake -S "$source_dir/tests/embed" -B "$dir/build" -DZARAZI_SOURCE_DIR="$source_dir" \
  -DCMAKE_BUILD_TYPE=Release ${CMAKE_CXX_COMPILER:+-DCMAKE_CXX_COMPILER=$CMAKE_CXX_COMPILER} >"$dir/configure.log" 2>&1 \
  || { cat "$dir/configure.log"; exit 1; }
cmake --build "$dir/build" -j"$(nproc)" >"$dir/build.log" 2>&1 || { tail -40 "$dir/build.log"; exit 1; }
# Only the host and the library were built: the embedding project gets no tests or apps.
[ ! -e "$dir/build/zarazi/tests" ] || { echo "FAIL: the tests were configured in the embedding project"; exit 1; }
"$dir/build/embedding-host" "$dir/bar.png"
head -c 8 "$dir/bar.png" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a" || { echo "FAIL: not a PNG"; exit 1; }
echo "embedding: another project built and ran a host"
