"""Renders a batch of charts on a Dask cluster of this machine: four worker processes of one
thread each, started here and stopped at the end.

    python3 python/examples/dask_local.py [OUTDIR]
"""

import os
import sys

from distributed import Client, LocalCluster

import zarazi
import zarazi.dask


def charts(count):
    for i in range(count):
        yield {"kind": "bar", "shape": "cylinder", "title": f"Week {i + 1}",
               "categories": ["Mon", "Tue", "Wed", "Thu", "Fri"],
               "series": [{"name": "Orders", "values": [(i * k) % 9 + 1 for k in range(1, 6)]}],
               "size": {"width": 320, "height": 240}}


if __name__ == "__main__":
    outdir = sys.argv[1] if len(sys.argv) > 1 else "out-dask"
    os.makedirs(outdir, exist_ok=True)
    with LocalCluster(n_workers=4, threads_per_worker=1, processes=True) as cluster, Client(cluster) as client:
        pictures = zarazi.dask.render(list(charts(40)), client)
    for i, png in enumerate(pictures):
        with open(os.path.join(outdir, f"week-{i + 1:02d}.png"), "wb") as f:
            f.write(png)
    print(f"{len(pictures)} charts in {outdir}/")
