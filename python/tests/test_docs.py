import os
import re
import subprocess
import sys

from conftest import BUILD, ROOT


def test_every_block_of_the_walkthrough_runs_as_a_script(tmp_path):
    text = (ROOT / "docs" / "python.md").read_text()
    blocks = re.findall(r"```python\n(.*?)```", text, re.S)
    assert len(blocks) >= 8
    os.symlink(ROOT / "examples", tmp_path / "examples")
    env = dict(os.environ, PYTHONPATH=str(BUILD / "python"))
    # Each block a script of its own, in a fresh interpreter; all at once.
    running = []
    for i, block in enumerate(blocks, 1):
        script = tmp_path / f"block{i}.py"
        script.write_text(block)
        running.append(subprocess.Popen([sys.executable, str(script)], cwd=tmp_path, env=env, text=True,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE))
    outputs = []
    for i, process in enumerate(running, 1):
        out, err = process.communicate(timeout=300)
        assert process.returncode == 0, f"block {i} of docs/python.md:\n{blocks[i - 1]}\n{err}"
        outputs.append(out)
    out = "".join(outputs)
    # What the comments say is printed.
    assert '<chart>:2:28: "values"[1] must not be negative' in out and "/series/0/values/1 values" in out
    assert "must not all be 0" in out
    assert sorted(p.name for p in tmp_path.glob("*.png")) == ["bars.png", "pie.png", "scatter.png", "surface.png"]
    assert sorted(p.name for p in (tmp_path / "weeks").iterdir()) == [f"chart-{i}.png" for i in range(1, 5)]
