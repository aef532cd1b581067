"""What editors and notebooks see: type stubs that match the package, its version, the kinds
of chart, and notebook outputs that hold the picture once."""

import ast
import inspect
import json
import os
import re

import pytest

import zarazi
import zarazi.dask
from conftest import BUILD, ROOT

PACKAGE = BUILD / "python" / "zarazi"


def stub_functions(path):
    """{name: [ast.arguments of each definition]} of a stub's functions, "Class.method" for
    methods, and the names it defines at the top."""
    tree = ast.parse(path.read_text())
    functions, names = {}, set()
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            names.add(node.name)
            for item in node.body:
                if isinstance(item, ast.FunctionDef):
                    functions.setdefault(f"{node.name}.{item.name}", []).append(item.args)
        elif isinstance(node, ast.FunctionDef):
            names.add(node.name)
            functions.setdefault(node.name, []).append(node.args)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
        elif isinstance(node, ast.Assign):
            names.update(t.id for t in node.targets)
    return functions, names


def parameters(arguments):
    """(name, kind, default) of each parameter, as inspect names the kinds."""
    P = inspect.Parameter
    out = [(a.arg, P.POSITIONAL_ONLY) for a in arguments.posonlyargs] + [(a.arg, P.POSITIONAL_OR_KEYWORD) for a in arguments.args]
    defaults = [None] * (len(out) - len(arguments.defaults)) + [ast.literal_eval(d) for d in arguments.defaults]
    out = [(n, k, d) for (n, k), d in zip(out, defaults)]
    if arguments.vararg:
        out.append((arguments.vararg.arg, P.VAR_POSITIONAL, None))
    out += [(a.arg, P.KEYWORD_ONLY, None if d is None else ast.literal_eval(d))
            for a, d in zip(arguments.kwonlyargs, arguments.kw_defaults)]
    if arguments.kwarg:
        out.append((arguments.kwarg.arg, P.VAR_KEYWORD, None))
    return out


def runtime_parameters(function):
    return [(p.name, p.kind, None if p.default is p.empty else p.default)
            for p in inspect.signature(function).parameters.values()]


@pytest.mark.parametrize("stub, module", [("__init__.pyi", zarazi), ("dask.pyi", zarazi.dask)])
def test_stubs_match_the_package(stub, module):
    assert (PACKAGE / "py.typed").exists()
    functions, names = stub_functions(PACKAGE / stub)
    public = getattr(module, "__all__", None) or [n for n, v in vars(module).items()
                                                   if inspect.isfunction(v) and v.__module__ == module.__name__
                                                   and not n.startswith("_")]
    assert set(public) <= names
    for name, definitions in functions.items():
        owner, _, attribute = name.rpartition(".")
        target = getattr(getattr(module, owner), attribute) if owner else getattr(module, name)
        if isinstance(target, property):
            continue
        expected = runtime_parameters(target)
        # Overloads differ in the types of a parameter only; each names them as the code does.
        for arguments in definitions:
            found = parameters(arguments)
            assert [(n, k) for n, k, _ in found] == [(n, k) for n, k, _ in expected], name
            assert [d for *_, d in found if d is not None] == [d for *_, d in expected if d is not None] or \
                len(definitions) > 1, name
    documented = [n for n in public if n not in ("KINDS", "__version__")]
    for name in documented:
        assert inspect.getdoc(getattr(module, name)), name


def test_version_and_kinds_are_the_readers():
    assert re.fullmatch(r"\d+\.\d+\.\d+", zarazi.__version__)
    cmake = (ROOT / "CMakeLists.txt").read_text()
    assert f"VERSION {zarazi.__version__}" in cmake
    # The reader's own list of kinds, from its message for one it does not know.
    with pytest.raises(zarazi.ChartError) as e:
        zarazi.Chart(kind="none", series=[{"values": [1]}])
    assert sorted(re.findall(r"[a-z-]+", str(e.value).split("one of", 1)[1].split(", not")[0])) == sorted(zarazi.KINDS)
    for kind, keys in zarazi.KINDS.items():
        assert keys.numbers in keys.series and "kind" in keys.chart
        # Every key listed is one the reader knows (its fault, if any, is not an unknown key).
        for key in keys.chart:
            try:
                zarazi.Chart({"kind": kind, "series": [{keys.numbers: [[1, 2], [3, 4]]}], key: None})
            except (zarazi.ChartError, TypeError, ValueError) as error:
                assert "unknown key" not in str(error), (kind, key)
        for key in set(keys.series) - {"x", "y", "size"}:
            try:
                zarazi.Chart({"kind": kind, "series": [{keys.numbers: [[1, 2], [3, 4]], key: None}]})
            except (zarazi.ChartError, TypeError, ValueError) as error:
                assert "unknown key" not in str(error) and f'"{key}" is for' not in str(error) \
                    and f'"{key}" is not for' not in str(error), (kind, key)


def test_a_notebook_stores_the_picture_once(tmp_path, monkeypatch):
    nbformat = pytest.importorskip("nbformat")
    nbclient = pytest.importorskip("nbclient")
    monkeypatch.setenv("PYTHONPATH", str(BUILD / "python"))
    notebook = nbformat.v4.new_notebook(cells=[
        nbformat.v4.new_code_cell("import zarazi\n"
                                  "chart = zarazi.Chart('examples/pie.json', size=(480, 320))\nchart"),
        nbformat.v4.new_code_cell("len(chart.render())"),
    ])
    nbclient.NotebookClient(notebook, timeout=120, kernel_name="python3",
                            resources={"metadata": {"path": str(ROOT)}}).execute()
    shown, size = (cell.outputs[0] for cell in notebook.cells)
    assert set(shown.data) == {"text/html", "text/plain"}
    page = shown.data["text/html"]
    assert page.count("data:image/png;base64,") == 1 and "<area " in page
    png_bytes = int(size.data["text/plain"])
    path = tmp_path / "chart.ipynb"
    nbformat.write(notebook, str(path))
    # The picture once, as base64 (4/3 of its bytes), and the page's map around it.
    assert os.path.getsize(path) < png_bytes * 4 / 3 + len(page) - len(page.split("base64,")[1].split('"')[0]) + 4096
    assert os.path.getsize(path) < png_bytes * 4 / 3 * 1.5
