#!/usr/bin/env bash
# cmake --install --prefix DIR puts the library, its headers, a CMake package and a pkg-config
# file in place, and the commands with their data; host projects build against the installed
# copy, moved after installing, with find_package and with pkg-config, static and shared; the
# installed commands render the installed example charts with the sources gone; the shared
# library exports only the public API; cpack makes a development package and a tools package.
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

# The static copy is built with the commands, from a copy of the sources that is removed before
# the installed commands run. Both are configured for a prefix that never exists, installed
# elsewhere with --prefix, and moved: nothing installed may name the prefix it was built for.
sources="$dir/src"
mkdir "$sources"
tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$sources" -xf -
for kind in static shared; do
  shared=OFF apps=ON from="$sources"
  [ $kind = shared ] && shared=ON apps=OFF from="$src"
  prefix="$dir/prefix-$kind"
  run cmake -S "$from" -B "$dir/lib-$kind" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=$shared \
    -DZARAZI_BUILD_TESTS=OFF -DZARAZI_BUILD_APPS=$apps -DCMAKE_INSTALL_PREFIX="$dir/configured-$kind" $compiler
  run cmake --build "$dir/lib-$kind" -j"$jobs"
  run cmake --install "$dir/lib-$kind" --prefix "$dir/installed-$kind"
  if grep -rlF -e "$dir/configured-$kind" -e "$dir/installed-$kind" "$dir/installed-$kind"; then
    echo "FAIL: the $kind install names the prefix it was configured or installed for"; exit 1
  fi
  mv "$dir/installed-$kind" "$prefix"
  for f in include/ZARazi/ZARazi.h include/ZARazi/GLDevice.h lib/cmake/ZARazi/ZARaziConfig.cmake \
           lib/pkgconfig/zarazi.pc; do
    [ -e "$prefix/$f" ] || { echo "FAIL: $kind install lacks $f"; exit 1; }
  done
  # No internal header is installed.
  [ ! -e "$prefix/include/device" ] || { echo "FAIL: internal headers installed"; exit 1; }

  # With CMake's find_package.
  run cmake -S "$host" -B "$dir/host-cmake-$kind" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release $compiler
  run cmake --build "$dir/host-cmake-$kind"
  LD_LIBRARY_PATH="$prefix/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$dir/host-cmake-$kind/installed-host" "$dir/cmake-$kind.png"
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
  LD_LIBRARY_PATH="$prefix/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$dir/host-pc-$kind" "$dir/pc-$kind.png"
  check_png "$dir/pc-$kind.png"
done

# The shared library exports the public API and nothing of the internal GL call layer.
so=$(ls "$dir/prefix-shared/lib/"libZARazi.so.*.*.* | head -n 1)
exports=$(nm -D --defined-only -C "$so")
grep -q "ZARazi::GLDevice::Render()" <<<"$exports" || { echo "FAIL: GLDevice::Render is not exported"; exit 1; }
if grep -q "ZARazi::gl::" <<<"$exports"; then echo "FAIL: the internal GL layer is exported"; exit 1; fi

# Debian packages of the installed files: the library's, and the commands' (which need it only
# when they link it as a shared library).
(cd "$dir/lib-static" && run cpack -G DEB)
debs=("$dir/lib-static/"*.deb)
[ ${#debs[@]} -eq 2 ] || { echo "FAIL: cpack made ${#debs[@]} packages, not libzarazi-dev and zarazi-tools"; exit 1; }
dev=$(ls "$dir/lib-static/"libzarazi-dev_*.deb)
tools=$(ls "$dir/lib-static/"zarazi-tools_*.deb)
contents=$(dpkg-deb -c "$dev")
grep -q "include/ZARazi/GLDevice.h" <<<"$contents" || { echo "FAIL: the .deb lacks the headers"; exit 1; }
grep -q "lib/cmake/ZARazi/ZARaziConfig.cmake" <<<"$contents" || { echo "FAIL: the .deb lacks the CMake package"; exit 1; }
if grep -q "bin/" <<<"$contents"; then echo "FAIL: the development package holds commands"; exit 1; fi
contents=$(dpkg-deb -c "$tools")
for f in bin/zarazi-render bin/zarazi-viewer bin/zarazi-serve libexec/zarazi/zarazi-render libexec/zarazi/zarazi-viewer \
         libexec/zarazi/zarazi-serve share/zarazi/sample-picture.png share/zarazi/examples/bars.json \
         share/zarazi/examples/sales.csv; do
  grep -q "usr/$f\$" <<<"$contents" || { echo "FAIL: the tools package lacks $f"; exit 1; }
done
depends=$(dpkg-deb -f "$tools" Depends)
# The default build draws off screen on EGL through glvnd: no OSMesa.
for package in libegl1 libopengl0 libgl1; do
  grep -q "$package" <<<"$depends" || { echo "FAIL: the tools package does not depend on $package: $depends"; exit 1; }
done
if grep -q "libosmesa6" <<<"$depends"; then echo "FAIL: the tools package depends on libosmesa6: $depends"; exit 1; fi
if grep -q "libzarazi-dev" <<<"$depends"; then echo "FAIL: statically linked tools depend on libzarazi-dev"; exit 1; fi
run dpkg-deb -x "$tools" "$dir/deb"

# The installed commands, with the sources they were built from gone, run from elsewhere: a chart
# file finds its data beside it, and the textured scene its picture in the installed data.
rm -rf "$sources"
cd "$dir"
for bin in "$dir/prefix-static/bin" "$dir/deb/usr/bin"; do
  examples="$bin/../share/zarazi/examples"
  run "$bin/zarazi-render" --chart "$examples/bars.json" --out "$dir/bars.png"
  check_png "$dir/bars.png"
  run "$bin/zarazi-render" --scene textured-bars --size 160x120 --out "$dir/textured.png"
  check_png "$dir/textured.png"
  env -u DISPLAY "$bin/zarazi-viewer" --help | grep -q "usage: zarazi-viewer" \
    || { echo "FAIL: $bin/zarazi-viewer --help"; exit 1; }
  # The front ends answer these alone; the full commands (in libexec/zarazi) the rest.
  "$bin/zarazi-render" --list | grep -qx "bar-chart" || { echo "FAIL: $bin/zarazi-render --list"; exit 1; }
  run "$bin/zarazi-serve" --help
  run "$bin/../libexec/zarazi/zarazi-render" --version
done
echo "install: static and shared copies installed and moved, hosts built with find_package and pkg-config," \
  "installed commands render the examples, development and tools packages made"
