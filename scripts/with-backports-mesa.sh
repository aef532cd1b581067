#!/usr/bin/env bash
# Runs a command on Debian's backported Mesa (bookworm-backports: 25.0.x, the Mesa of Debian 13)
# instead of the machine's own, with nothing on the system changed: the packages are fetched
# with apt-get download through a source list made here from the machine's own apt sources (the
# same archive, suite bookworm-backports), unpacked with dpkg -x into a cache folder, and the
# GL and EGL loaders pointed there (LD_LIBRARY_PATH, LIBGL_DRIVERS_PATH and glvnd's EGL vendor
# file). The cache is kept for the next run ($ZARAZI_MESA_CACHE, default ~/.cache/zarazi).
#
#   bash scripts/with-backports-mesa.sh COMMAND [ARGS...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: with-backports-mesa.sh COMMAND [ARGS...]" >&2; exit 2; }

packages=(libegl-mesa0 libglx-mesa0 libgl1-mesa-dri mesa-libgallium libgbm1 libdrm2 libdrm-amdgpu1 libdrm-intel1)
cache="${ZARAZI_MESA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zarazi}/mesa-bookworm-backports"
root="$cache/root"
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)
libdir="$root/usr/lib/$multiarch"

if [ ! -e "$cache/complete" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/parts" "$work/lists/partial" "$work/archives/partial" "$work/debs"
  # The machine's Debian archive, as its own sources name it (deb822 or one-line form).
  uri=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    uri=$(awk '/^URIs:/ {u = $2} /^Suites:/ && / bookworm( |$)/ {print u; exit}' "$f")
    [ -n "$uri" ] && break
  done
  if [ -z "$uri" ] && [ -e /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $3 == "bookworm" {print ($2 ~ /^\[/ ? $3 : $2); exit}' /etc/apt/sources.list)
  fi
  [ -n "$uri" ] || { echo "with-backports-mesa: no Debian bookworm archive in this machine's apt sources" >&2; exit 1; }
  printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" > "$work/parts/backports.sources"
  apt=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/parts" -o Dir::State::Lists="$work/lists"
       -o Dir::Cache="$work" -o Dir::Cache::Archives="$work/archives" -o Debug::NoLocking=1 -o APT::Get::List-Cleanup=0)
  apt-get "${apt[@]}" -qq update
  wanted=()
  for p in "${packages[@]}"; do wanted+=("$p/bookworm-backports"); done
  (cd "$work/debs" && apt-get "${apt[@]}" -qq download "${wanted[@]}")
  rm -rf "$root"
  mkdir -p "$root"
  for deb in "$work/debs"/*.deb; do dpkg -x "$deb" "$root"; done
  dpkg-deb -f "$(ls "$work/debs"/mesa-libgallium_*.deb)" Version > "$cache/version"
  touch "$cache/complete"
fi

export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export LIBGL_DRIVERS_PATH="$libdir/dri"
export GBM_BACKENDS_PATH="$libdir/gbm"
export __EGL_VENDOR_LIBRARY_FILENAMES="$root/usr/share/glvnd/egl_vendor.d/50_mesa.json"
export ZARAZI_SECOND_MESA="$(cat "$cache/version")"
exec "$@"
