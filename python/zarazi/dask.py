"""Charts rendered on a Dask cluster (dask.distributed).

    from distributed import Client, LocalCluster
    import zarazi.dask
    with LocalCluster(n_workers=4, threads_per_worker=1, processes=True) as cluster, Client(cluster) as client:
        pictures = zarazi.dask.render(charts, client)

Workers should be processes with one thread each (LocalCluster(processes=True,
threads_per_worker=1), dask-worker --nthreads 1): a process draws one chart at a time anyway
(see zarazi.Chart), so more threads only wait.
"""

import dask.bag

from ._batch import check_errors, collect, portable, render_one


def _render_or_raise(chart, size, antialias):
    ok, value = render_one(chart, size, antialias)
    if not ok:
        raise value
    return value


def _render_or_return(chart, size, antialias):
    return render_one(chart, size, antialias)[1]


def render(charts, client=None, *, size=None, antialias=None, errors="raise"):
    """Renders chart descriptions on the cluster of client (default: the current client).

    A list (or any iterable) gives the PNG bytes in order, computed now; a failed chart does
    not stop the others: errors="raise" raises zarazi.BatchError at the end with every result
    and failure, errors="return" leaves the exception in its place. A dask bag gives a bag of
    PNG bytes, lazy like the bag (errors="raise": computing it raises the first failure).
    Paths must name files that the workers can read.
    """
    check_errors(errors)
    if isinstance(charts, dask.bag.Bag):
        work = _render_or_raise if errors == "raise" else _render_or_return
        return charts.map(portable).map(work, size, antialias)
    if client is None:
        from distributed import get_client
        client = get_client()
    items = [portable(c) for c in charts]
    futures = client.map(render_one, items, size=size, antialias=antialias, pure=False)
    return collect(client.gather(futures), errors)
