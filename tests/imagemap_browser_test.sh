#!/usr/bin/env bash
# Opens the render command's image maps in a real browser (Chromium, headless). In every scene
# the area under a point carries the tooltip of the object --hit finds there (no area where
# --hit finds the background), and a link that would run script is no link: clicking its area
# runs nothing.
#   imagemap_browser_test.sh ZARAZI-RENDER LINKED-MAP
set -euo pipefail
render="$1"
linked_map="$2"
browser="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$browser" ]; then
  echo "SKIP: chromium is not installed (scripts/setup.sh installs it)"
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
width=480 height=320

# All scenes' pages go into one, side by side in rows of five, so that one browser run asks
# for every point. The window is larger than that: its frame takes some of it.
columns=5
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$work/profile"
       --window-size=$((columns * width + 100)),$((5 * height + 300)) --virtual-time-budget=2000)
if [ "$(id -u)" -eq 0 ]; then flags+=(--no-sandbox); fi

# Opens a page of BODY and SCRIPT and prints what the script wrote into <pre id="out">, with the
# dump's escapes undone.
probe() {
  local body="$1" script="$2"
  { echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>probe</title></head><body style="margin:0">'
    cat "$body"; echo '<pre id="out"></pre><script>'; echo "$script"; echo '</script></body></html>'; } >"$work/probe.html"
  timeout 60 "$browser" "${flags[@]}" --dump-dom "file://$work/probe.html" 2>/dev/null \
    | sed -n '/<pre id="out">/,/<\/pre>/p' | sed 's/<pre id="out">//; s#</pre>.*##' \
    | sed 's/&lt;/</g; s/&gt;/>/g; s/&nbsp;/ /g; s/&amp;/\&/g'
}

# Candidate points every 8 pixels, each hit with four neighbours 3 pixels away: a point lies
# inside its object when all five find the same (a traced and simplified outline can move an
# edge by a pixel). Of those, the test takes two points per object and element that --hit
# names, and a few of the background.
hits=()
for y in $(seq 4 8 $((height - 4))); do
  for x in $(seq 4 8 $((width - 4))); do
    hits+=(--hit "$x,$y" --hit "$((x - 3)),$y" --hit "$((x + 3)),$y" --hit "$x,$((y - 3))" --hit "$x,$((y + 3))")
  done
done

: >"$work/maps.html"
: >"$work/expected.txt"
points=""
k=0
for scene in $("$render" --list); do
  "$render" --scene "$scene" --size "${width}x$height" --out "$work/$scene.png" --imagemap "$work/$scene.html" \
    "${hits[@]}" | grep -E '^[0-9]+,[0-9]+: ' >"$work/hits.txt"
  # --hit prints "X,Y: TOOLTIP (element N)", "X,Y: background" or "X,Y: none"; the page has no
  # area for the background.
  awk '{ p = index($0, ": "); what[NR % 5] = substr($0, p + 2); at[NR % 5] = substr($0, 1, p - 1) }
       NR % 5 == 0 && what[1] == what[2] && what[1] == what[3] && what[1] == what[4] && what[1] == what[0] &&
       ++taken[what[1]] <= (what[1] ~ /^(background|none)$/ ? 12 : 2) { print at[1] ": " what[1] }' "$work/hits.txt" \
    | sed -E 's/ \(element -?[0-9]+\)$//; s/: background$/: none/' >"$work/scene.txt"
  grep -qv ': none$' "$work/scene.txt" || { echo "FAIL: $scene: --hit finds no object"; fail=1; }
  sed "s/^/$scene /" "$work/scene.txt" >>"$work/expected.txt"
  points+=$(sed -E "s/^([0-9]+),([0-9]+):.*/[$k,\1,\2],/" "$work/scene.txt" | tr -d '\n')
  # The scene's picture and map, the map named after its place.
  { echo "<div style=\"position:absolute; left:$((k % columns * width))px; top:$((k / columns * height))px\" title=\"$scene\">"
    sed -n '/^<img /,/^<\/map>/p' "$work/$scene.html" | sed "s/#chart\"/#chart$k\"/; s/name=\"chart\"/name=\"chart$k\"/"
    echo '</div>'; } >>"$work/maps.html"
  k=$((k + 1))
