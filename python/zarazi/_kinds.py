"""The kinds of chart and the keys each takes, as docs/chart-file.md lists them."""

import types
from typing import NamedTuple


class Kind(NamedTuple):
    """The keys a kind of chart takes: chart, the top-level keys of its description; series,
    the keys of each of its series (x, y and size are the columns that scatter and bubble
    points may come as from Python); numbers, the series key that holds its numbers."""

    chart: tuple
    series: tuple
    numbers: str


_CHART = ("kind", "title", "axes", "legend", "labels", "format", "scale", "categories", "series", "background",
          "camera", "size", "antialias", "font", "textColor")
_SERIES = ("name", "color", "fill", "format", "labels")


def _kind(numbers, chart=(), series=()):
    return Kind(_CHART + tuple(chart), _SERIES + (numbers,) + tuple(series), numbers)


_BARS = _kind("values", ("shape", "layout", "data"))
_SLICES = _kind("values", ("data",), ("colors",))

KINDS = types.MappingProxyType({
    "bar": _BARS,
    "stacked-bar": _BARS,
    "pie": _SLICES,
    "smooth-pie": _SLICES,
    "doughnut": _SLICES,
    "funnel": _SLICES,
    "pyramid": _SLICES,
    "line": _kind("values", ("data",), ("marker",)),
    "surface": _kind("grid"),
    "scatter": _kind("points", (), ("marker", "x", "y")),
    "bubble": _kind("points", (), ("marker", "x", "y", "size")),
})
