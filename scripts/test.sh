#!/usr/bin/env bash
# Builds ZARazi and runs every test twice: in a normal build with g++, and in a clang++ build
# with AddressSanitizer and UndefinedBehaviorSanitizer; then the thread tests once more under
# ThreadSanitizer. Both compilers must build the project without a warning. Tests that need a
# window get an Xvfb display started here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)

display=""
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  done
fi
if [ -n "$display" ]; then
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY="$display"
fi

# Builds a tree and fails on any compiler warning in the project's own code.
build_clean() {
  local dir="$1"
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" 2>&1 | tee "$dir/build.log"
  if grep -q "warning:" "$dir/build.log"; then
    echo "test: the build in $dir has compiler warnings"
    exit 1
  fi
}

# Every tree of this script is its own (build-test/, build-asan/, build-tsan/): the demo builds in
# build-demo/ and a user in build/, so neither order of the README's commands changes another's
# options or compiler.
echo "== normal build (g++)"
build_clean build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARAZI_BUILD_TESTS=ON \
  -DZARAZI_PYTHON=ON -DPython_EXECUTABLE=/usr/bin/python3 \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
(cd build-test && ctest --output-on-failure -j"$jobs")

# The Python module of the same build, for Debian's interpreter, whose pybind11, numpy and dask
# it uses, tested with its pytest (python/tests, about a minute).
echo "== Python module (/usr/bin/python3)"
ZARAZI_BUILD="$(pwd)/build-test" /usr/bin/python3 -m pytest -q -p no:cacheprovider python/tests

# The same tests once more on Debian's backported Mesa (25.0, Debian 13's), fetched into a cache
# folder (scripts/with-backports-mesa.sh), with the window surface under the same Xvfb; and the
# examples rendered on both Mesas, which differ at most at a few edge pixels.
echo "== normal build on Mesa 25 (bookworm-backports)"
(cd build-test && bash ../scripts/with-backports-mesa.sh ctest --output-on-failure -j"$jobs")
examples=$(mktemp -d)
charts=()
for f in examples/*.json; do charts+=(--chart "$f"); done
build-test/bin/zarazi-render "${charts[@]}" --outdir "$examples/22" >/dev/null
bash scripts/with-backports-mesa.sh build-test/bin/zarazi-render "${charts[@]}" --outdir "$examples/25" >/dev/null
python3 scripts/compare-pictures.py --edges "$examples/22" "$examples/25"
rm -rf "$examples"

# The service's image, built from the same tree's package and run as Kubernetes runs it
# (deploy/image_test.sh; about 30 s once the base image is made, two minutes more the first time).
if command -v podman >/dev/null; then
  echo "== image (podman)"
  bash deploy/image_test.sh build-test
fi

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build (clang++)"
build_clean build-asan -DCMAKE_BUILD_TYPE=Debug -DZARAZI_BUILD_TESTS=ON -DZARAZI_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# LeakSanitizer's tracer (clang 14) crashes as it walks the dynamic TLS blocks of a process
# that loaded Mesa's driver and Pango ("Tracer caught signal 11" after the tests passed, always
# for some programs): the tracking of those blocks stays off. The blocks are the libraries'
# per-thread caches, none of them the library's own.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Under the sanitizers llvmpipe rasterises on the drawing thread itself (LP_NUM_THREADS=0):
# the sanitizers slow Mesa's threads enough to make a crash inside Mesa far more likely (see
# tsan_run below), and those threads run none of the library's code. The normal build above
# keeps Mesa's threads, as users have them.
export LP_NUM_THREADS=0
# LeakSanitizer's tracer now and then crashes as it stops the threads at a process's exit
# ("Tracer caught signal 11", the test itself passed), more often on a loaded machine. Tests that
# failed in that way, and only such, run once more.
if ! (cd build-asan && ctest --output-on-failure -j"$jobs"); then
  python3 scripts/only-tracer-crashes.py build-asan/Testing/Temporary \
    || { echo "test: the sanitizer build failed"; exit 1; }
  echo "test: LeakSanitizer's tracer crashed at the end of passing tests; running them once more"
  (cd build-asan && ctest --output-on-failure --rerun-failed)
fi
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

echo "== ThreadSanitizer: devices on many threads"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARAZI_BUILD_TESTS=ON -DZARAZI_TSAN=ON \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build-tsan -j"$jobs" --target zarazi_tests zarazi-render
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(pwd)/tests/tsan.supp"
# GLib's slice allocator hands blocks from thread to thread where the sanitizer cannot see it
# (Pango's layouts come from it): plain malloc lets it follow them.
export G_SLICE=always-malloc
# Devices on many threads of one process are what a Mesa of 23.1.6 or later allows (the library
# renders --threads in worker processes on an older one): the sanitizer checks them there, on
# the second Mesa. Mesa 22 races and crashes inside itself when contexts draw at once, which no
# code of ours can mend. A crash inside Mesa's driver, and only such, is run again, up to three
# times.
tsan_run() {
  local log
  log=$(mktemp)
  for attempt in 1 2 3; do
    if bash scripts/with-backports-mesa.sh "$@" >"$log" 2>&1; then rm -f "$log"; return 0; fi
    if grep -q "WARNING: ThreadSanitizer" "$log" || [ $attempt -eq 3 ] \
      || ! grep -A3 "ERROR: ThreadSanitizer: SEGV" "$log" | grep -qE "#0 .*\((libOSMesa|libgallium|swrast_dri)"; then
      cat "$log"; rm -f "$log"; return 1
    fi
    echo "test: Mesa crashed inside itself under ThreadSanitizer; running once more"
  done
}
tsan_run build-tsan/bin/zarazi_tests --gtest_filter='Threads*:NestedDevices*'
tsan_out=$(mktemp -d)
tsan_run build-tsan/bin/zarazi-render --threads 8 --size 160x120 --outdir "$tsan_out"
rm -rf "$tsan_out"
unset LP_NUM_THREADS G_SLICE

echo "test: all builds passed"
