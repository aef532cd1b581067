#!/usr/bin/env bash
# The viewer's command line without a display: --version and --help answer, a bad chart file
# gives the chart reader's one line (the render command's, under the viewer's name) and exit 2
# before any window is asked for, and a good one gets as far as the missing display (exit 1).
set -u
viewer="$1"
render="$2"
examples="$3/examples"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
unset DISPLAY

# expect_exit CODE ARGS...: exits with CODE after one line on stderr.
expect_exit() {
  local code="$1"
  shift
  "$viewer" "$@" >/dev/null 2>"$dir/err.txt" <"$dir/stdin"
  local rc=$?
  if [ $rc -ne "$code" ]; then echo "FAIL: '$*' exited $rc, not $code"; cat "$dir/err.txt"; fail=1; fi
  if [ "$(wc -l <"$dir/err.txt")" -ne 1 ]; then echo "FAIL: '$*' printed:"; cat "$dir/err.txt"; fail=1; fi
}
: >"$dir/stdin"

out=$("$viewer" --version) || { echo "FAIL: --version exited $?"; fail=1; }
[[ "$out" =~ ^zarazi-viewer\ [0-9]+\.[0-9]+ ]] && [ "$(echo "$out" | wc -l)" -eq 1 ] \
  || { echo "FAIL: --version printed '$out'"; fail=1; }
help=$("$viewer" --help) || { echo "FAIL: --help exited $?"; fail=1; }
for word in "--chart FILE" "--version" "wheel" "reset the view" "show or hide these keys"; do
  grep -qF -- "$word" <<<"$help" || { echo "FAIL: --help does not mention '$word'"; fail=1; }
done

# Bad files: the same message as the render command's, and exit 2.
printf '{"kind": "bar",\n "series": [{"values": [1, "two"]}]}\n' >"$dir/bad.json"
printf '{"kind": "bar", "series": [' >"$dir/cut.json"
printf '{"kind": "bar", "colour": "#FF0000", "series": [{"values": [1]}]}\n' >"$dir/unknown-key.json"
for f in "$dir/bad.json" "$dir/cut.json" "$dir/unknown-key.json" "$dir/no-such-file.json"; do
  expect_exit 2 --chart "$f"
  "$render" --chart "$f" --out "$dir/x.png" 2>"$dir/render-err.txt" >/dev/null
  [ "$(sed 's/^zarazi-viewer: //' "$dir/err.txt")" = "$(sed 's/^zarazi-render: //' "$dir/render-err.txt")" ] \
    || { echo "FAIL: messages for $f differ:"; cat "$dir/err.txt" "$dir/render-err.txt"; fail=1; }
done
grep -q "^zarazi-viewer: $dir/no-such-file.json" "$dir/err.txt" || { echo "FAIL: the message names no file:"; cat "$dir/err.txt"; fail=1; }
cp "$dir/bad.json" "$dir/stdin"
expect_exit 2 --chart -
grep -q "^zarazi-viewer: <stdin>:2:" "$dir/err.txt" || { echo "FAIL: standard input's fault:"; cat "$dir/err.txt"; fail=1; }

# One chart, and not with a scene.
: >"$dir/stdin"
expect_exit 2 --chart "$examples/bars.json" --chart "$examples/pie.json"
expect_exit 2 --chart "$examples/bars.json" --scene pie
expect_exit 2 --chart

# A good file, from its path and from standard input, is read; then the display is missing.
expect_exit 1 --chart "$examples/bars.json"
cp "$examples/pie.json" "$dir/stdin"
expect_exit 1 --chart -
exit $fail
