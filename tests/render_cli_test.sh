#!/usr/bin/env bash
# The render command: scenes render to PNG files; bad input gives one line on stderr, a
# non-zero exit and no file.
set -u
render="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0

expect_error() {
  local out="$dir/err.txt"
  "$render" "$@" >/dev/null 2>"$out"
  local rc=$?
  if [ $rc -eq 0 ] || [ $rc -ge 128 ]; then echo "FAIL: '$*' exited $rc"; fail=1; fi
  if [ "$(wc -l <"$out")" -ne 1 ]; then echo "FAIL: '$*' printed:"; cat "$out"; fail=1; fi
}

names=$("$render" --list) || { echo "FAIL: --list"; exit 1; }
[ -n "$names" ] || { echo "FAIL: no scenes listed"; fail=1; }

"$render" --outdir "$dir/all" --size 64x48 >/dev/null || { echo "FAIL: rendering all scenes"; fail=1; }
for n in $names; do
  [ -s "$dir/all/$n.png" ] || { echo "FAIL: $n.png missing"; fail=1; }
done
first=$(echo "$names" | head -n 1)
for p in perspective orthogonal pixel; do
  "$render" --scene "$first" --size 40x30 --projection "$p" --rotation 15 --elevation 10 --zoom 90 \
    --out "$dir/$p.png" >/dev/null || { echo "FAIL: --projection $p"; fail=1; }
done
"$render" --scene "$first" --size 32x32 --jitter 4 --gray --out "$dir/one.png" >/dev/null || { echo "FAIL: one scene"; fail=1; }
head -c 8 "$dir/one.png" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a" || { echo "FAIL: not a PNG"; fail=1; }

expect_error --scene no-such-scene
expect_error --size 0x10
expect_error --size 10x-4
expect_error --size 100000x100000
expect_error --size 12
expect_error --jitter 0
expect_error --jitter 17
expect_error --jitter x
expect_error --rotation abc
expect_error --zoom 0
expect_error --projection fisheye
expect_error --scene "$first" --out "$dir/missing/dir/x.png"
expect_error --out "$dir/x.png"
expect_error --frobnicate
expect_error --threads 0
expect_error --threads many
expect_error --scene "$first" --scene "$first" --out "$dir/two.png"
expect_error --scene textured-bars --texture "$dir/no-such-picture.png" --out "$dir/t1.png"
printf 'not a picture' > "$dir/garbage.png"
expect_error --scene textured-bars --texture "$dir/garbage.png" --out "$dir/t2.png"
# Backgrounds: every kind renders; a bad one is one line and exit 2, and writes nothing.
for bg in "#204060" "#80204060" "gradient:Horizontal:Variant1:#FF0000:#0000FF" "gradient:FromCenter:Variant4:#00FF00:#000000" \
          "scheme:NightFall1:0" "scheme:Mahogany2:14"; do
  "$render" --scene "$first" --size 40x30 --background "$bg" --out "$dir/bg.png" >/dev/null || { echo "FAIL: --background $bg"; fail=1; }
done
expect_background_usage_error() {
  local out="$dir/err.txt"
  "$render" --scene "$first" --size 40x30 --background "$1" --out "$dir/bad-bg.png" >/dev/null 2>"$out"
  local rc=$?
  if [ $rc -ne 2 ]; then echo "FAIL: --background '$1' exited $rc, not 2"; fail=1; fi
  if [ "$(wc -l <"$out")" -ne 1 ]; then echo "FAIL: --background '$1' printed:"; cat "$out"; fail=1; fi
}
for bad in "gradient:Sideways:Variant1:#FF0000:#0000FF" "gradient:Horizontal:Variant5:#FF0000:#0000FF" \
           "gradient:Horizontal:Variant1:#FF0000" "gradient:Horizontal:Variant1:#FF00:#0000FF" "scheme:Dawn:0" \
           "scheme:Fire1:15" "scheme:Fire1:x" "#GG0000" "red" "" "image:"; do
  expect_background_usage_error "$bad"
done
[ ! -e "$dir/bad-bg.png" ] || { echo "FAIL: a picture was written for a bad background"; fail=1; }
expect_error --scene "$first" --background "image:$dir/no-such-picture.png" --out "$dir/t4.png"
"$render" --write-sample-picture "$dir/picture.png" >/dev/null || { echo "FAIL: --write-sample-picture"; fail=1; }
"$render" --scene textured-bars --texture "$dir/picture.png" --size 64x48 --out "$dir/t3.png" >/dev/null \
  || { echo "FAIL: textured scene with a picture of the user's"; fail=1; }
"$render" --scene "$first" --background "image:$dir/picture.png" --size 64x48 --out "$dir/t5.png" >/dev/null \
  || { echo "FAIL: a picture background"; fail=1; }
[ ! -e "$dir/t1.png" ] && [ ! -e "$dir/t2.png" ] || { echo "FAIL: a picture was written for a bad texture"; fail=1; }
[ ! -e "$dir/missing" ] && [ ! -e "$dir/x.png" ] || { echo "FAIL: a file was left behind"; fail=1; }
ls "$dir" | grep -q '\.tmp' && { echo "FAIL: temporary file left behind"; fail=1; }

