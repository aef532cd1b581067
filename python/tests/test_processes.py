"""Processes: forked children of a process that rendered, batches whose workers die or are
interrupted, renders stopped by Ctrl-C. Each case runs in an interpreter of its own."""

import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

import zarazi
from conftest import BUILD

SMALL = {"kind": "bar", "categories": ["a", "b"], "series": [{"values": [3, 5]}], "size": {"width": 120, "height": 90}}


def script(tmp_path, code, env=None, name="script.py"):
    """A script in a fresh interpreter that finds the build's package, and its environment."""
    path = tmp_path / name
    path.write_text(f"import sys\nsys.path.insert(0, {str(BUILD / 'python')!r})\n" + textwrap.dedent(code))
    return [sys.executable, str(path)], dict(os.environ, **(env or {}))


def run(tmp_path, code, env=None, timeout=60):
    args, environment = script(tmp_path, code, env)
    return subprocess.run(args, cwd=tmp_path, env=environment, capture_output=True, text=True, timeout=timeout)


FORKS = f"""
import concurrent.futures, multiprocessing, os, zarazi
chart = zarazi.Chart({SMALL!r})
expected = chart.render()
pid = os.fork()
if pid == 0:
    os._exit(0 if chart.render() == expected else 1)
assert os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]) == 0, "os.fork"
context = multiprocessing.get_context("fork")
with context.Pool(2) as pool:
    assert pool.map(zarazi.render, [chart] * 4) == [expected] * 4, "Pool"
with concurrent.futures.ProcessPoolExecutor(2, mp_context=context) as executor:
    assert list(executor.map(zarazi.render, [chart] * 4)) == [expected] * 4, "ProcessPoolExecutor"
print("forks drew")
"""


def test_children_forked_after_a_render_draw_what_the_parent_draws(tmp_path):
    # Mesa's rasteriser threads do not survive a fork: a child of a process that drew with them
    # would wait for them for ever.
    done = run(tmp_path, FORKS)
    assert done.returncode == 0 and "forks drew" in done.stdout, done.stderr


def test_a_child_of_a_process_that_drew_on_mesas_threads_says_so(tmp_path):
    done = run(tmp_path, f"""
        import os, zarazi
        zarazi.render({SMALL!r})
        pid = os.fork()
        if pid == 0:
            try:
                zarazi.render({SMALL!r})
            except RuntimeError as e:
                print(e, flush=True)
                os._exit(7)
            os._exit(0)
        print(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))
    """, env={"LP_NUM_THREADS": "4"})
    assert "forked from one that rendered with Mesa's rasteriser threads" in done.stdout
    assert done.stdout.split()[-1] == "7", done.stderr


def test_ctrl_c_stops_a_long_render_and_the_next_render_draws(tmp_path):
    # A million spheres in 2 passes (16 would be beyond the drawing budget), rendered, saved and
    # hit-tested, each stopped by a SIGINT a quarter of a pass in. Each stops well within one pass
    # (it looks for signals between runs of points, not only between passes); without looking it
    # would end after both.
    done = run(tmp_path, f"""
        import os, signal, threading, time, numpy as np, zarazi
        rng = np.random.default_rng(1)
        big = zarazi.Chart(kind="scatter", series=[{{"x": rng.random(1_000_000), "y": rng.random(1_000_000)}}],
                           size=(1200, 900), antialias=2)
        small = zarazi.Chart({SMALL!r})
        expected = small.render()
        start = time.monotonic()
        big.render(antialias=1)
        one_pass = time.monotonic() - start
        print(f"one pass {{one_pass:.3f}}", flush=True)
        for call in (big.render, lambda: big.save("big.png"), lambda: big.hit(5, 5)):
            sent = []
            timer = threading.Timer(one_pass / 4, lambda: (sent.append(time.monotonic()),
                                                           os.kill(os.getpid(), signal.SIGINT)))
            timer.start()
            try:
                call()
                print("not interrupted", flush=True)
            except KeyboardInterrupt:
                print(f"interrupted after {{time.monotonic() - sent[0]:.3f}}", small.render() == expected, flush=True)
            timer.join()
        # A handler that renders would wait for the render it interrupts: it is refused.
        signal.signal(signal.SIGINT, lambda *_: small.render())
        threading.Timer(one_pass / 4, lambda: os.kill(os.getpid(), signal.SIGINT)).start()
        try:
            big.render()
        except RuntimeError as e:
            print(e)
    """)
    first, *lines, nested = done.stdout.splitlines()
    one_pass = float(first.split()[2])
    assert nested == "a render cannot start inside another (from a signal handler?)", done.stdout + done.stderr
    assert len(lines) == 3 and all(line.startswith("interrupted after") for line in lines), done.stdout + done.stderr
    assert all(float(line.split()[2]) < one_pass / 2 and line.endswith("True") for line in lines), (one_pass, lines)
    assert not (tmp_path / "big.png").exists()


