"""Batches of charts on worker processes, each drawing on one thread."""

import concurrent.futures
import multiprocessing
import os

from ._chart import Chart


class BatchError(Exception):
    """Some charts of a batch failed; the others were rendered.

    results: the batch's results in order, None where a chart failed; errors: {index: the
    exception of that chart} (a ChartError for a fault in its description).
    """

    def __init__(self, results, errors):
        self.results = results
        self.errors = errors
        first = min(errors)
        super().__init__(f"{len(errors)} of {len(results)} charts failed; chart {first}: {errors[first]}")


def _is_path(chart):
    """Whether the chart names a chart file (a str that is not JSON text, or a path object)."""
    return isinstance(chart, os.PathLike) or isinstance(chart, str) and not chart.lstrip().startswith("{")


def portable(chart):
    """What a worker needs to read the chart again: Charts, dicts and JSON text as they are
    (they pickle), paths made absolute."""
    return os.path.abspath(os.fspath(chart)) if _is_path(chart) else chart


def render_one(chart, size=None, antialias=None, path=None):
    """One chart of a batch: (True, PNG bytes or the path written) or (False, its exception)."""
    try:
        chart = chart if isinstance(chart, Chart) else Chart(chart)
        if path is not None:
            return True, chart.save(path, size=size, antialias=antialias)
        return True, chart.render("png", size=size, antialias=antialias)
    except Exception as e:  # reported for this chart; the batch goes on
        return False, e


def collect(outcomes, errors):
    """The results of a batch in order, the failures raised together or left in place."""
    if errors == "return":
        return [value for _, value in outcomes]
    failed = {i: value for i, (ok, value) in enumerate(outcomes) if not ok}
    results = [value if ok else None for ok, value in outcomes]
    if failed:
        raise BatchError(results, failed)
    return results


def check_errors(errors):
    if errors not in ("raise", "return"):
        raise ValueError(f'errors is "raise" or "return", not {errors!r}')


def output_paths(charts, outdir):
    """outdir/NAME.png per chart: a chart file's name (sales.json gives sales.png), chart-N
    for others (N from 1), NAME-2.png for a name given again."""
    os.makedirs(outdir, exist_ok=True)
    seen = {}
    paths = []
    for i, chart in enumerate(charts):
        if _is_path(chart):
            name = os.path.splitext(os.path.basename(os.fspath(chart)))[0] or "chart"
        else:
            name = f"chart-{i + 1}"
        seen[name] = seen.get(name, 0) + 1
        paths.append(os.path.join(outdir, name + (f"-{seen[name]}" if seen[name] > 1 else "") + ".png"))
    return paths


def _render_chunk(items, size, antialias):
    return [render_one(chart, size, antialias, path) for chart, path in items]


def _start_worker():
    # One drawing thread per process: Mesa rasterises on it rather than on threads of its own,
    # which would only compete with the other workers for the cores.
    os.environ.setdefault("LP_NUM_THREADS", "0")


def render_many(charts, *, processes=None, outdir=None, size=None, antialias=None, errors="raise",
                start_method="forkserver"):
    """Renders charts on a pool of worker processes; returns their PNG bytes in order, or with
    outdir the paths written there (outdir/NAME.png, see output_paths).

    Each worker is a process of its own (multiprocessing's "forkserver" or "spawn" start
    method; "fork" is refused: a process that has rendered cannot be forked safely), drawing
    one chart at a time on one thread with a device of its own. processes defaults to the
    number of cores (at most one per chart). A chart that fails does not stop the others:
    with errors="raise" (the default) a BatchError carrying every result and every failure is
    raised at the end; with errors="return" the failed chart's exception stands in its place.
    """
    check_errors(errors)
    if start_method not in ("forkserver", "spawn"):
        raise ValueError(f'start_method is "forkserver" or "spawn", not {start_method!r}')
    items = [portable(c) for c in charts]
    if not items:
        return []
    paths = output_paths(charts, outdir) if outdir is not None else [None] * len(items)
    processes = (os.cpu_count() or 1) if processes is None else processes
    if isinstance(processes, bool) or not isinstance(processes, int) or processes < 1:
        raise ValueError(f"processes is a number of worker processes above 0, not {processes!r}")
    processes = min(processes, len(items))
    # Chunks of a few charts each: four per worker on average, so the workers finish together.
    step = max(1, len(items) // (processes * 4))
    chunks = [list(zip(items[i:i + step], paths[i:i + step])) for i in range(0, len(items), step)]
    outcomes = [None] * len(chunks)
    pending = list(range(len(chunks)))
    context = multiprocessing.get_context(start_method)
    # A worker that dies takes the pool down: what was not finished is tried once more in a
    # new pool, and a chunk that fails again reports its charts as failed.
    for attempt in range(2):
        with concurrent.futures.ProcessPoolExecutor(processes, mp_context=context, initializer=_start_worker) as pool:
            futures = {pool.submit(_render_chunk, chunks[c], size, antialias): c for c in pending}
            broken = []
            for future in concurrent.futures.as_completed(futures):
                c = futures[future]
                try:
                    outcomes[c] = future.result()
                except concurrent.futures.process.BrokenProcessPool as e:
                    if attempt == 1:
                        outcomes[c] = [(False, RuntimeError(f"the worker process rendering it died: {e}"))] * len(chunks[c])
                    broken.append(c)
        pending = broken
        if not pending:
            break
    return collect([o for chunk in outcomes for o in chunk], errors)
