"""Charts: descriptions in, pictures, hit tests and image-map pages out."""

import json
import os
import uuid
from collections.abc import Mapping
from dataclasses import dataclass
from typing import Optional

import numpy as np

from . import _zarazi
from ._zarazi import ChartError

# The keys of a series whose numbers may come as arrays (the reader checks their shape).
_ARRAY_KEYS = ("values", "points", "grid")
# Scatter and bubble points given as columns.
_COLUMN_KEYS = ("x", "y", "size")


@dataclass(frozen=True)
class Hit:
    """The chart element under a pixel.

    series: the series' name; series_index: its place in the chart's series; index: the
    element's number (the category's, the point's, or for a surface the cell's, row by row);
    category: the category's name (None for scatter and bubble points); value: the value it
    shows (a point's y); tooltip: the text the image map gives it.
    """

    series: str
    series_index: int
    index: int
    category: Optional[str]
    value: float
    tooltip: str


def _error(message, path):
    key = next((part for part in reversed(path.split("/")) if part and not part.isdigit()), None)
    error = ChartError(f"{message} (at {path})")
    error.key, error.path, error.detail = key, path, message
    return error


def _as_array(value, columns_only=False):
    """The numbers as a float64 array of one or two dimensions (one for a column); None leaves
    them to the chart reader, whose message then names the fault."""
    if isinstance(value, (str, bytes, Mapping)) or value is None:
        return None
    if isinstance(value, (list, tuple)) and any(isinstance(v, bool) for v in value):
        return None
    try:
        array = np.asarray(value)
    except (TypeError, ValueError):
        return None
    if array.dtype.kind not in "iuf" or array.ndim not in (1, 2) or (columns_only and array.ndim != 1):
        return None
    return np.ascontiguousarray(array, dtype=np.float64)


def _json_default(value):
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, np.generic):
        return value.item()
    try:
        return list(value)
    except TypeError:
        return repr(value)


def _series(index, series, arrays):
    """A series with its arrays taken out (null in their place) into arrays by path."""
    if not isinstance(series, Mapping):
        return series
    at = f"/series/{index}"
    out = dict(series)
    if any(k in out for k in _COLUMN_KEYS):
        if "points" in out:
            raise _error('give "points" or the columns "x" and "y", not both', at + "/points")
        columns = []
        for key in _COLUMN_KEYS:
            if key not in out:
                continue
            column = _as_array(out.pop(key), columns_only=True)
            if column is None:
                raise _error(f'"{key}" must be a list or array of numbers', f"{at}/{key}")
            columns.append((key, column))
        names = [k for k, _ in columns]
        if names[:2] != ["x", "y"]:
            raise _error('points as columns need "x" and "y"', at)
        for key, column in columns[1:]:
            if len(column) != len(columns[0][1]):
                raise _error(f'"{key}" must have as many numbers as "x" ({len(columns[0][1])}), not {len(column)}',
                             f"{at}/{key}")
        out["points"] = np.column_stack([c for _, c in columns])
    for key in _ARRAY_KEYS:
        if key in out:
            array = _as_array(out[key])
            if array is not None:
                arrays[f"{at}/{key}"] = array
                out[key] = None
    return out


def _categories(categories):
    """Categories given as numbers (an array of x values) are named by their text."""
    if isinstance(categories, (str, bytes, Mapping)):
        return categories
    try:
        items = list(categories)
    except TypeError:
        return categories
    return [c if isinstance(c, str) else (format(c.item() if isinstance(c, np.generic) else c, "g")
                                          if isinstance(c, (int, float, np.number)) and not isinstance(c, bool) else c)
            for c in items]


def _from_dict(description):
    """The JSON text of a description given as a dict, and the arrays that stand for its nulls."""
    arrays = {}
    chart = dict(description)
    if "size" in chart and isinstance(chart["size"], (tuple, list)) and len(chart["size"]) == 2:
        chart["size"] = {"width": chart["size"][0], "height": chart["size"][1]}
    if "categories" in chart:
        chart["categories"] = _categories(chart["categories"])
    if "series" in chart and not isinstance(chart["series"], (str, bytes, Mapping)):
        try:
            chart["series"] = [_series(i, s, arrays) for i, s in enumerate(chart["series"])]
        except TypeError:
            pass
    return json.dumps(chart, default=_json_default, allow_nan=True), arrays


