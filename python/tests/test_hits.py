import html
import os
import re
import shutil
import subprocess

import pytest

import zarazi
from conftest import ROOT

PIE = ROOT / "examples" / "pie.json"
BARS = {"kind": "bar", "categories": ["Q1", "Q2", "Q3"], "size": {"width": 320, "height": 240},
        "series": [{"name": "North", "values": [3, 7, 5]}, {"name": "South", "values": [4, 2, 6]}]}


def test_hits_name_what_the_render_command_finds(render_command, tmp_path):
    points = [(240, 160), (100, 100), (330, 200), (5, 5), (400, 300), (-1, 10), (5000, 10)]
    args = [render_command, "--chart", str(PIE), "--out", str(tmp_path / "pie.png")]
    for x, y in points:
        args += ["--hit", f"{x},{y}"]
    lines = subprocess.run(args, check=True, capture_output=True, text=True).stdout.splitlines()[:len(points)]
    expected = [re.sub(r"^-?\d+,-?\d+: | \(element -?\d+\)$", "", line) for line in lines]
    found = [h.tooltip if h else "none" for h in zarazi.Chart(PIE).hits(points)]
    assert [e if e != "background" else "none" for e in expected] == found


def test_a_hit_names_series_category_and_value():
    chart = zarazi.Chart(BARS)
    # Find a pixel of each bar by scanning, then check what it names.
    grid = [(x, y) for y in range(60, 240, 4) for x in range(0, 320, 4)]
    seen = {(h.series, h.category): h for h in chart.hits(grid) if h}
    assert set(seen) == {(s, c) for s in ("North", "South") for c in ("Q1", "Q2", "Q3")}
    h = seen[("South", "Q3")]
    assert (h.series_index, h.index, h.value, h.tooltip) == (1, 2, 6.0, "South, Q3: 6")
    assert chart.hit(1, 1) is None and chart.hit(320, 0) is None


def test_points_hit_by_point():
    chart = zarazi.Chart(kind="scatter", series=[{"name": "p", "x": [0, 10], "y": [0, 5]}], size=(200, 150))
    hits = {h.index: h for h in chart.hits([(x, y) for y in range(0, 150, 2) for x in range(0, 200, 2)]) if h}
    assert set(hits) == {0, 1} and hits[1].category is None and hits[1].value == 5.0


def interior_points(chart, size, step):
    """Points whose neighbours two pixels away name the same element (a traced outline may move
    an edge by a pixel), with some on the background."""
    w, h = size
    centres = [(x, y) for y in range(step // 2, h, step) for x in range(step // 2, w, step)]
    around = [(x + dx, y + dy) for x, y in centres for dx in (-2, 0, 2) for dy in (-2, 0, 2)]
    found = chart.hits(around, size=size)
    keep = []
    for i, p in enumerate(centres):
        names = {None if f is None else f.tooltip for f in found[i * 9:i * 9 + 9]}
        if len(names) == 1:
            keep.append((p, names.pop()))
    return keep


def test_notebook_page_agrees_with_hits_in_a_browser(tmp_path):
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        pytest.skip("chromium is not installed (scripts/setup.sh installs it)")
    chart = zarazi.Chart(PIE, size=(480, 320))
    points = interior_points(chart, chart.size, 24)
    assert sum(1 for _, t in points if t) >= 20
    script = """<pre id="out"></pre><script>
const pts = %s;
document.getElementById("out").textContent = pts.map(([x, y]) => {
  const e = document.elementFromPoint(x, y);
  return e && e.tagName === "AREA" ? e.getAttribute("title") : "none";
}).join("\\n");
</script>""" % [list(p) for p, _ in points]
    page = chart._repr_html_().replace("</body>", script + "</body>")
    (tmp_path / "page.html").write_text(page)
    flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", f"--user-data-dir={tmp_path / 'profile'}",
             "--window-size=1280,1024", "--dump-dom"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    dom = subprocess.run([browser, *flags, f"file://{tmp_path / 'page.html'}"], capture_output=True, text=True,
                         timeout=60).stdout
    shown = html.unescape(dom.split('<pre id="out">')[1].split("</pre>")[0]).split("\n")
    expected = [t or "none" for _, t in points]
    assert [s if s != "background" else "none" for s in shown] == expected
