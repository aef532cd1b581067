"""Batches of charts on worker processes, each drawing on one thread."""

import collections
import multiprocessing
import multiprocessing.connection
import os
import signal
import sys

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


# The exit status of a process that, while importing the script of its parent as a worker,
# found the script starting a batch at its top level.
_UNGUARDED = 86
_UNGUARDED_MESSAGE = (
    "the worker processes could not start: a worker imports the script again, and this script "
    "starts its batch when imported; start it under `if __name__ == \"__main__\":`")


def _worker(conn, size, antialias):
    """A worker: renders the charts it is sent, one at a time, until told to stop."""
    # One drawing thread per process: Mesa rasterises on it rather than on threads of its own,
    # which would only compete with the other workers for the cores.
    os.environ.setdefault("LP_NUM_THREADS", "0")
    # Ctrl-C in a terminal reaches the whole process group: the parent ends the batch.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    conn.send(None)  # ready
    while True:
        try:
            job = conn.recv()
        except EOFError:
            return
        if job is None:
            return
        index, chart, path = job
        outcome = render_one(chart, size, antialias, path)
        try:
            conn.send((index, outcome))
        except Exception as e:  # an exception that does not pickle
            conn.send((index, (False, RuntimeError(f"{type(outcome[1]).__name__}: {outcome[1]} ({e})"))))


def _died(process):
    code = process.exitcode
    if code is not None and code < 0:
        try:
            return f"killed by {signal.Signals(-code).name}"
        except ValueError:
            return f"killed by signal {-code}"
    return f"exit status {code}"


def _unguarded_forkserver():
    """Whether the forkserver ended because the script starts a batch when imported."""
    from multiprocessing import forkserver
    pid = getattr(forkserver._forkserver, "_forkserver_pid", None)
    if not pid:
        return False
    try:
        # Looked at without reaping it: multiprocessing does that when it starts a new one.
        info = os.waitid(os.P_PID, pid, os.WEXITED | os.WNOHANG | os.WNOWAIT)
    except ChildProcessError:
        return False
    return info is not None and info.si_code == os.CLD_EXITED and info.si_status == _UNGUARDED


class _Workers:
    """Worker processes, each rendering one chart at a time sent over its pipe. The parent
    knows which chart each is rendering: a worker that dies fails that chart only (after a
    second try in a new worker, since Mesa now and then crashes on its own), and a new worker
    takes its place."""

    def __init__(self, context, count, size, antialias):
        self._context, self._size, self._antialias = context, size, antialias
        self._workers = {}  # connection -> [process, index of its chart or None, ready]
        for _ in range(count):
            self._start()

    def _start(self):
        ours, theirs = self._context.Pipe()
        process = self._context.Process(target=_worker, args=(theirs, self._size, self._antialias), daemon=True)
        try:
            process.start()
        except Exception:
            ours.close()
            theirs.close()
            if self._context.get_start_method() == "forkserver" and _unguarded_forkserver():
                raise RuntimeError(_UNGUARDED_MESSAGE) from None
            raise
        theirs.close()
        self._workers[ours] = [process, None, False]

    def run(self, jobs, tries=2):
        """Outcomes by index for jobs, [(index, chart, path)]."""
        charts = {index: (chart, path) for index, chart, path in jobs}
        pending = collections.deque(charts)
        attempts = collections.Counter()
        outcomes = {}
        wanted = len(self._workers)
        failed_starts = 0
        while len(outcomes) < len(charts):
            for conn, worker in self._workers.items():
                if worker[2] and worker[1] is None and pending:
                    index = worker[1] = pending.popleft()
                    try:
                        conn.send((index, *charts[index]))
                    except (OSError, EOFError):
                        pass  # the worker has gone: its end is read below
                    except Exception as e:  # a chart that does not pickle fails alone
                        outcomes[index] = (False, e)
                        worker[1] = None
            if len(outcomes) == len(charts):
                break
            for conn in multiprocessing.connection.wait(list(self._workers)):
                process, index, ready = self._workers[conn]
                try:
                    message = conn.recv()
                except (EOFError, OSError):
                    process.join()
                    conn.close()
                    del self._workers[conn]
                    if not ready:
                        if process.exitcode == _UNGUARDED:
                            raise RuntimeError(_UNGUARDED_MESSAGE) from None
                        failed_starts += 1
                        if failed_starts >= 3:
                            raise RuntimeError(f"the worker processes could not start ({_died(process)})") from None
                    if index is not None:
                        attempts[index] += 1
                        if attempts[index] < tries:
                            pending.appendleft(index)
                        else:
                            outcomes[index] = (False, RuntimeError(
                                f"the worker process rendering it died ({_died(process)})"))
                    # A new worker while charts wait that no worker is rendering.
                    busy = sum(1 for w in self._workers.values() if w[1] is not None)
                    if len(self._workers) < wanted and len(charts) - len(outcomes) - busy > 0:
                        self._start()
                    continue
                if message is None:
                    self._workers[conn][2] = True
                    failed_starts = 0
                else:
                    done, outcome = message
                    outcomes[done] = outcome
                    self._workers[conn][1] = None
        return outcomes

    def close(self):
        """Ends every worker at once, idle or (after an interruption) rendering."""
        for conn, (process, _, _) in self._workers.items():
            if process.is_alive():
                process.terminate()
        for conn, (process, _, _) in self._workers.items():
            process.join(1)
            if process.is_alive():
                process.kill()
                process.join()
            conn.close()
        self._workers.clear()



def render_many(charts, *, processes=None, outdir=None, size=None, antialias=None, errors="raise",
                start_method="forkserver"):
    """Renders charts on worker processes; returns their PNG bytes in order, or with outdir
    the paths written there (outdir/NAME.png, see output_paths). charts may be any iterable
    (a generator is read once).

    Each worker is a process of its own (multiprocessing's "forkserver" or "spawn" start
    method: the workers import the calling script again, so a script starts its batch under
    `if __name__ == "__main__":`), drawing one chart at a time on one thread with a device of
    its own. processes defaults to the number of cores (at most one per chart). A chart that
    fails does not stop the others: with errors="raise" (the default) a BatchError carrying
    every result and every failure is raised at the end; with errors="return" the failed
    chart's exception stands in its place. A chart whose worker process dies is tried once
    more in a new worker, then fails alone. Ctrl-C ends the batch and its workers at once.
    """
    check_errors(errors)
    if start_method not in ("forkserver", "spawn"):
        raise ValueError(f'start_method is "forkserver" or "spawn", not {start_method!r}')
    if isinstance(processes, bool) or not (processes is None or isinstance(processes, int)) or \
            processes is not None and processes < 1:
        raise ValueError(f"processes is a number of worker processes above 0, not {processes!r}")
    if getattr(multiprocessing.current_process(), "_inheriting", False):
        # This process is a worker, or the forkserver, importing the script that started the
        # batch, and the script starts another: it ends at once, and the batch says why.
        sys.stderr.flush()
        os._exit(_UNGUARDED)
    charts = list(charts)
    items = [portable(c) for c in charts]
    if not items:
        return []
    paths = output_paths(charts, outdir) if outdir is not None else [None] * len(items)
    processes = min((os.cpu_count() or 1) if processes is None else processes, len(items))
    workers = _Workers(multiprocessing.get_context(start_method), processes, size, antialias)
    try:
        outcomes = workers.run([(i, item, path) for i, (item, path) in enumerate(zip(items, paths))])
    finally:
        workers.close()
    return collect([outcomes[i] for i in range(len(items))], errors)
