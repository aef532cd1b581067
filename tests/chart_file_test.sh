#!/usr/bin/env bash
# The render command's chart files: every example renders, from a file or standard input, alone
# or with others on several threads (the same pictures as on one); hit tests and image maps
# name the data; bad files and bad output paths give one line and the documented exit code.
set -u
render="$1"
source_dir="$2"
examples="$source_dir/examples"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0

# expect_exit CODE ARGS...: exits with CODE after one line on stderr.
expect_exit() {
  local code="$1"
  shift
  "$render" "$@" >/dev/null 2>"$dir/err.txt" </dev/null
  local rc=$?
  if [ $rc -ne "$code" ]; then echo "FAIL: '$*' exited $rc, not $code"; cat "$dir/err.txt"; fail=1; fi
  if [ "$(wc -l <"$dir/err.txt")" -ne 1 ]; then echo "FAIL: '$*' printed:"; cat "$dir/err.txt"; fail=1; fi
}

charts=()
for f in "$examples"/*.json; do charts+=(--chart "$f"); done
[ ${#charts[@]} -ge 24 ] || { echo "FAIL: fewer than a dozen example charts"; fail=1; }

# Every example, on one thread and on four: the same files.
"$render" "${charts[@]}" --size 96x64 --jitter 1 --outdir "$dir/one" >/dev/null || { echo "FAIL: rendering the examples"; fail=1; }
"$render" "${charts[@]}" --size 96x64 --jitter 1 --threads 4 --outdir "$dir/four" >/dev/null || { echo "FAIL: rendering on 4 threads"; fail=1; }
for f in "$examples"/*.json; do
  n=$(basename "$f" .json)
  [ -s "$dir/one/$n.png" ] || { echo "FAIL: $n.png missing"; fail=1; continue; }
  cmp -s "$dir/one/$n.png" "$dir/four/$n.png" || { echo "FAIL: $n.png differs on 4 threads"; fail=1; }
done

# The example in the format's documentation renders.
awk '/^## An example/{on=1} on&&/^```json/{grab=1; next} grab&&/^```/{exit} grab' "$source_dir/docs/chart-file.md" >"$dir/doc.json"
"$render" --chart "$dir/doc.json" --size 64x48 --out "$dir/doc.png" >/dev/null || { echo "FAIL: the documented example"; fail=1; }

# The file's own size, standard input in and out.
"$render" --chart - --out - <"$examples/pie.json" >"$dir/stdin.png" 2>/dev/null || { echo "FAIL: --chart - --out -"; fail=1; }
head -c 24 "$dir/stdin.png" | od -An -tx1 | tr -d ' \n' | grep -q "^89504e470d0a1a0a0000000d49484452000003200000025" \
  || { echo "FAIL: the chart from standard input is not an 800x600 PNG"; fail=1; }

# Hit tests and image maps name the series, the category and the value.
hit=$("$render" --chart "$examples/pie.json" --size 480x320 --out "$dir/pie.png" --hit 240,160 --imagemap "$dir/pie.html")
echo "$hit" | grep -q "^240,160: Revenue, [A-Za-z]*: [0-9]* (element [0-9]*)$" || { echo "FAIL: --hit printed '$hit'"; fail=1; }
grep -q 'title="Revenue, Hardware: 28"' "$dir/pie.html" || { echo "FAIL: the image map does not name the slices"; fail=1; }
# Links per bar and per series go into the image map through the link filter.
"$render" --chart "$examples/links.json" --size 480x320 --out "$dir/links.png" --imagemap "$dir/links.html" >/dev/null 2>"$dir/links.err"
for href in 'href="https://example.com/a/docs"' 'href="mailto:a@example.com"' 'href="issues.html"'; do
  grep -qF "$href" "$dir/links.html" || { echo "FAIL: the image map has no $href"; fail=1; }
done
! grep -q 'href="javascript:' "$dir/links.html" || { echo "FAIL: a javascript: link in the image map"; fail=1; }
grep -q "links left out (javascript:)" "$dir/links.err" || { echo "FAIL: the links left out were not counted"; cat "$dir/links.err"; fail=1; }
"$render" --chart "$examples/bars.json" --size 200x150 --gray --portions 64x64 --out "$dir/gray.png" >/dev/null \
  || { echo "FAIL: --gray --portions with a chart"; fail=1; }

# Bad chart files: exit 2 and one line naming the file, line and column.
printf '{\n  "kind": "bar",\n  "series": [{"values": [1, "two"]}]\n}\n' >"$dir/bad.json"
expect_exit 2 --chart "$dir/bad.json"
grep -q "^zarazi-render: $dir/bad.json:3:29: \"values\" must be an array of numbers$" "$dir/err.txt" \
  || { echo "FAIL: message was"; cat "$dir/err.txt"; fail=1; }
printf '{"kind": "pie", "series": [{"values": [1]}], "colour": 3}' >"$dir/unknown.json"
expect_exit 2 --chart "$dir/unknown.json"
grep -q "unknown.json:1:46: unknown key \"colour\"" "$dir/err.txt" || { echo "FAIL: unknown key message:"; cat "$dir/err.txt"; fail=1; }
printf '{"kind": "bar", "data": "nothing.csv"}' >"$dir/nodata.json"
expect_exit 2 --chart "$dir/nodata.json"
head -c 300 /dev/urandom >"$dir/noise.json"
expect_exit 2 --chart "$dir/noise.json"
expect_exit 2 --chart "$dir/no-such-file.json"
expect_exit 2 --chart /dev/zero
grep -q "/dev/zero: larger than 64 MiB" "$dir/err.txt" || { echo "FAIL: /dev/zero as a chart file:"; cat "$dir/err.txt"; fail=1; }
expect_exit 2 --chart /dev/null
expect_exit 2 --chart "$dir"
expect_exit 2 --chart ""
expect_exit 2 --chart - --chart -
expect_exit 2 --chart "$examples/pie.json" --chart "$examples/funnel.json" --out "$dir/x.png"
expect_exit 2 --chart "$examples/pie.json" --projection pixel --out "$dir/x.png"
grep -q "pie.json: --projection pixel is for bar, line, scatter and bubble charts$" "$dir/err.txt" \
  || { echo "FAIL: --projection pixel with a pie said"; cat "$dir/err.txt"; fail=1; }
# --projection pixel on the command line draws what "projection": "pixel" in the file draws.
printf '{"kind": "bar", "categories": ["a", "b"], "series": [{"values": [1, 2]}], "camera": {"projection": "pixel"}}' >"$dir/pixel.json"
printf '{"kind": "bar", "categories": ["a", "b"], "series": [{"values": [1, 2]}]}' >"$dir/flat.json"
"$render" --chart "$dir/pixel.json" --size 160x120 --out "$dir/pixel.png" >/dev/null &&
  "$render" --chart "$dir/flat.json" --projection pixel --size 160x120 --out "$dir/flat.png" >/dev/null &&
  cmp -s "$dir/pixel.png" "$dir/flat.png" || { echo "FAIL: --projection pixel with a bar chart"; fail=1; }
# Pictures that are no files: exit 2, found before rendering.
expect_exit 2 --scene textured-bars --texture /dev/null --size 32x32 --out "$dir/t.png"
expect_exit 2 --scene textured-bars --background "image:$dir" --size 32x32 --out "$dir/t.png"
# Output that cannot be written: exit 1.
expect_exit 1 --chart "$examples/pie.json" --size 32x32 --out /dev/full
expect_exit 1 --chart "$examples/pie.json" --size 32x32 --out "$dir/no/such/dir/x.png"
expect_exit 1 --chart "$examples/pie.json" --size 32x32 --out "$dir"

# Usage errors are exit 2.
expect_exit 2 --size
expect_exit 2 --rotation nan
expect_exit 2 --elevation inf
expect_exit 2 --hit 1,2 --scene pie
expect_exit 2 --chart "$examples/pie.json" --imagemap "$dir/m.html"

# --version and --help: the project's version; every option the command reads is in the help.
version=$("$render" --version)
grep -qF "project(ZARazi VERSION ${version#zarazi-render } " "$source_dir/CMakeLists.txt" \
  || { echo "FAIL: --version printed '$version'"; fail=1; }
help=$("$render" --help)
for option in $(grep -o 'a == "--[a-z-]*"' "$source_dir/apps/zarazi-render/main.cpp" | grep -o -- '--[a-z-]*'); do
  echo "$help" | grep -q -- "$option" || { echo "FAIL: --help does not list $option"; fail=1; }
done
echo "$help" | grep -q "Exit codes: 0 done; 1 failed" || { echo "FAIL: --help does not give the exit codes"; fail=1; }

# The drawing budget holds for the size, passes and portions the command line asks for too: 20,000
# cylinders drawn in one pass are refused at once in 16 passes, or on a large picture in many
# portions, with one line naming the chart's cost and the budget, and no picture.
python3 -c 'import json; print(json.dumps({"kind": "bar", "shape": "cylinder", "series": [{"values": [1] * 2000}] * 10}))' \
  >"$dir/cylinders.json"
"$render" --chart "$dir/cylinders.json" --size 200x150 --out "$dir/cylinders.png" >/dev/null \
  || { echo "FAIL: 20000 cylinders in one pass"; fail=1; }
for over in "--jitter 16" "--size 8000x8000" "--size 4000x3000 --portions 500x375"; do
  start=$(date +%s)
  # shellcheck disable=SC2086
  expect_exit 2 --chart "$dir/cylinders.json" $over --out "$dir/over.png"
  grep -q "to draw at .*, above the budget of" "$dir/err.txt" || { echo "FAIL: $over: no budget named:"; cat "$dir/err.txt"; fail=1; }
  [ $(($(date +%s) - start)) -le 2 ] || { echo "FAIL: $over took $(($(date +%s) - start)) s to refuse"; fail=1; }
  [ ! -e "$dir/over.png" ] || { echo "FAIL: $over wrote a picture"; fail=1; }
done

exit $fail
