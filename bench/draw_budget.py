#!/usr/bin/env python3
"""Times the worst charts the drawing budget accepts: for every kind and bar shape, as many
bars, slices, values or cells as the budget leaves at 16 passes on an 800 x 800 picture and on a
4096 x 4096 one (which the render command draws in 8 portions), and
the largest picture it accepts at 16 passes; then one chart just over the budget, which must be
refused at once. The costs are read from charts/description/ChartFile.h.

    python3 bench/draw_budget.py build/bin/zarazi-render [KIND[/SHAPE]...]

Prints one line a chart: its seconds, peak memory and what it holds. Each chart should take
well under 20 s here (the budget counts about 12 s).
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = os.path.join(HERE, "..", "charts", "spec", "ChartFile.h")
PASSES = 16


def costs():
    text = open(HEADER).read()
    budget = int(re.search(r"cDrawBudget = (\d+);", text).group(1))
    m = re.search(r"cDrawCosts = \{\{([^}]*)\},([^;]*)\};", text)
    bar = [int(v) for v in m.group(1).split(",")]
    rest = [int(v) for v in m.group(2).replace("}", "").split(",")]
    names = ["slice", "stage", "value", "bubble", "flatMarker", "sphereMarker", "cell", "pixel"]
    c = dict(zip(names, rest))
    c["bar"] = dict(zip(["box", "cut-edge", "smooth-edge", "cylinder", "cone", "pyramid"], bar))
    c["itemPixels"] = int(re.search(r"cItemPixels = (\d+);", text).group(1))
    return budget, c


def portions(side):
    """The portions the render command draws a side x side picture in (2048 x 1024 above 3840 x 2160)."""
    if side * side <= 3840 * 2160:
        return 1
    return ((side + 2047) // 2048) * ((side + 1023) // 1024)


def items_left(budget, c, side, unit):
    per_item = unit * portions(side) + unit * side * side / c["itemPixels"]
    return int((budget // PASSES - c["pixel"] * side * side) // per_item)


def chart(kind, shape, n, side, c):
    """A chart of kind holding n items (bars, slices, values or cells) at side x side."""
    spec = {"kind": kind, "size": {"width": side, "height": side}, "antialias": PASSES}
    if kind == "bar":
        spec["shape"] = shape
        per = min(n, 10000)
        count = max(1, n // per)
        spec["categories"] = ["c%d" % i for i in range(per)]
        spec["series"] = [{"name": "s%d" % k, "values": [1 + (i * 7 + k) % 13 for i in range(per)]} for k in range(min(count, 64))]
    elif kind in ("pie", "smooth-pie", "doughnut", "funnel", "pyramid"):
        n = max(1, min(n, 10000))
        spec["categories"] = ["c%d" % i for i in range(n)]
        spec["series"] = [{"values": [1 + i % 5 for i in range(n)]}]
    elif kind == "line":
        spec["series"] = [{"name": "s", "values": [math.sin(i * 0.01) for i in range(max(2, min(n, 1000000)))], "marker": shape}]
    elif kind in ("scatter", "bubble"):
        extra = [1] if kind == "bubble" else []
        spec["series"] = [{"name": "s", "marker": shape,
                           "points": [[i % 1000, (i * 37) % 1000] + extra for i in range(max(1, min(n, 1000000)))]}]
    elif kind == "surface":
        g = max(2, min(int(math.isqrt(n)) + 1, 1000))
        spec["series"] = [{"grid": [[math.sin(x * 0.05) * math.cos(y * 0.05) for x in range(g)] for y in range(g)]}]
    return spec


def run(render, spec, out):
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump(spec, f)
        path = f.name
    start = time.monotonic()
    p = subprocess.run(["/usr/bin/time", "-f", "%M", render, "--chart", path, "--out", out],
                       capture_output=True, text=True)
    seconds = time.monotonic() - start
    os.unlink(path)
    peak = p.stderr.strip().splitlines()[-1] if p.stderr.strip() else "?"
    return p.returncode, seconds, peak, p.stderr


def main():
    render = sys.argv[1]
    only = sys.argv[2:]
    budget, c = costs()
    cases = []
    for shape, unit in c["bar"].items():  # a bar of 25 series, as many categories as fit
        cases.append(("bar", shape, unit))
    for kind in ("pie", "smooth-pie", "doughnut"):
        cases.append((kind, "", c["slice"]))
    for kind in ("funnel", "pyramid"):
        cases.append((kind, "", c["stage"]))
    for kind in ("line", "scatter", "bubble"):
        for marker, extra in (("sphere", c["sphereMarker"]), ("rectangle", c["flatMarker"])):
            cases.append((kind, marker, c["bubble" if kind == "bubble" else "value"] + extra))
    cases.append(("surface", "", c["cell"]))
    out = os.path.join(tempfile.gettempdir(), "zarazi-draw-budget-%d.png" % os.getpid())
    worst = 0.0
    for kind, shape, unit in cases:
        name = kind + ("/" + shape if shape else "")
        if only and name not in only and kind not in only:
            continue
        for side in (800, 4096):
            n = items_left(budget, c, side, unit)
            rc, seconds, peak, err = run(render, chart(kind, shape, n, side, c), out)
            worst = max(worst, seconds)
            print("%-22s %8d items %dx%d %d passes: %6.1f s %8s KB%s" % (name, n, side, side, PASSES, seconds, peak,
                  "" if rc == 0 else "  REFUSED: " + err.strip().splitlines()[0]))
            sys.stdout.flush()
    side = 4096
    while side + 8 <= 16384 and items_left(budget, c, side + 8, c["bar"]["box"] * 10) >= 1:
        side += 8
    rc, seconds, peak, err = run(render, chart("bar", "box", 10, side, c), out)
    worst = max(worst, seconds)
    print("%-22s %8d items %dx%d %d passes: %6.1f s %8s KB%s" % ("largest picture", 10, side, side, PASSES, seconds, peak,
          "" if rc == 0 else "  REFUSED: " + err.strip().splitlines()[0]))
    rc, seconds, _, err = run(render, chart("bar", "box", 10, side + 8, c), out)
    print("just over the budget: exit %d in %.2f s: %s" % (rc, seconds, err.strip().splitlines()[0] if err.strip() else ""))
    if os.path.exists(out):
        os.unlink(out)
    print("slowest accepted chart: %.1f s" % worst)


if __name__ == "__main__":
    main()
