#!/usr/bin/env bash
# Opens the render command's image map in a real browser (Chromium, headless) and checks that
# the area under sample points carries the tooltip of the object that --hit finds there.
set -euo pipefail
render="$1"
browser="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$browser" ]; then
  echo "SKIP: chromium is not installed (scripts/setup.sh installs it)"
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Points inside objects, a few pixels from their edges: a traced and simplified outline can
# move an edge by a pixel.
points=(400,300 150,420 620,380 10,10 300,200 545,330 700,150 250,350)
args=()
for p in "${points[@]}"; do args+=(--hit "$p"); done
"$render" --scene bar-chart --size 800x600 --out "$work/chart.png" --imagemap "$work/chart.html" "${args[@]}" \
  | grep -v '^/' > "$work/hits.txt"

# The page with a script that asks the browser which element lies under each point.
{
  sed 's#</body></html>##' "$work/chart.html"
  echo '<pre id="out"></pre><script>'
  echo 'const pts = ['"$(printf '[%s],' "${points[@]}")"'];'
  cat <<'JS'
const lines = pts.map(([x, y]) => {
  const e = document.elementFromPoint(x, y);
  return x + "," + y + ": " + (e && e.tagName === "AREA" ? e.getAttribute("title") : "none");
});
document.getElementById("out").textContent = lines.join("\n");
</script></body></html>
JS
} > "$work/probe.html"

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$work/profile" --window-size=800,600)
if [ "$(id -u)" -eq 0 ]; then flags+=(--no-sandbox); fi
"$browser" "${flags[@]}" --dump-dom "file://$work/probe.html" 2>/dev/null \
  | sed -n '/<pre id="out">/,/<\/pre>/p' | sed 's/<pre id="out">//; s#</pre>.*##' \
  | sed 's/&amp;/\&/g; s/&lt;/</g; s/&gt;/>/g' > "$work/browser.txt"

# --hit prints "X,Y: TOOLTIP (element N)", "X,Y: background" or "X,Y: none".
sed -E 's/ \(element -?[0-9]+\)$//' "$work/hits.txt" > "$work/expected.txt"
if ! diff -u "$work/expected.txt" "$work/browser.txt"; then
  echo "FAIL: the browser's image map disagrees with --hit"
  exit 1
fi
echo "image map agrees with --hit at ${#points[@]} points"
