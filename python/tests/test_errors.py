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
    for chart, name in ((str(path), str(path)), (text, "<chart>")):
        with pytest.raises(zarazi.ChartError) as e:
            zarazi.render(chart)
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
    for overrides in ({}, {"title": "with a key replaced"}):
        with pytest.raises(zarazi.ChartError, match="cannot read the chart file"):
            zarazi.Chart(str(tmp_path / "missing.json"), **overrides)
        with pytest.raises(zarazi.ChartError, match="not JSON"):
            zarazi.Chart('{"kind": "bar",', **overrides)
    (tmp_path / "c.json").write_text('{"kind": "bar", "data": "sales.csv"}')
    (tmp_path / "sales.csv").write_text("month,North\nJan,n/a\n")
    with pytest.raises(zarazi.ChartError, match=r"sales\.csv:2:5: \"North\" must be a number") as e:
        zarazi.Chart(str(tmp_path / "c.json"))
    assert (e.value.line, e.value.column, e.value.key, e.value.path) == (2, 5, "North", None)
