import os
import shutil
import subprocess
import sys

import pytest

from conftest import BUILD, EXAMPLES


def test_installed_package_renders_from_a_prefix(tmp_path):
    if not shutil.which("cmake") or not (BUILD / "cmake_install.cmake").exists():
        pytest.skip("no CMake build tree to install from")
    subprocess.run(["cmake", "--install", str(BUILD), "--component", "python", "--prefix", str(tmp_path / "prefix")],
                   check=True, capture_output=True)
    installed = list((tmp_path / "prefix").glob("lib/python3*/*-packages/zarazi/__init__.py"))
    assert len(installed) == 1
    site = installed[0].parent.parent
    # A fresh interpreter that knows only the installed copy, run away from the sources.
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(site)
    script = f"import zarazi; print(zarazi.__file__); open('bars.png', 'wb').write(zarazi.render({str(EXAMPLES[0])!r}))"
    out = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, env=env, check=True, capture_output=True,
                         text=True).stdout
    assert out.startswith(str(site)) and (tmp_path / "bars.png").read_bytes()[:4] == b"\x89PNG"
