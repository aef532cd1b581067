"""Dates, times and missing values from Python draw what the same chart written as text draws:
dates as their ISO 8601 text (placed by time), missing values as null (gaps)."""

import datetime
import json

import numpy as np
import pandas as pd
import pytest

import zarazi

SIZE = (160, 120)
DAYS = ["2024-01-31", "2024-02-29", "2024-03-31", "2024-06-30"]


def line(categories, values):
    return {"kind": "line", "categories": categories, "series": [{"name": "s", "values": values}]}


def text(chart):
    return zarazi.render(json.dumps(chart), size=SIZE)


@pytest.mark.parametrize("categories", [
    [datetime.date.fromisoformat(d) for d in DAYS],
    [datetime.datetime.fromisoformat(d) for d in DAYS],
    np.array(DAYS, dtype="datetime64[D]"),
    np.array(DAYS, dtype="datetime64[ns]"),
    pd.to_datetime(DAYS),
    pd.Series(pd.to_datetime(DAYS)),
    [pd.Timestamp(d) for d in DAYS],
    pd.to_datetime(DAYS).tz_localize("UTC"),
])
def test_dates_are_placed_by_time(categories):
    assert zarazi.render(line(categories, [1, 2, 3, 4]), size=SIZE) == text(line(DAYS, [1, 2, 3, 4]))


def test_dated_categories_are_not_named_by_their_repr():
    # A monthly index used to be labelled "Timestamp('2024-01-01 00:00:00', freq='MS')".
    chart = zarazi.Chart(line(pd.date_range("2024-01-01", periods=4, freq="MS"), [1, 2, 3, 4]))
    assert chart.render(size=SIZE) == text(line(["2024-01-01", "2024-02-01", "2024-03-01", "2024-04-01"], [1, 2, 3, 4]))


@pytest.mark.parametrize("values", [
    [1.0, None, 3.0, 4.0],
    np.array([1.0, np.nan, 3.0, 4.0]),
    np.ma.masked_array([1.0, 99.0, 3.0, 4.0], mask=[False, True, False, False]),
    np.ma.masked_array([1, 99, 3, 4], mask=[0, 1, 0, 0]),
    pd.Series([1, None, 3, 4], dtype="Int64"),
    pd.Series([1.0, pd.NA, 3.0, 4.0], dtype="Float64"),
    pd.Series([1.0, np.nan, 3.0, 4.0]),
    [1.0, pd.NA, 3.0, 4.0],
])
def test_missing_values_are_gaps(values):
    assert zarazi.render(line(DAYS, values), size=SIZE) == text(line(DAYS, [1, None, 3, 4]))


def test_dated_x_of_a_scatter():
    xs = pd.to_datetime(["2024-01-01", "2024-01-03", "2024-01-10"])
    as_text = {"kind": "scatter", "series": [{"points": [["2024-01-01T00:00:00.000000000", 1], ["2024-01-03T00:00:00.000000000", None],
                                                         ["2024-01-10T00:00:00.000000000", 2]]}]}
    given = {"kind": "scatter", "series": [{"x": xs, "y": np.ma.masked_array([1.0, 5.0, 2.0], mask=[0, 1, 0])}]}
    assert zarazi.render(given, size=SIZE) == text(as_text)