BATCH = """
import os, sys, time, zarazi

class Fatal:
    # Ends the worker process that unpickles it, as a crash would.
    def __reduce__(self):
        return (os._exit, (3,))

CHARTS = [{"kind": "bar", "categories": ["a", "b"], "series": [{"values": [i + 1, 2]}],
           "size": {"width": 80, "height": 60}} for i in range(12)]
"""


def test_a_chart_that_kills_its_worker_fails_alone(tmp_path, batch):
    done = run(tmp_path, BATCH + """
if __name__ == "__main__":
    charts = CHARTS[:5] + [Fatal()] + CHARTS[5:] + [lambda: None]
    try:
        zarazi.render_many(iter(charts), processes=3, start_method=sys.argv[1] if len(sys.argv) > 1 else "forkserver")
    except zarazi.BatchError as e:
        print(sorted(e.errors), e.errors[5])
        # A chart that does not pickle fails alone too.
        assert [r is not None for r in e.results] == [i not in (5, 13) for i in range(14)]
        assert e.results[:5] == [zarazi.render(c) for c in CHARTS[:5]]
""")
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("[5, 13] the worker process rendering it died (exit status 3)"), done.stdout


def test_ctrl_c_ends_a_batch_and_its_workers(tmp_path):
    # A batch of some 8 charts a worker, stopped by a SIGINT once they draw: it ends before a
    # worker could finish even one chart, and leaves no worker behind.
    args, env = script(tmp_path, BATCH + """
import numpy as np
if __name__ == "__main__":
    rng = np.random.default_rng(2)
    # 14 passes, just within the drawing budget.
    slow = [zarazi.Chart(kind="scatter", series=[{"x": rng.random(200_000), "y": rng.random(200_000)}],
                         size=(1200, 900), antialias=14) for _ in range(16)]
    start = time.monotonic()
    slow[0].render()
    print(f"one chart {time.monotonic() - start:.3f}", flush=True)
    try:
        zarazi.render_many(slow, processes=2)
    except KeyboardInterrupt:
        print(f"ended at {time.monotonic()}", flush=True)
""")

    def descendants(pid):
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat") as f:
                        parent = int(f.read().rsplit(")", 1)[1].split()[1])
                except (OSError, IndexError, ValueError):
                    continue
                if parent == pid:
                    found += [int(entry)] + descendants(int(entry))
        return found

    process = subprocess.Popen(args, cwd=tmp_path, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    assert line.startswith("one chart"), process.communicate(timeout=60)[1]
    one_chart = float(line.split()[2])
    time.sleep(1 + one_chart / 4)
    workers = descendants(process.pid)
    assert len(workers) >= 2, "the workers run"
    sent = time.monotonic()
    process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=60)
    assert out.startswith("ended at"), out + err
    assert float(out.split()[2]) - sent < one_chart / 2, (one_chart, out)
    time.sleep(0.5)

    def running(pid):
        # Ended processes whose parent has gone stay zombies where nothing reaps them.
        try:
            with open(f"/proc/{pid}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0] != "Z"
        except OSError:
            return False

    assert [p for p in workers if running(p)] == []


@pytest.mark.parametrize("start_method", ["forkserver", "spawn"])
def test_a_script_without_the_main_guard_gets_one_clear_error(tmp_path, start_method):
    done = run(tmp_path, BATCH + f"""
zarazi.render_many(CHARTS, processes=3, start_method={start_method!r})
""")
    assert done.returncode == 1
    assert done.stderr.count("Traceback") == 1, done.stderr
    assert done.stderr.strip().splitlines()[-1].startswith("RuntimeError: the worker processes could not start") \
        and 'if __name__ == "__main__":' in done.stderr
