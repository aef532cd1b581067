"""Renders the example charts on a running Dask cluster, given its scheduler's address:

    dask-scheduler &                                   # prints tcp://HOST:8786
    dask-worker tcp://HOST:8786 --nworkers 4 --nthreads 1 &
    python3 python/examples/dask_scheduler.py tcp://HOST:8786 [OUTDIR]

The workers need the zarazi package (python3-zarazi, or PYTHONPATH=build/python). Charts given
as paths (and Charts read from files) are read by the workers: on other machines the files must
be at the same paths (a shared folder); charts given as dicts carry their data with them.
"""

import glob
import os
import sys

from distributed import Client

import zarazi.dask

if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: dask_scheduler.py SCHEDULER-ADDRESS [OUTDIR]")
    outdir = sys.argv[2] if len(sys.argv) > 2 else "out-dask"
    os.makedirs(outdir, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    files = sorted(f for f in glob.glob(os.path.join(here, "..", "..", "examples", "*.json")))
    charts = [os.path.abspath(f) for f in files]
    with Client(sys.argv[1]) as client:
        pictures = zarazi.dask.render(charts, client, size=(480, 320))
    for f, png in zip(files, pictures):
        with open(os.path.join(outdir, os.path.splitext(os.path.basename(f))[0] + ".png"), "wb") as out:
            out.write(png)
    print(f"{len(pictures)} charts from {sys.argv[1]} in {outdir}/")
