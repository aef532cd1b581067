#!/usr/bin/env bash
# The README's examples print what the README says: every `zarazi-render ... --hit X,Y` line
# of it that is followed by its answer gives that answer, and the minimal host prints the hit
# the README quotes. Run from the source folder with the build's bin folder.
set -u
source_dir="$1"
bin="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
checked=0
cd "$source_dir"

# Pairs of a command line and the line after it, where that line is the hit the command prints.
while IFS=$'\t' read -r cmd expected; do
  args=${cmd#build/bin/zarazi-render }
  # The picture goes into the scratch folder, not the source tree.
  args=$(echo "$args" | sed -E "s#--out ([^ ]+)#--out $dir/\\1#")
  # shellcheck disable=SC2086
  got=$("$bin/zarazi-render" $args 2>/dev/null | grep -E '^[0-9]+,[0-9]+: ')
  if [ "$got" != "$expected" ]; then echo "FAIL: '$cmd' printed '$got', the README says '$expected'"; fail=1; fi
  checked=$((checked + 1))
done < <(awk '{ sub(/^ +/, "") }
              prev ~ /^build\/bin\/zarazi-render .*--hit / && $0 ~ /^[0-9]+,[0-9]+: / { print prev "\t" $0 }
              { prev = $0 }' README.md)
[ "$checked" -gt 0 ] || { echo "FAIL: the README shows no hit example"; fail=1; }

quoted=$(grep -o '`[0-9]*,[0-9]*: Sales, Q[0-9]`' README.md | head -1 | tr -d '`')
(cd "$dir" && "$bin/zarazi-minimal-host" >"$dir/host.txt" 2>&1) || { echo "FAIL: the minimal host failed"; fail=1; }
grep -qxF "$quoted" "$dir/host.txt" || { echo "FAIL: the minimal host printed '$(cat "$dir/host.txt")', the README says '$quoted'"; fail=1; }

[ $fail -eq 0 ] && echo "README examples hold ($checked hit examples)"
exit $fail
