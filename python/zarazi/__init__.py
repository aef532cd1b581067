"""ZARazi charts from Python: render chart descriptions to PNG, HTML image maps or numpy arrays.

    import zarazi
    png = zarazi.render("examples/bars.json")                     # bytes
    chart = zarazi.Chart(kind="bar", categories=["Q1", "Q2"],
                         series=[{"name": "Sales", "values": [3, 5]}])
    chart.save("sales.png"); chart.hit(400, 300)
    pictures = zarazi.render_many(charts, processes=8)           # worker processes
    import zarazi.dask; zarazi.dask.render(charts, client)        # a Dask cluster

The chart format is the one of zarazi-render's chart files (docs/chart-file.md); the walkthrough
is docs/python.md.
"""

import os as _os

# Mesa rasterises on the drawing thread rather than on threads of its own, which a forked
# process would not have (a child of a process that rendered could then never finish a frame);
# pictures of chart size take no longer for it. Set before the first context is made.
_os.environ.setdefault("LP_NUM_THREADS", "0")

from ._zarazi import ChartError, __version__
from ._chart import Chart, Hit, render
from ._batch import BatchError, render_many
from ._kinds import KINDS, Kind

__all__ = ["BatchError", "Chart", "ChartError", "Hit", "KINDS", "Kind", "render", "render_many", "__version__"]


def __getattr__(name):
    # zarazi.dask needs dask.distributed, which plain scripts do without.
    if name == "dask":
        import importlib
        return importlib.import_module(".dask", __name__)
    raise AttributeError(f"module 'zarazi' has no attribute {name!r}")
