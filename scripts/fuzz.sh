#!/usr/bin/env bash
# Builds the libFuzzer targets (image files, keyed records, chart files) with clang, AddressSanitizer and UndefinedBehaviorSanitizer and
# runs each for a bounded time from the seed corpus in tests/fuzz/corpus.
#
#   bash scripts/fuzz.sh [SECONDS]     (default 60 per target)
#
# New inputs found go to build-fuzz/corpus/NAME (the seeds in the repository stay as they are);
# a crash is written as build-fuzz/crash-NAME-* and stops the script with a non-zero exit.
# Needs clang and libFuzzer (Debian: clang, libclang-rt-14-dev), installed here if missing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
case "$seconds" in ''|*[!0-9]*) echo "usage: bash scripts/fuzz.sh [SECONDS]" >&2; exit 2;; esac

bash scripts/setup.sh
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARAZI_SANITIZE=ON \
  -DZARAZI_BUILD_TESTS=OFF -DZARAZI_BUILD_FUZZERS=ON >/dev/null
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake --build build-fuzz -j"$jobs" --target zarazi_fuzz_image_reader zarazi_fuzz_record_reader zarazi_fuzz_chart_reader

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0"
for name in image record chart; do
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "== fuzzing the $name reader for $seconds s"
  dict=()
  [ -f "tests/fuzz/$name.dict" ] && dict=(-dict="tests/fuzz/$name.dict")
  build-fuzz/bin/zarazi_fuzz_${name}_reader "$corpus" "tests/fuzz/corpus/$name" "${dict[@]}" \
    -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crash-$name-"
done
echo "fuzz: no crash found"
