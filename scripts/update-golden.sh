#!/usr/bin/env bash
# Renders the golden-image tests and stores their pictures as the new expected ones in
# tests/golden/. Look at the pictures before committing them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DZARAZI_BUILD_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" --target zarazi_tests
ZARAZI_UPDATE_GOLDEN=1 build/bin/zarazi_tests --gtest_filter='*Golden*'
git status --short tests/golden