def _read(chart, overrides):
    """The reader's Spec of a chart given as a dict, JSON text or a path, with overrides, and
    what to keep to make it again in another process."""
    if isinstance(chart, Chart):
        if not overrides:
            return chart._spec, chart._origin
        chart = chart._origin[1] if chart._origin[0] == "path" else chart._origin
    if isinstance(chart, tuple) and len(chart) == 3 and chart[0] in ("dict", "text", "path"):
        kind, payload, base = chart
    elif isinstance(chart, Mapping):
        kind, payload, base = "dict", dict(chart), os.getcwd()
    elif isinstance(chart, (bytes, bytearray)) or (isinstance(chart, str) and chart.lstrip().startswith("{")):
        text = chart.decode("utf-8", "surrogateescape") if isinstance(chart, (bytes, bytearray)) else chart
        kind, payload, base = "text", text, os.getcwd()
    elif isinstance(chart, (str, os.PathLike)):
        path = os.path.abspath(os.fspath(chart))
        if overrides:
            try:
                with open(path, encoding="utf-8") as f:
                    payload = json.load(f)
            except (OSError, ValueError):
                _zarazi.load(path)  # the reader names the fault
                raise
            kind, base = "dict", os.path.dirname(path)
        else:
            return _zarazi.load(path), ("path", path, None)
    else:
        raise TypeError(f"a chart is a dict, JSON text, a path or a Chart, not {type(chart).__name__}")
    if overrides:
        if kind == "text":
            try:
                payload = json.loads(payload)
            except ValueError:
                _zarazi.parse(payload, "<chart>", base, {})  # the reader names the fault
                raise
            kind = "dict"
        payload = {**payload, **overrides}
    if kind == "dict":
        text, arrays = _from_dict(payload)
        return _zarazi.parse(text, "<chart>", base, arrays), (kind, payload, base)
    return _zarazi.parse(payload, "<chart>", base, {}), (kind, payload, base)


def _parse_from_dict(spec_call):
    try:
        return spec_call()
    except ChartError as e:
        # A dict has no text to point into: the fault is named by its path.
        if e.path is not None and e.line is not None:
            e.line = e.column = None
            e.args = (f"{e.detail} (at {e.path or '/'})",)
        raise


def _settings(size, antialias):
    if size is None:
        width = height = None
    else:
        try:
            width, height = size
        except (TypeError, ValueError):
            raise TypeError(f"size is (width, height), not {size!r}") from None
        for side in (width, height):
            if isinstance(side, bool) or not isinstance(side, (int, np.integer)):
                raise TypeError(f"size is (width, height) in whole pixels, not {size!r}")
        width, height = int(width), int(height)
    if antialias is not None and (isinstance(antialias, bool) or not isinstance(antialias, (int, np.integer))):
        raise TypeError(f"antialias is a whole number of passes, 1 to 16, not {antialias!r}")
    return width, height, None if antialias is None else int(antialias)


