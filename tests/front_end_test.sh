#!/usr/bin/env bash
# The commands' front ends answer --help, --version and --list alone exactly as the full commands
# do, without loading any GL, font or imaging library; every other command line reaches the full
# command, and a front end without its full command says so.
# Arguments: the front ends' folder and the full commands' folder.
set -uo pipefail
bin="$1" programs="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
check() { echo "FAIL: $*"; fail=1; }

while read -r command args; do
  # shellcheck disable=SC2086
  LD_DEBUG=files "$bin/$command" $args >"$dir/front.out" 2>"$dir/front.libs"; front=$?
  # shellcheck disable=SC2086
  env -u DISPLAY "$programs/$command" $args >"$dir/full.out" 2>/dev/null; full=$?
  [ $front -eq 0 ] && [ $full -eq 0 ] || check "$command $args exits $front (the full command $full)"
  cmp -s "$dir/front.out" "$dir/full.out" || { check "$command $args prints other text than the full command"; diff "$dir/front.out" "$dir/full.out" | head -5; }
  loaded=$(grep -oE 'file=[^ ]*lib(OSMesa|GL|GLX|GLU|LLVM|cairo|freetype|fontconfig|png|jpeg|X11)[^ /]*\.so[^ ]*' "$dir/front.libs" | sort -u)
  [ -z "$loaded" ] || check "$command $args loads $(echo $loaded)"
done <<'LINES'
zarazi-render --help
zarazi-render -h
zarazi-render --version
zarazi-render --list
zarazi-render --list --help
zarazi-render --list --version --help
zarazi-viewer --help
zarazi-viewer --version
zarazi-viewer --list
zarazi-viewer --list --help
zarazi-serve --help
zarazi-serve -h
LINES

# Anything else is the full command's: its usage errors, and its options after others.
"$bin/zarazi-render" --bogus 2>"$dir/err"; rc=$?
[ $rc -eq 2 ] && grep -q "unknown option '--bogus'" "$dir/err" || check "zarazi-render --bogus: exit $rc, $(cat "$dir/err")"
"$bin/zarazi-render" --scene nowhere --help >/dev/null 2>"$dir/err"; rc=$?
[ $rc -eq 2 ] && grep -q "unknown scene 'nowhere'" "$dir/err" || check "zarazi-render --scene nowhere --help: exit $rc"
"$bin/zarazi-serve" --version 2>"$dir/err"; rc=$?
[ $rc -eq 2 ] && grep -q "unknown option '--version'" "$dir/err" || check "zarazi-serve --version: exit $rc"
"$bin/zarazi-render" --scene pie --size 64x48 --out "$dir/pie.png" >/dev/null || check "zarazi-render --scene pie"
[ -s "$dir/pie.png" ] || check "zarazi-render --scene pie wrote no picture"

# A front end moved away from its full command answers alone and reports the rest.
cp "$bin/zarazi-render" "$dir/zarazi-render"
"$dir/zarazi-render" --version >/dev/null || check "a moved front end does not answer --version"
"$dir/zarazi-render" --scene pie >/dev/null 2>"$dir/err"; rc=$?
[ $rc -eq 1 ] && grep -q "zarazi-render: cannot run .*zarazi-render: No such file" "$dir/err" \
  || check "a front end without its command: exit $rc, $(cat "$dir/err")"

[ $fail -eq 0 ] && echo "front ends: help, version and lists as the full commands', no renderer library loaded"
exit $fail
