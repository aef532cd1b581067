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
# expect_exit CODE ARGS...: exits with CODE after one line on stderr.
expect_exit() {
  local code="$1"
  shift
  "$render" "$@" >/dev/null 2>"$dir/err.txt" </dev/null
  local rc=$?
  if [ $rc -ne "$code" ]; then echo "FAIL: '$*' exited $rc, not $code"; cat "$dir/err.txt"; fail=1; fi
  if [ "$(wc -l <"$dir/err.txt")" -ne 1 ]; then echo "FAIL: '$*' printed:"; cat "$dir/err.txt"; fail=1; fi
}
expect_background_usage_error() {
  expect_exit 2 --scene "$first" --size 40x30 --background "$1" --out "$dir/bad-bg.png"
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
# A side above 16384 pixels is refused, naming the limit, also when portions would draw it.
for size in 16385x100 100x20000; do
  expect_exit 2 --scene "$first" --size $size --portions 1024x1024 --out "$dir/wide.png"
  grep -q "from 1 to 16384" "$dir/err.txt" || { echo "FAIL: --size $size names no limit:"; cat "$dir/err.txt"; fail=1; }
done
# Portions below 16 x 16 are refused, naming the limit: each costs a frame of the whole scene.
for p in 1x1 15x16 16x2; do
  expect_exit 2 --scene "$first" --size 40x30 --portions $p --out "$dir/tiny.png"
  grep -q "at least 16x16" "$dir/err.txt" || { echo "FAIL: --portions $p names no limit:"; cat "$dir/err.txt"; fail=1; }
done
"$render" --scene "$first" --size 40x30 --portions 16x16 --out "$dir/tiny.png" >/dev/null || { echo "FAIL: --portions 16x16"; fail=1; }
# Portions rise with the picture: at most 8 a side, as every portion draws the whole scene once
# more (16x16 portions of 4096x4096 would be 65,536 frames).
expect_exit 2 --scene "$first" --size 4096x2048 --portions 511x256 --out "$dir/many.png"
grep -q "must be at least 512x256" "$dir/err.txt" || { echo "FAIL: --portions 511x256 of 4096x2048:"; cat "$dir/err.txt"; fail=1; }
"$render" --scene "$first" --size 1024x512 --portions 128x64 --out "$dir/eighths.png" >/dev/null \
  || { echo "FAIL: --portions 128x64 of 1024x512"; fail=1; }
rm -f "$dir/tiny.png"

# One file named for two outputs, also under another name for it, is refused before anything
# is written.
mkdir -p "$dir/same"
ln -s pic.png "$dir/same/link.png"
for outputs in "--imagemap $dir/same/pic.png" "--imagemap $dir/same/./pic.png" "--mask $dir/same/link.png" \
               "--imagemap $dir/same/map.html --mask $dir/same/../same/map.html"; do
  # shellcheck disable=SC2086
  expect_exit 2 --scene "$first" --size 40x30 --out "$dir/same/pic.png" $outputs
done
[ "$(ls "$dir/same")" = "link.png" ] || { echo "FAIL: colliding outputs wrote:"; ls "$dir/same"; fail=1; }

# An image map or mask that cannot be written says why, and takes the picture with it, held
# or streamed.
for how in "" "--portions 64x64 --stream"; do
  for side in "--imagemap /dev/full" "--mask /dev/full" "--imagemap $dir/no-such-dir/map.html"; do
    # shellcheck disable=SC2086
    expect_exit 1 --scene "$first" --size 100x80 $how --out "$dir/left.png" $side
    grep -Eq "No space left on device|No such file or directory" "$dir/err.txt" \
      || { echo "FAIL: $side gives no reason:"; cat "$dir/err.txt"; fail=1; }
    [ ! -e "$dir/left.png" ] || { echo "FAIL: $how $side left the picture behind"; fail=1; rm -f "$dir/left.png"; }
  done
done

# A picture ended by a signal while its file is being written leaves the old file and nothing
# beside it, held whole or streamed, SIGKILL included. (A shell starts background commands with
# SIGINT ignored; env gives it back its default.)
mkdir -p "$dir/sig"
writing_into() {
  ls -l "/proc/$1/fd" 2>/dev/null | grep -q " -> $dir/sig/"
}
for how in "--size 6000x6000 --png-level 9" "--size 4096x4096 --portions 1024x1024 --stream"; do
  for sig in TERM INT KILL; do
    printf old >"$dir/sig/picture.png"
    # shellcheck disable=SC2086
    env --default-signal=INT "$render" --scene bar-chart $how --out "$dir/sig/picture.png" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 2000); do writing_into $pid && break; sleep 0.005; done
    kill -$sig $pid
    wait $pid
    rc=$?
    [ $rc -eq $((128 + $(kill -l $sig))) ] || { echo "FAIL: $how, SIG$sig: the command exited $rc"; fail=1; }
    [ "$(ls "$dir/sig")" = picture.png ] && [ "$(cat "$dir/sig/picture.png")" = old ] \
      || { echo "FAIL: $how, SIG$sig left:"; ls -l "$dir/sig"; fail=1; }
    rm -f "$dir/sig"/*
  done
done

# A picture too large to hold or to render whole is rendered in portions and streamed on its
# own, a scene as a chart file at its own size, within a few hundred megabytes (whole it would
# take some 24 bytes a pixel: 6 GB).
printf '{"kind": "pie", "series": [{"values": [3, 2, 1]}], "size": {"width": 16384, "height": 16384}}' >"$dir/big.json"
for what in "--scene pie --size 16384x16384" "--chart $dir/big.json"; do
  # shellcheck disable=SC2086
  /usr/bin/time -f %M -o "$dir/peak.txt" "$render" $what --png-level 1 --out "$dir/big.png" >/dev/null \
    || { echo "FAIL: $what"; fail=1; }
  # Sanitizer builds take twice the memory and more: their runs check the rest.
  [ -n "${ZARAZI_SANITIZED:-}" ] || [ "$(tail -1 "$dir/peak.txt")" -lt 400000 ] \
    || { echo "FAIL: $what took $(tail -1 "$dir/peak.txt") KB"; fail=1; }
  [ "$(head -c 24 "$dir/big.png" | tail -c 8 | od -An -tx1 | tr -d ' \n')" = "0000400000004000" ] \
    || { echo "FAIL: $what is not a 16384x16384 picture"; fail=1; }
  rm -f "$dir/big.png"
done
# A gray picture streams as one held whole.
for how in "" "--stream"; do
  # shellcheck disable=SC2086
  "$render" --scene bar-chart --size 300x200 --portions 128x64 $how --gray --out "$dir/gray$how.png" >/dev/null \
    || { echo "FAIL: --gray $how"; fail=1; }
done
cmp -s "$dir/gray.png" "$dir/gray--stream.png" || { echo "FAIL: a streamed gray picture differs"; fail=1; }

# --png-level sets the compression: stored data is larger than the smallest.
expect_error --png-level 10
for level in 0 9; do
  "$render" --scene "$first" --size 64x48 --png-level $level --out "$dir/level$level.png" >/dev/null \
    || { echo "FAIL: --png-level $level"; fail=1; }
done
[ "$(stat -c %s "$dir/level0.png")" -gt "$(stat -c %s "$dir/level9.png")" ] || { echo "FAIL: --png-level 0 is not larger than 9"; fail=1; }

if [ $fail -eq 0 ]; then echo "render command: all checks passed"; fi
exit $fail
