"""The module's tests run on the build tree: ZARAZI_BUILD names it (default build), whose
python/ folder holds the package and bin/ the render command the pictures are checked against."""

import os
import pathlib
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("ZARAZI_BUILD", ROOT / "build")).resolve()
sys.path.insert(0, str(BUILD / "python"))

EXAMPLES = sorted((ROOT / "examples").glob("*.json"))


@pytest.fixture(scope="session")
def render_command():
    command = BUILD / "bin" / "zarazi-render"
    if not command.exists():
        pytest.skip(f"{command} is not built")
    return str(command)


def batch_charts(count):
    """Small charts of four kinds, each different."""
    charts = []
    for i in range(count):
        a, b, c = i % 7 + 1, (i * 3) % 5 + 1, (i * 5) % 11 + 1
        size = {"width": 160, "height": 120}
        kind = ["bar", "pie", "line", "scatter"][i % 4]
        if kind == "scatter":
            series = [{"name": f"s{i}", "points": [[a, b], [b, c], [c, a]]}]
            charts.append({"kind": kind, "series": series, "size": size})
        else:
            series = [{"name": f"s{i}", "values": [a, b, c]}]
            charts.append({"kind": kind, "categories": ["x", "y", "z"], "series": series, "size": size})
    return charts


@pytest.fixture(scope="session")
def batch():
    """200 charts and their pictures rendered one by one in this process."""
    import zarazi
    charts = batch_charts(200)
    return charts, [zarazi.render(c) for c in charts]


# The memory test renders 2,000 charts in one process of its own: a render costs some 30 ms
# (Mesa compiles its shaders anew for every context), so it runs beside the other tests, from
# the start of the session, and its test, run last, reads what it measured.
MEMORY_PROBE = """
import sys, zarazi
def resident_kib():
    with open("/proc/self/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
chart = zarazi.Chart(kind="bar", categories=["a", "b"], series=[{"values": [1, 2]}], size=(64, 48))
for _ in range(50):  # Mesa's and the allocator's one-time growth
    chart.render()
before = resident_kib()
for i in range(2000):
    chart.render("rgba" if i % 2 else "png")
print(before, resident_kib())
"""


def pytest_collection_modifyitems(session, config, items):
    memory = [item for item in items if item.module.__name__ == "test_memory"]
    if memory:
        items[:] = [item for item in items if item not in memory] + memory
        import subprocess
        # One drawing thread: Mesa's rasterizer threads, made anew for every context, would
        # only compete with the other tests for the cores.
        env = dict(os.environ, PYTHONPATH=str(BUILD / "python"), LP_NUM_THREADS="0")
        config.memory_probe = subprocess.Popen([sys.executable, "-c", MEMORY_PROBE], env=env, text=True,
                                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)


@pytest.fixture
def memory_probe(request):
    probe = request.config.memory_probe
    out, err = probe.communicate(timeout=300)
    assert probe.returncode == 0, err
    return [int(n) for n in out.split()]