done
probe "$work/maps.html" "
// Pixel X,Y of a picture spans X to X + 1 on the page: its centre is asked for.
const pictures = [...document.querySelectorAll('img')];
const lines = [$points].map(([k, x, y]) => {
  const r = pictures[k].getBoundingClientRect();
  const e = document.elementFromPoint(r.left + x + 0.5, r.top + y + 0.5);
  const what = !e || e.tagName !== 'AREA' ? 'none' : e.parentElement.name !== 'chart' + k ? 'another map' : e.getAttribute('title');
  return pictures[k].parentElement.title + ' ' + x + ',' + y + ': ' + what;
});
const last = pictures[pictures.length - 1].getBoundingClientRect();
if (last.right > innerWidth || last.bottom > innerHeight) lines.push('the window shows only ' + innerWidth + 'x' + innerHeight);
document.getElementById('out').textContent = lines.join('\n');" >"$work/browser.txt"
if ! diff -u "$work/expected.txt" "$work/browser.txt" >"$work/diff.txt"; then
  echo "FAIL: the browser's image maps disagree with --hit:"
  grep '^[-+][^-+]' "$work/diff.txt" | head -n 40
  fail=1
fi

# Links: every spelling of javascript: that a browser runs, data: and vbscript: are left out of
# their areas (the titles stay); http, https, mailto and relative links are written. Clicking the
# areas of the first kinds runs nothing (vbscript: and mailto: would go to another program and
# are not clicked).
# (The links get "?element=0" appended: the scripts end in a comment.)
ran="void(document.title='ran')//"
clicked=("javascript:$ran" "JaVaScRiPt:$ran" "  javascript:$ran" $'\x01\x1fjavascript:'"$ran" $'java\tscr\nipt:'"$ran"
         "data:text/html,<script>alert(1)</script>")
hostile=("${clicked[@]}" "vbscript:msgbox(1)")
safe=("https://example.com/a?b=1&c=2" "HTTP://EXAMPLE.COM/" "mailto:sales@example.com" "details.html" "#top")
"$linked_map" "$work/links.html" "${hostile[@]}" "${safe[@]}" 2>"$work/links.err"
if [ "$(wc -l <"$work/links.err")" -ne 1 ] || ! grep -q "7 links left out (javascript:, data:, vbscript:)" "$work/links.err"; then
  echo "FAIL: the warning about the links left out was:"; cat "$work/links.err"; fail=1
fi
sed -n '/^<img /,/^<\/map>/p' "$work/links.html" >"$work/links-body.html"
probe "$work/links-body.html" "
const before = document.title;
const areas = [...document.querySelectorAll('area')];
const clicked = areas.filter(a => +a.title.split(' ')[1] < ${#clicked[@]});
clicked.forEach(a => a.click());
setTimeout(() => {
  const lines = areas.map(a => a.title + ': ' + (a.hasAttribute('href') ? 'link' : 'no link'));
  lines.push('clicked ' + clicked.length + ', script ran: ' + (document.title !== before ? 'yes' : 'no'));
  document.getElementById('out').textContent = lines.join('\n');
}, 500);" >"$work/links.txt"
{
  for i in "${!hostile[@]}"; do echo "link $i: no link"; done
  for i in "${!safe[@]}"; do echo "link $((i + ${#hostile[@]})): link"; done
  echo "clicked ${#clicked[@]}, script ran: no"
} >"$work/links-expected.txt"
if ! diff -u "$work/links-expected.txt" "$work/links.txt"; then
  echo "FAIL: links in the image map"
  fail=1
fi

if [ $fail -eq 0 ]; then echo "image maps agree with --hit in every scene, and no link runs script"; fi
exit $fail