# --out - writes the picture to standard output, and the message line to stderr.
"$render" --scene "$first" --size 32x32 --out - >"$dir/stdout.png" 2>"$dir/stdout.err" || { echo "FAIL: --out -"; fail=1; }
head -c 8 "$dir/stdout.png" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a" || { echo "FAIL: --out - wrote no PNG"; fail=1; }
[ "$(wc -l <"$dir/stdout.err")" -eq 1 ] || { echo "FAIL: --out - printed to stderr:"; cat "$dir/stdout.err"; fail=1; }
"$render" --scene "$first" --size 32x32 --out - 2>/dev/null | cmp -s - "$dir/stdout.png" || { echo "FAIL: --out - into a pipe"; fail=1; }

# A device given to --out is written in place and stays a device (device nodes need root).
if [ "$(id -u)" -eq 0 ]; then
  mknod "$dir/full" c 1 7 && mknod "$dir/null" c 1 3
  expect_error --scene "$first" --size 32x32 --out "$dir/full"
  grep -q "No space left on device" "$dir/err.txt" || { echo "FAIL: --out onto a full device:"; cat "$dir/err.txt"; fail=1; }
  "$render" --scene "$first" --size 32x32 --out "$dir/null" >/dev/null || { echo "FAIL: --out onto a null device"; fail=1; }
  [ -c "$dir/full" ] && [ -c "$dir/null" ] || { echo "FAIL: --out replaced a device node"; fail=1; }
  ls "$dir" | grep -q '\.tmp' && { echo "FAIL: temporary file left behind by a device"; fail=1; }
  rm -f "$dir/full" "$dir/null"
else
  echo "render command: not root, device nodes not checked"
fi

# Many scenes on many threads give the pictures of one thread, byte for byte.
"$render" --threads 8 --size 96x72 --outdir "$dir/t8" >/dev/null || { echo "FAIL: --threads 8"; fail=1; }
"$render" --threads 1 --size 96x72 --outdir "$dir/t1" >/dev/null || { echo "FAIL: --threads 1"; fail=1; }
diff -r "$dir/t8" "$dir/t1" >/dev/null || { echo "FAIL: --threads 8 and --threads 1 differ"; fail=1; }
"$render" --threads 3 --size 32x24 --scene "$first" --scene "$first" --outdir "$dir/rep" >/dev/null \
  || { echo "FAIL: a repeated scene"; fail=1; }
cmp -s "$dir/rep/$first.png" "$dir/rep/$first-2.png" || { echo "FAIL: a repeated scene differs"; fail=1; }

# A streamed picture answers hit tests, image maps and masks as one held whole does.
"$render" --scene bar-chart --size 300x200 --out "$dir/held.png" --hit 150,120 --hit 5,5 --hit 300,0 \
  --imagemap "$dir/held.html" --mask "$dir/held-mask.png" >"$dir/held.txt" || { echo "FAIL: --hit on a held picture"; fail=1; }
"$render" --scene bar-chart --size 300x200 --portions 128x64 --stream --out "$dir/streamed.png" --hit 150,120 --hit 5,5 \
  --hit 300,0 --imagemap "$dir/streamed.html" --mask "$dir/streamed-mask.png" >"$dir/streamed.txt" \
  || { echo "FAIL: --hit on a streamed picture"; fail=1; }
diff <(head -3 "$dir/held.txt") <(head -3 "$dir/streamed.txt") >/dev/null || { echo "FAIL: streamed hit tests differ"; fail=1; }
grep -q "^150,120: .*, .*: [0-9.]* (element [0-9]*)$" "$dir/streamed.txt" || { echo "FAIL: no bar under 150,120"; fail=1; }
cmp -s "$dir/held-mask.png" "$dir/streamed-mask.png" || { echo "FAIL: the streamed mask differs"; fail=1; }
[ "$(grep -c '<area' "$dir/held.html")" -eq "$(grep -c '<area' "$dir/streamed.html")" ] \
  || { echo "FAIL: the streamed image map differs"; fail=1; }
# A picture whose selection rendering no bitmap can hold is refused before anything is drawn.
expect_error --scene bar-chart --size 60000x30000 --portions 4096x4096 --out "$dir/huge.png" --hit 1,1
grep -q "4294967296" "$dir/err.txt" || { echo "FAIL: the refusal names no limit:"; cat "$dir/err.txt"; fail=1; }
[ ! -e "$dir/huge.png" ] || { echo "FAIL: a picture was written for a refused hit test"; fail=1; }
# --png-level sets the compression: stored data is larger than the smallest.
expect_error --png-level 10
for level in 0 9; do
  "$render" --scene "$first" --size 64x48 --png-level $level --out "$dir/level$level.png" >/dev/null \
    || { echo "FAIL: --png-level $level"; fail=1; }
done
[ "$(stat -c %s "$dir/level0.png")" -gt "$(stat -c %s "$dir/level9.png")" ] || { echo "FAIL: --png-level 0 is not larger than 9"; fail=1; }

if [ $fail -eq 0 ]; then echo "render command: all checks passed"; fi
exit $fail
