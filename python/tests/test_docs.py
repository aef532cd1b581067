import os
import re

from conftest import ROOT


def test_the_walkthrough_runs_as_written(tmp_path, monkeypatch, capsys):
    text = (ROOT / "docs" / "python.md").read_text()
    blocks = re.findall(r"```python\n(.*?)```", text, re.S)
    assert len(blocks) >= 8
    monkeypatch.chdir(tmp_path)
    os.symlink(ROOT / "examples", tmp_path / "examples")
    namespace = {"__name__": "walkthrough"}
    for block in blocks:
        exec(compile(block, "docs/python.md", "exec"), namespace)
    out = capsys.readouterr().out
    # What the comments say is printed.
    assert '<chart>:2:28: "values"[1] must not be negative' in out and "/series/0/values/1 values" in out
    assert sorted(p.name for p in tmp_path.glob("*.png")) == ["bars.png", "pie.png", "scatter.png", "surface.png"]