class Chart:
    """A chart, read once and rendered as often as asked.

    Chart(description) takes a dict of the chart-file format (docs/chart-file.md), its JSON
    text or the path of a chart file; Chart(kind="bar", categories=[...], series=[...]) takes
    the same keys as keyword arguments, and with a description they replace its keys.
    Numbers of "values", "points" and "grid" may be numpy arrays, buffers or any sequence;
    scatter and bubble points may come as columns "x", "y" (and "size"). They reach the
    reader without being written out as JSON, and are held to the same limits.

    A fault in the description raises ChartError (a ValueError) at once.

    Threads: every call renders on the calling thread with a device of its own, without the
    GIL, and calls from several threads at once are safe. Mesa 22.3's llvmpipe, which every
    drawing context of a process shares, now and then crashes when several contexts draw at
    the same moment (measured: 16 Python threads drawing freely crashed the process in 1 of
    20 runs of 480 charts each), so the module lets one thread of the process draw at a time;
    the PNG encoding and the image map's tracing run on all threads at once. Threads thus
    render safely but no faster than one; to render on many cores, use render_many (worker
    processes) or zarazi.dask.render.
    """

    def __init__(self, description=None, /, **keys):
        if description is None and not keys:
            raise TypeError("Chart() needs a description or keys (kind=..., series=...)")
        if description is None:
            description, keys = keys, {}
        is_dict = isinstance(description, Mapping) or bool(keys)
        if is_dict:
            self._spec, self._origin = _parse_from_dict(lambda: _read(description, keys))
        else:
            self._spec, self._origin = _read(description, keys)

    def __reduce__(self):
        return (_chart_from_origin, (self._origin,))

    @property
    def kind(self):
        """The chart's kind as the reader knows it ("bar" for "stacked-bar")."""
        return self._spec.kind

    @property
    def title(self):
        return self._spec.title

    @property
    def size(self):
        """The picture's size by default: the description's, else (800, 600)."""
        return (self._spec.width, self._spec.height) if self._spec.width else _zarazi.default_size

    def render(self, format="png", *, size=None, antialias=None):
        """The picture: PNG bytes ("png"), the HTML page of the picture with its image map,
        the picture inline ("html", a str), or an (H, W, 4) uint8 array ("rgba")."""
        width, height, passes = _settings(size, antialias)
        return _zarazi.render(self._spec, width, height, passes, format, self._spec.title or "chart", "chart")

    def save(self, path, *, size=None, antialias=None):
        """Writes the picture as a PNG file, whole or not at all (no partial file is left when
        rendering or writing fails); returns the path."""
        width, height, passes = _settings(size, antialias)
        _zarazi.save(self._spec, os.fspath(path), width, height, passes)
        return path

    def hits(self, points, *, size=None, antialias=None):
        """hit() for each (x, y) of points, from one rendering."""
        width, height, passes = _settings(size, antialias)
        found = _zarazi.hits(self._spec, width, height, passes, [(int(x), int(y)) for x, y in points])
        return [None if h is None else Hit(series=h[1], series_index=h[0], index=h[2], category=h[3], value=h[4],
                                           tooltip=h[5]) for h in found]

    def hit(self, x, y, *, size=None, antialias=None):
        """The element under the pixel (x, y), counted from the top left of the picture, as a
        Hit; None over the background or outside the picture."""
        return self.hits([(x, y)], size=size, antialias=antialias)[0]

    def _repr_png_(self):
        return self.render("png")

    def _repr_html_(self):
        # A notebook shows many pages in one document: each map has a name of its own.
        width, height, passes = _settings(None, None)
        return _zarazi.render(self._spec, width, height, passes, "html", self._spec.title or "chart",
                              "zarazi-" + uuid.uuid4().hex)

    def __repr__(self):
        width, height = self.size
        return f"<zarazi.Chart {self.kind} {width}x{height}{' ' + repr(self.title) if self.title else ''}>"


def _chart_from_origin(origin):
    chart = Chart.__new__(Chart)
    chart._spec, chart._origin = _read(origin[1] if origin[0] == "path" else origin, {})
    return chart


def render(chart, *, size=None, antialias=None, format="png", **overrides):
    """Renders a chart: a dict of the chart-file format, its JSON text, a path or a Chart.

    size=(width, height) and antialias (passes, 1 to 16) win over the chart's own; keyword
    overrides replace top-level keys of the description (title="...", camera={...}).
    format: "png" (bytes), "html" (the image-map page with the picture inline, a str) or
    "rgba" (an (H, W, 4) uint8 numpy array). Faults in the chart raise ChartError. Safe from
    several threads at once (see Chart).
    """
    if not isinstance(chart, Chart) or overrides:
        chart = Chart(chart, **overrides)
    return chart.render(format, size=size, antialias=antialias)
