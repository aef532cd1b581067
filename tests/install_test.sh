#!/usr/bin/env bash
# cmake --install puts the library, its headers, a CMake package and a pkg-config file in
# place; host projects build against the installed copy with find_package and with pkg-config,
# static and shared; the shared library exports only the public API; cpack makes a .deb.
set -euo pipefail
src="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
jobs=$(nproc)
host="$src/tests/installed-host"
compiler=${CMAKE_CXX_COMPILER:+-DCMAKE_CXX_COMPILER=$CMAKE_CXX_COMPILER}

run() {  # runs a command quietly, showing its output only when it fails
  local log="$dir/step.log"
  "$@" >"$log" 2>&1 || { echo "FAIL: $*"; tail -40 "$log"; exit 1; }
}
check_png() {
  head -c 8 "$1" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a" || { echo "FAIL: $1 is not a PNG"; exit 1; }
}

python3 "$src/scripts/public-visibility.py" --check

for kind in static shared; do
  shared=OFF
  [ $kind = shared ] && shared=ON
  prefix="$dir/prefix-$kind"
  run cmake -S "$src" -B "$dir/lib-$kind" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=$shared \
    -DZARAZI_BUILD_TESTS=OFF -DZARAZI_BUILD_APPS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" $compiler
  run cmake --build "$dir/lib-$kind" -j"$jobs"
  run cmake --install "$dir/lib-$kind"
  for f in include/ZARazi/ZARazi.h include/ZARazi/GLDevice.h lib/cmake/ZARazi/ZARaziConfig.cmake \
           lib/pkgconfig/zarazi.pc; do
    [ -e "$prefix/$f" ] || { echo "FAIL: $kind install lacks $f"; exit 1; }
  done
  # No internal header is installed.
  [ ! -e "$prefix/include/device" ] || { echo "FAIL: internal headers installed"; exit 1; }

  # With CMake's find_package.
  run cmake -S "$host" -B "$dir/host-cmake-$kind" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release $compiler
  run cmake --build "$dir/host-cmake-$kind"
  LD_LIBRARY_PATH="$prefix/lib" "$dir/host-cmake-$kind/installed-host" "$dir/cmake-$kind.png"
  check_png "$dir/cmake-$kind.png"

  # With pkg-config, as a Makefile would.
  flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags zarazi)
  if [ $kind = static ]; then
    libs=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --libs --static zarazi)
  else
    libs=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --libs zarazi)
  fi
  # shellcheck disable=SC2086
  run ${CMAKE_CXX_COMPILER:-c++} $flags "$host/main.cpp" -o "$dir/host-pc-$kind" $libs
  LD_LIBRARY_PATH="$prefix/lib" "$dir/host-pc-$kind" "$dir/pc-$kind.png"
  check_png "$dir/pc-$kind.png"
done

# The shared library exports the public API and nothing of the internal GL call layer.
so=$(ls "$dir/prefix-shared/lib/"libZARazi.so.*.*.* | head -n 1)
exports=$(nm -D --defined-only -C "$so")
grep -q "ZARazi::GLDevice::Render()" <<<"$exports" || { echo "FAIL: GLDevice::Render is not exported"; exit 1; }
if grep -q "ZARazi::gl::" <<<"$exports"; then echo "FAIL: the internal GL layer is exported"; exit 1; fi

# A Debian package of the installed files.
(cd "$dir/lib-static" && run cpack -G DEB)
deb=$(ls "$dir/lib-static/"*.deb | head -n 1)
contents=$(dpkg-deb -c "$deb")
grep -q "include/ZARazi/GLDevice.h" <<<"$contents" || { echo "FAIL: the .deb lacks the headers"; exit 1; }
grep -q "lib/cmake/ZARazi/ZARaziConfig.cmake" <<<"$contents" || { echo "FAIL: the .deb lacks the CMake package"; exit 1; }
echo "install: static and shared copies installed, hosts built with find_package and pkg-config, .deb made"
