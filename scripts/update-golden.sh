#!/usr/bin/env bash
# Renders the golden-image tests and stores their pictures as the new expected ones in
# tests/golden/ (and tests/golden/mesa-25/). Look at the pictures before committing them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DZARAZI_BUILD_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" --target zarazi_tests
ZARAZI_UPDATE_GOLDEN=1 build/bin/zarazi_tests --gtest_filter='*Golden*'
# Mesa 25 (Debian's backports) keeps, in tests/golden/mesa-25/, the pictures it draws beyond the
# tolerance of those.
ZARAZI_UPDATE_GOLDEN=1 bash scripts/with-backports-mesa.sh build/bin/zarazi_tests --gtest_filter='*Golden*'
git status --short tests/golden
