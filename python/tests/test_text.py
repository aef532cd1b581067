"""Text of every script in the module: a chart whose labels hold some 2,000 characters of every
script renders in bounded time and memory."""

import json
import os
import subprocess
import sys

from conftest import BUILD


def every_script_label():
    """Every 96th code of planes 0 to 2, most from a font of its own."""
    return "".join(chr(c) for c in range(0x20, 0x30000, 96) if not 0xD800 <= c <= 0xDFFF)


def test_text_of_every_script_renders_within_bounds(tmp_path):
    label = every_script_label()
    chart = {"kind": "bar", "title": label, "scale": 8,
             "axes": {"value": {"title": label}, "category": label},
             "categories": [label, label, label],
             "series": [{"name": label, "values": [1, 2, 3]}, {"name": label, "values": [3, 2, 1]}]}
    path = tmp_path / "every-script.json"
    path.write_text(json.dumps(chart, ensure_ascii=False), encoding="utf-8")
    assert path.stat().st_size > 50_000
    script = "import sys, zarazi; png = zarazi.render(sys.argv[1]); assert png[:4] == b'\\x89PNG'"
    env = dict(os.environ, PYTHONPATH=str(BUILD / "python"))
    child = subprocess.Popen([sys.executable, "-c", script, str(path)], env=env)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    # The processor's time, which other work on the machine does not lengthen.
    seconds = usage.ru_utime + usage.ru_stime
    assert child.returncode == 0
    # About a second and 450 MB here (the hand-made fallback took gigabytes); the bounds of the
    # format's promise.
    assert usage.ru_maxrss < 600 * 1024, f"{usage.ru_maxrss} KiB"
    assert seconds < 10, f"{seconds:.1f} s"
