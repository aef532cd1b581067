import array
import json

import numpy as np
import pytest

import zarazi

SIZE = (120, 90)


def bars(values):
    return {"kind": "bar", "categories": ["a", "b", "c", "d"], "series": [{"name": "s", "values": values}]}


# The same data as plain lists (through JSON) and as arrays, buffers and other sequences.
@pytest.mark.parametrize("as_json, as_arrays", [
    (bars([1, 2.5, 3, 4]), bars(np.array([1, 2.5, 3, 4]))),
    (bars([1, 2, 3, 4]), bars(np.arange(1, 5, dtype=np.int16))),
    (bars([1, 2.5, 3, 4]), bars(np.array([1, 2.5, 3, 4], dtype=np.float32))),
    (bars([1, 2, 3, 4]), bars(np.arange(1, 9)[::2] - np.arange(0, 4))),  # a strided view
    (bars([1, 2.5, 3, 4]), bars(array.array("d", [1, 2.5, 3, 4]))),
    (bars([1, 2.5, 3, 4]), bars(memoryview(array.array("d", [1, 2.5, 3, 4])))),
    (bars([1, 2, 3, 4]), bars(range(1, 5))),
    ({"kind": "line", "categories": ["1", "2", "3"], "series": [{"values": [3, 1, 2]}]},
     {"kind": "line", "categories": np.array([1, 2, 3]), "series": [{"values": np.array([3, 1, 2])}]}),
    ({"kind": "scatter", "series": [{"points": [[0, 1], [2, 3.5], [4, -2]]}]},
     {"kind": "scatter", "series": [{"x": np.array([0, 2, 4]), "y": np.array([1, 3.5, -2])}]}),
    ({"kind": "scatter", "series": [{"points": [[0, 1], [2, 3.5], [4, -2]]}]},
     {"kind": "scatter", "series": [{"points": np.array([[0, 1], [2, 3.5], [4, -2]])}]}),
    ({"kind": "bubble", "series": [{"points": [[0, 1, 2], [2, 3, 1]]}]},
     {"kind": "bubble", "series": [{"x": [0, 2], "y": (1, 3), "size": np.array([2.0, 1.0])}]}),
    ({"kind": "surface", "series": [{"grid": [[0, 1, 2], [1, 2, 3], [2, 3, 5]]}]},
     {"kind": "surface", "series": [{"grid": np.array([[0, 1, 2], [1, 2, 3], [2, 3, 5]])}]}),
])
def test_arrays_draw_what_the_same_numbers_in_json_draw(as_json, as_arrays):
    assert zarazi.render(as_arrays, size=SIZE) == zarazi.render(json.dumps(as_json), size=SIZE)


def scatter(**series):
    return {"kind": "scatter", "series": [series]}


# Arrays are held to the reader's limits; the fault names the path of the number at fault.
@pytest.mark.parametrize("chart, path, words", [
    (dict(bars(np.array([1.0, -2, 3, 4])), kind="pie"), "/series/0/values/1", "must not be negative"),
    # NaN is no value (a gap) in values; a surface has no gaps.
    ({"kind": "surface", "series": [{"grid": np.array([[1.0, 2], [3, np.nan]])}]}, "/series/0/grid/1/1", "not NaN"),
    (bars(np.array([1.0, 2, 3, np.inf])), "/series/0/values/3", "infinite"),
    (bars(np.array([1.0, 2, 3, 2e15])), "/series/0/values/3", "1e15"),
    (bars(np.ones(10001)), "/series/0/values", "more than 10000"),
    (bars(np.ones(3)), "/series/0/values", "one number per category"),
    (scatter(points=np.ones((3, 3))), "/series/0/points", "rows of 2 numbers"),
    (scatter(x=np.arange(3), y=np.arange(4)), "/series/0/y", "as many numbers"),
    (scatter(x=np.arange(3)), "/series/0", '"x" and "y"'),
    (scatter(x=["a", "b"], y=[1, 2]), "/series/0/x", "numbers"),
    ({"kind": "bubble", "series": [{"x": [1, 2], "y": [1, 2], "size": np.array([1.0, 0.0])}]},
     "/series/0/size/1", "above 0"),
    ({"kind": "surface", "series": [{"grid": np.arange(4.0)}]}, "/series/0/grid", "array of rows"),
    ({"kind": "surface", "series": [{"grid": np.ones((2, 1001))}]}, "/series/0/grid/0", "more than 1000"),
    ({"kind": "surface", "series": [{"grid": np.ones((1, 3))}]}, "/series/0/grid", "at least 2 rows"),
])
def test_array_faults_are_chart_errors(chart, path, words):
    with pytest.raises(zarazi.ChartError) as e:
        zarazi.Chart(chart)
    assert e.value.path == path and words in str(e.value)
    assert e.value.line is None and e.value.key == [p for p in path.split("/") if p and not p.isdigit()][-1]
