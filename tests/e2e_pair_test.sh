#!/usr/bin/env bash
# The end-to-end benchmark's two programs draw the same bar chart: the raw-OpenGL program and
# the library host give the same pixels, unjittered and with four jittered passes, with and
# without the bars' antialiased outlines.
set -u
raw="$1"
host="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
for n in 1 10 50; do
  for jitter in 1 4; do
    for outlines in 0 1; do
      args="--n $n --jitter $jitter --size 320x240 --outlines $outlines"
      "$raw" $args --out "$dir/raw.png" --raw "$dir/raw.bgr" || { echo "FAIL: raw program, $args"; fail=1; continue; }
      "$host" $args --out "$dir/host.png" --raw "$dir/host.bgr" || { echo "FAIL: host, $args"; fail=1; continue; }
      cmp -s "$dir/raw.bgr" "$dir/host.bgr" || { echo "FAIL: the pictures differ, $args"; fail=1; }
      # Not a blank picture: the bars cover part of it.
      [ "$(od -An -v -tu1 "$dir/host.bgr" | tr -s ' ' '\n' | grep -vc '^255$')" -gt 1000 ] || { echo "FAIL: blank picture, $args"; fail=1; }
    done
  done
done
[ $fail -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
