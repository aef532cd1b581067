#!/usr/bin/env bash
# Charts per second from Python against the render command and matplotlib's 3D bars, in one
# run (bench/README.md, "Python"). Builds the module and the command in build-python.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-python -DCMAKE_BUILD_TYPE=Release -DZARAZI_PYTHON=ON -DZARAZI_BUILD_TESTS=OFF \
  -DPython_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build build-python -j"$(nproc)" --target _zarazi zarazi-render
PYTHONPATH=build-python/python /usr/bin/python3 bench/python/charts_per_second.py build-python/bin/zarazi-render "$@"
