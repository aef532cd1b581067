import json
import re

import numpy as np
import pytest

import zarazi

TEXT = """{
  "kind": "pie",
  "series": [
    {"name": "a", "values": [1, -2]}
  ]
}"""


# Charts from text: the reader's message, with the line, the column and the key.
@pytest.mark.parametrize("text, line, column, key, words", [
    (TEXT, 4, 33, "values", '"values"[1] must not be negative'),
    (TEXT.replace('"name"', '"nmae"'), 4, 6, "nmae", 'unknown key "nmae"'),
    (TEXT.replace('"pie"', '"pei"'), 2, 11, "kind", '"kind" must be one of'),
    ('{"kind": "bar",\n "series": [}', 2, 13, None, "not JSON"),
])
def test_text_faults_carry_line_column_and_key(tmp_path, text, line, column, key, words):
    path = tmp_path / "sales.json"
    path.write_text(text)
    # Keys given as keywords leave the rest of the text, and where its faults stand, as it is.
    for chart, name, keys in ((str(path), str(path), {}), (text, "<chart>", {}),
                              (str(path), str(path), {"title": "Replaced", "legend": False}),
                              (text, "<chart>", {"title": "Replaced", "antialias": 2})):
        with pytest.raises(zarazi.ChartError) as e:
            zarazi.render(chart, **keys)
        assert isinstance(e.value, ValueError)
        assert (e.value.line, e.value.column, e.value.key) == (line, column, key)
        assert str(e.value).startswith(f"{name}:{line}:{column}: ") and words in str(e.value)


def test_dict_faults_name_the_path_not_a_place_in_text():
    with pytest.raises(zarazi.ChartError) as e:
        zarazi.Chart(kind="pie", series=[{"name": "a", "values": [1, -2]}])
    assert (e.value.line, e.value.column, e.value.key, e.value.path) == (None, None, "values", "/series/0/values/1")
    assert str(e.value) == '"values"[1] must not be negative (at /series/0/values/1)'
    with pytest.raises(zarazi.ChartError, match='missing key "kind"'):
        zarazi.Chart(series=[{"values": [1]}])


def test_file_faults_name_the_file(tmp_path):
    (tmp_path / "folder").mkdir()
    for overrides in ({}, {"title": "with a key replaced"}):
        with pytest.raises(FileNotFoundError, match="missing.json"):
            zarazi.Chart(str(tmp_path / "missing.json"), **overrides)
        with pytest.raises(IsADirectoryError):
            zarazi.Chart(tmp_path / "folder", **overrides)
        with pytest.raises(zarazi.ChartError, match="not JSON"):
            zarazi.Chart('{"kind": "bar",', **overrides)
    with pytest.raises(ValueError, match="not an empty string"):
        zarazi.Chart("")
    (tmp_path / "c.json").write_text('{"kind": "bar", "data": "sales.csv"}')
    (tmp_path / "sales.csv").write_text("month,North\nJan,n/a\n")
    with pytest.raises(zarazi.ChartError, match=r"sales\.csv:2:5: \"North\" must be a number") as e:
        zarazi.Chart(str(tmp_path / "c.json"))
    assert (e.value.line, e.value.column, e.value.key, e.value.path) == (2, 5, "North", None)


def test_a_fault_in_a_keyword_names_the_keyword_not_a_place_in_the_file(tmp_path):
    path = tmp_path / "sales.json"
    path.write_text(TEXT.replace("-2", "2"))
    with pytest.raises(zarazi.ChartError) as e:
        zarazi.render(path, title=5)
    assert (e.value.line, e.value.path, str(e.value)) == (None, "/title", '"title" must be a string (at /title)')
    with pytest.raises(zarazi.ChartError, match='unknown key "titel"') as e:
        zarazi.render(path, titel="x")
    assert e.value.line is None and e.value.path == "/titel"


# Faults named as the user wrote the value: the column and index of points given as columns,
# the row of a grid, an empty array as empty rather than missing.
@pytest.mark.parametrize("chart, path, message", [
    ({"kind": "scatter", "series": [{"x": [1, 2, float("nan")], "y": [1, 2, 3]}]}, "/series/0/x/2",
     '"x"[2] must be a number, not NaN'),
    ({"kind": "bubble", "series": [{"x": [1, 2], "y": [1, np.inf], "size": [1, 1]}]}, "/series/0/y/1",
     '"y"[1] must be a number, not infinite'),
    ({"kind": "scatter", "series": [{"x": np.array([]), "y": np.array([])}]}, "/series/0/x",
     '"x" must hold at least one point'),
    ({"kind": "bar", "series": [{"values": np.array([])}]}, "/series/0/values", '"values" must hold at least one number'),
    ({"kind": "bar", "series": [{"values": []}]}, "/series/0/values", '"values" must hold at least one number'),
    ({"kind": "surface", "series": [{"grid": [[1, 2], [1, "a"]]}]}, "/series/0/grid/1/1",
     '"grid"[1] must be an array of numbers'),
    ({"kind": "scatter", "series": [{"points": [[1, 2], [3, "a"]]}]}, "/series/0/points/1/1",
     '"points"[1] must be an array of numbers'),
])
def test_faults_name_the_value_as_given(chart, path, message):
    with pytest.raises(zarazi.ChartError) as e:
        zarazi.Chart(chart)
    assert e.value.path == path and str(e.value) == f"{message} (at {path})"
    # Numbers JSON can hold give the same words from text, at a line and column.
    if "/x" not in path and "/y" not in path:
        with pytest.raises(zarazi.ChartError) as e:
            zarazi.Chart(json.dumps(chart, default=list))
        assert e.value.line == 1 and str(e.value).endswith(message)


@pytest.mark.parametrize("call, error, words", [
    (lambda c: c.render(size=(10**18, 10**18)), ValueError, "size"),
    (lambda c: c.render(size=(-1, 10)), ValueError, "size"),
    (lambda c: c.render(antialias=2**40), ValueError, "antialias"),
    (lambda c: c.render(size="big"), TypeError, "size"),
    (lambda c: c.hit("a", 5), TypeError, "x"),
    (lambda c: c.hits([(1, 2, 3)]), TypeError, "point"),
    (lambda c: c.save("chart.svg"), ValueError, ".svg"),
    (lambda c: c.save("chart.JPG"), ValueError, ".jpg"),
    (lambda c: c.save("chart.pdf"), ValueError, ".pdf"),
    (lambda c: zarazi.Chart(42), TypeError, "int"),
])
def test_bad_arguments_raise_standard_errors_naming_them(tmp_path, monkeypatch, call, error, words):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(error, match=re.escape(words)):
        call(zarazi.Chart(kind="bar", series=[{"values": [1, 2]}], size=(80, 60)))
    assert list(tmp_path.iterdir()) == []


def test_hits_outside_the_picture_are_none():
    chart = zarazi.Chart(kind="bar", series=[{"values": [1, 2]}], size=(80, 60))
    outside = [(2**40, 5), (5, -2**40), (-1, 5), (80, 5), (5, 60), (float("nan"), 5), (float("inf"), 5), (-0.5, 5)]
    assert chart.hits(outside) == [None] * len(outside)
    grid = [(x, y) for y in range(60) for x in range(80)]
    x, y = next(p for p, h in zip(grid, chart.hits(grid)) if h)
    assert chart.hit(x + 0.7, y + 0.2) == chart.hit(x, y)
