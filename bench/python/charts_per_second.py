"""Charts per second, in one run, for the same bar charts: zarazi from Python (one process, and
render_many on worker processes), the render command (one thread, and --threads), and
matplotlib's 3D bars (Agg). Every chart is a PNG of the given size, held in memory by Python
and written as files by the command.

    python3 bench/python/charts_per_second.py ZARAZI-RENDER [COUNT] [WIDTHxHEIGHT] [PROCESSES]
"""

import io
import json
import os
import subprocess
import sys
import tempfile
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import zarazi  # noqa: E402

CATEGORIES = ["Q1", "Q2", "Q3", "Q4"]
SERIES = ["North", "South", "West"]
COLOURS = ["#D94033", "#F2A51A", "#2F80ED"]


def data(count):
    rng = np.random.default_rng(1)
    return [rng.integers(1, 30, size=(len(SERIES), len(CATEGORIES))).astype(float) for _ in range(count)]


def chart(values, width, height):
    return {"kind": "bar", "title": "Units shipped", "categories": CATEGORIES,
            "series": [{"name": n, "values": values[s], "color": COLOURS[s]} for s, n in enumerate(SERIES)],
            "size": {"width": width, "height": height}}


def matplotlib_png(values, width, height):
    fig = plt.figure(figsize=(width / 100, height / 100), dpi=100)
    ax = fig.add_subplot(projection="3d")
    for s in range(len(SERIES)):
        x = np.arange(len(CATEGORIES))
        ax.bar3d(x, np.full_like(x, s, dtype=float), np.zeros(len(x)), 0.6, 0.6, values[s], color=COLOURS[s],
                 shade=True, label=SERIES[s])
    ax.set_xticks(np.arange(len(CATEGORIES)) + 0.3, CATEGORIES)
    ax.set_title("Units shipped")
    out = io.BytesIO()
    fig.savefig(out, format="png")
    plt.close(fig)
    return out.getvalue()


def timed(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def main():
    command = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    width, height = (int(v) for v in (sys.argv[3] if len(sys.argv) > 3 else "640x480").split("x"))
    processes = int(sys.argv[4]) if len(sys.argv) > 4 else 8
    tables = data(count)
    charts = [chart(v.tolist(), width, height) for v in tables]
    rows = []
    with tempfile.TemporaryDirectory() as work:
        paths = []
        for i, c in enumerate(charts):
            paths.append(os.path.join(work, f"c{i}.json"))
            with open(paths[-1], "w") as f:
                json.dump(c, f)
        args = [command, "--outdir", os.path.join(work, "out")] + [a for p in paths for a in ("--chart", p)]
        zarazi.render(charts[0])  # the module's one-time start
        rows.append(("zarazi.render, one process (dicts of lists)", timed(lambda: [zarazi.render(c) for c in charts])))
        numpy_charts = [chart(v, width, height) for v in tables]
        rows.append(("zarazi.render, one process (numpy arrays)",
                     timed(lambda: [zarazi.render(c) for c in numpy_charts])))
        rows.append((f"zarazi.render_many, {processes} processes (pool start included)",
                     timed(lambda: zarazi.render_many(charts, processes=processes))))
        rows.append(("zarazi-render, one thread", timed(lambda: subprocess.run(args, check=True, capture_output=True))))
        rows.append((f"zarazi-render --threads {processes}",
                     timed(lambda: subprocess.run(args + ["--threads", str(processes)], check=True,
                                                  capture_output=True))))
        subset = tables[:max(1, count // 4)]
        matplotlib_png(subset[0], width, height)
        seconds = timed(lambda: [matplotlib_png(v, width, height) for v in subset])
        rows.append(("matplotlib bar3d (Agg), one process", seconds * count / len(subset)))
    print(f"{count} bar charts ({len(CATEGORIES)} categories x {len(SERIES)} series), {width}x{height} PNG")
    print("| way | seconds | charts/s |")
    print("|---|---:|---:|")
    for name, seconds in rows:
        print(f"| {name} | {seconds:.2f} | {count / seconds:.0f} |")


if __name__ == "__main__":
    main()
