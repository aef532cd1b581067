#!/usr/bin/env bash
# zarazi-render --data-dir DIR: chart files read their "data" and "background": "image:" files
# inside DIR only, named relative to it.
set -euo pipefail
render=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$work/data/sub" "$work/charts"
cp "$examples/sales.csv" "$work/data/sub/"
"$render" --write-sample-picture "$work/data/sub/picture.png" >/dev/null
cp "$examples/sales.csv" "$work/outside.csv"
ln -s "$work/outside.csv" "$work/data/link.csv"
ln -s "$work" "$work/data/up"
chart() { echo "{\"kind\": \"bar\", $1, \"size\": {\"width\": 64, \"height\": 48}}" > "$work/charts/c.json"; }

# Inside, named relative to DIR (not to the chart file's folder): rendered.
chart '"data": "sub/sales.csv", "background": "image:sub/picture.png"'
"$render" --data-dir "$work/data" --chart "$work/charts/c.json" --out "$work/ok.png" >/dev/null || fail "a file inside DIR"
# Refused, with the key and its position named, exit 2.
while IFS='|' read -r keys message; do
  chart "$keys"
  set +e
  err=$("$render" --data-dir "$work/data" --chart "$work/charts/c.json" --out "$work/no.png" 2>&1 >/dev/null)
  status=$?
  set -e
  [ "$status" = 2 ] || fail "$keys: exit $status"
  echo "$err" | grep -q "c.json:1:[0-9]*: $message" || fail "$keys: $err"
done <<'CASES'
"data": "/etc/passwd"|"data": '/etc/passwd' must be relative to the data directory
"data": "sub/../../outside.csv"|"data": 'sub/../../outside.csv' must not go up
"data": "link.csv"|"data": 'link.csv' leads out of the data directory
"data": "up/outside.csv"|"data": 'up/outside.csv' leads out of the data directory
"data": "sub/none.csv"|"data": cannot read 'sub/none.csv'
"series": [{"values": [1]}], "background": "image:/etc/hosts"|"background": '/etc/hosts' must be relative
"series": [{"values": [1]}], "background": "image:up/outside.csv"|"background": 'up/outside.csv' leads out
CASES
# Without --data-dir a chart file's data is found beside it, as always.
cp "$examples/sales.csv" "$work/charts/"
chart '"data": "sales.csv"'
"$render" --chart "$work/charts/c.json" --out "$work/beside.png" >/dev/null || fail "data beside the chart file"
set +e
"$render" --data-dir "$work/none" --scene pie 2>/dev/null; [ $? = 2 ] || fail "--data-dir naming no directory"
set -e
echo "data dir: ok"
