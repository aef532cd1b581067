#!/usr/bin/env bash
# The chart reader's memory: a chart file up to the 64 MiB cap, accepted or refused, takes no
# more than ten times its size beyond what a small chart takes, and an input over a limit is
# refused with one line naming the place and the limit.
set -u
render="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
mib64=$((64 << 20))

# peak FILE: the render command's peak resident size in KiB for the chart FILE.
peak() {
  /usr/bin/time -f %M -o "$dir/time" "$render" --chart "$1" --size 800x600 --out "$dir/out.png" >/dev/null 2>"$dir/err.txt"
  tail -1 "$dir/time"
}
# numbers COUNT: COUNT bytes of "1," and a last 1.
numbers() { yes '1,' | tr -d '\n' | head -c "$1"; printf '1'; }

printf '{"kind": "bar", "series": [{"values": [1, 2]}]}' >"$dir/small.json"
base=$(peak "$dir/small.json")

# check NAME FILE EXPECTED-MESSAGE [DATA]: within the memory for the size of FILE (or of its
# DATA file), and the message (empty: accepted).
check() {
  local kb size
  kb=$(peak "$2")
  size=$(stat -c %s "${4:-$2}")
  # Sanitizer builds take twice the memory and more: their runs check the answers only.
  if [ -z "${ZARAZI_SANITIZED:-}" ] && [ $(((kb - base) * 1024)) -gt $((10 * size)) ]; then
    echo "FAIL: $1 ($size bytes) took $kb KiB, $base KiB for a small chart"; fail=1
  fi
  if [ -n "$3" ]; then
    grep -qF "$3" "$dir/err.txt" || { echo "FAIL: $1 said:"; cat "$dir/err.txt"; fail=1; }
  elif [ -s "$dir/err.txt" ]; then
    echo "FAIL: $1 was refused:"; cat "$dir/err.txt"; fail=1
  fi
}

{ printf '{"kind": "line", "series": [{"values": ['; numbers $((mib64 - 64)); printf ']}]}'; } >"$dir/numbers.json"
check "64 MiB of numbers" "$dir/numbers.json" 'numbers.json:1:40: "values" holds more than 1000000 entries'
{ printf '{"kind": "line", "title": ['; numbers $((mib64 - 64)); printf ']}'; } >"$dir/title.json"
check "64 MiB of numbers as a title" "$dir/title.json" 'title.json:1:27: "title" holds more than 10000 entries'
{ printf '{"kind": "line", "title": ['; yes '[1],' | tr -d '\n' | head -c $((mib64 - 64)); printf '[1]]}'; } >"$dir/rows.json"
check "64 MiB of small arrays" "$dir/rows.json" 'rows.json:1:27: "title" holds more than 10000 entries'
head -c $((60 << 20)) /dev/zero | tr '\0' ',' >"$dir/commas.csv"
printf '{"kind": "bar", "data": "commas.csv"}' >"$dir/commas.json"
check "60 MiB of commas" "$dir/commas.json" 'commas.csv:1:1: more than 64 series' "$dir/commas.csv"
# Accepted: a million points, as few bytes as a number takes and as many as a long one.
{ printf '{"kind": "line", "series": [{"values": ['; numbers $((2000000 - 2)); printf ']}]}'; } >"$dir/short.json"
check "a million short numbers" "$dir/short.json" ""
{ printf '{"kind": "scatter", "series": [{"points": ['; yes '[0.123456789012, 9.87654321098],' | head -n 999999 | tr -d '\n'; printf '[1, 2]]}]}'; } >"$dir/long.json"
check "a million points of long numbers" "$dir/long.json" ""

exit $fail
