"""Charts: descriptions in, pictures, hit tests and image-map pages out."""

import datetime
import json
import math
import numbers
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


def _is_missing(value):
    """None, NaN and pandas' NA and NaT: no value."""
    if value is None:
        return True
    if isinstance(value, float):
        return math.isnan(value)
    if isinstance(value, np.floating):
        return bool(np.isnan(value))
    if isinstance(value, np.datetime64):
        return bool(np.isnat(value))
    return type(value).__name__ in ("NAType", "NaTType")


def _as_array(value, columns_only=False):
    """A copy of the numbers as a float64 array of one or two dimensions (one for a column),
    NaN where a value is missing (None, NaN, a masked value, pandas' NA), so that the chart
    keeps them whatever happens to value later; None leaves them to the chart reader, whose
    message then names the fault."""
    if isinstance(value, (str, bytes, Mapping)) or value is None:
        return None
    if isinstance(value, (list, tuple)) and any(isinstance(v, bool) for v in value):
        return None
    try:
        if isinstance(value, np.ma.MaskedArray):
            if value.dtype.kind not in "iuf":
                return None
            array = np.ma.filled(value.astype(np.float64), np.nan)
        elif hasattr(value, "to_numpy") and hasattr(value, "dtype") and not isinstance(value, np.ndarray):
            # pandas' Series and Index, nullable types (Int64, Float64) included.
            array = value.to_numpy(dtype=np.float64, na_value=np.nan) if value.dtype.kind in "iufO" or str(value.dtype)[:1] in "IF" \
                else np.asarray(value)
        else:
            array = np.asarray(value)
    except (TypeError, ValueError):
        return None
    if array.dtype == object and array.ndim in (1, 2):
        flat = array.ravel()
        if not all(_is_missing(v) or (isinstance(v, (int, float, np.number)) and not isinstance(v, bool)) for v in flat):
            return None
        array = np.array([np.nan if _is_missing(v) else float(v) for v in flat], dtype=np.float64).reshape(array.shape)
    if array.dtype.kind not in "iuf" or array.ndim not in (1, 2) or (columns_only and array.ndim != 1):
        return None
    return np.array(array, dtype=np.float64, order="C")


def _time_text(value):
    """An ISO 8601 text of a date or time (datetime, date, numpy.datetime64, pandas' Timestamp),
    else None. A time with a zone keeps its offset, which the reader moves to UTC."""
    if isinstance(value, np.datetime64):
        return None if np.isnat(value) else str(np.datetime_as_string(value))
    if isinstance(value, datetime.datetime):
        if type(value).__name__ == "NaTType":
            return None
        return value.isoformat()
    if isinstance(value, datetime.date):
        return value.isoformat()
    return None


def _times(values):
    """The texts of a sequence of dates or times (a list, a datetime64 array, a pandas
    DatetimeIndex or Series), or None when it is not one."""
    if isinstance(values, (str, bytes, Mapping)):
        return None
    dtype = getattr(values, "dtype", None)
    if dtype is not None and getattr(dtype, "kind", "") == "M" and not hasattr(values, "tz"):
        try:
            array = np.asarray(values)
            return [None if np.isnat(v) else str(np.datetime_as_string(v)) for v in array]
        except (TypeError, ValueError):
            return None
    try:
        items = list(values)
    except TypeError:
        return None
    if not items:
        return None
    texts = [_time_text(v) for v in items]
    return texts if all(t is not None for t in texts) else None


def _json_default(value):
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, np.generic):
        return value.item()
    try:
        return list(value)
    except TypeError:
        return repr(value)


def _series(index, series, source):
    """A series with its arrays taken out (null in their place) into source.arrays by path;
    points given as columns are remembered, so that a fault names the column."""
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
            given = out.pop(key)
            times = _times(given) if key == "x" else None
            column = times if times is not None else _as_array(given, columns_only=True)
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
        if isinstance(columns[0][1], list):
            # Dates as x: the points go into the text, each x as its ISO 8601 text.
            rest = [c for _, c in columns[1:]]
            out["points"] = [[x] + [None if np.isnan(c[i]) else float(c[i]) for c in rest] for i, x in enumerate(columns[0][1])]
        else:
            out["points"] = np.column_stack([c for _, c in columns]) if len(columns[0][1]) else np.empty((0, len(columns)))
        source.columns[index] = names
    for key in _ARRAY_KEYS:
        if key in out:
            array = _as_array(out[key])
            if array is not None:
                source.arrays[f"{at}/{key}"] = array
                out[key] = None
    return out


def _categories(categories):
    """Categories given as numbers (an array of x values) are named by their text, and dates
    and times (datetime, numpy.datetime64, pandas' Timestamp and DatetimeIndex) by their ISO
    8601 text, which the reader places by time."""
    if isinstance(categories, (str, bytes, Mapping)):
        return categories
    times = _times(categories)
    if times is not None:
        return times
    try:
        items = list(categories)
    except TypeError:
        return categories
    return [c if isinstance(c, str) else (format(c.item() if isinstance(c, np.generic) else c, "g")
                                          if isinstance(c, (int, float, np.number)) and not isinstance(c, bool) else c)
            for c in items]


def _value(key, value, source):
    """A top-level value of a description as JSON has it, its arrays taken into source."""
    if key == "size" and isinstance(value, (tuple, list)) and len(value) == 2:
        return {"width": value[0], "height": value[1]}
    if key == "categories":
        return _categories(value)
    if key == "series" and not isinstance(value, (str, bytes, Mapping)):
        try:
            items = list(value)
        except TypeError:
            return value
        return [_series(i, s, source) for i, s in enumerate(items)]
    return value


def _dumps(value):
    return json.dumps(value, default=_json_default, allow_nan=True)


class _Source:
    """What a chart was read from, all of it held: the JSON text (as bytes), the name faults
    give it, the folder its relative paths start from, the arrays that stand for nulls in the
    text, the series given as columns, the top-level keys given as keywords, and whether the
    text is the user's own (a file or a JSON string) rather than made from a dict."""

    __slots__ = ("text", "name", "base", "arrays", "columns", "keywords", "from_text")

    def __init__(self, text, name, base, from_text):
        self.text, self.name, self.base, self.from_text = text, name, base, from_text
        self.arrays, self.columns, self.keywords = {}, {}, frozenset()

    def __getstate__(self):
        return {k: getattr(self, k) for k in self.__slots__}

    def __setstate__(self, state):
        for k, v in state.items():
            setattr(self, k, v)

    def parse(self):
        try:
            return _zarazi.parse(self.text, self.name, self.base, self.arrays)
        except ChartError as e:
            raise self._as_given(e) from None

    def _as_given(self, e):
        """The reader's fault named as the user gave the value: a column's key and index for
        points given as columns, the path alone where no text of the user's holds it."""
        if e.path is None:
            return e
        parts = e.path.split("/")
        detail, path = e.detail, e.path
        if len(parts) >= 4 and parts[1] == "series" and parts[3] == "points" and parts[2].isdigit():
            names = self.columns.get(int(parts[2]))
            if names is not None and len(parts) >= 6 and parts[4].isdigit() and parts[5].isdigit() \
                    and int(parts[5]) < len(names):
                key, row = names[int(parts[5])], parts[4]
                path = f"/series/{parts[2]}/{key}/{row}"
                detail = detail.replace(f'"points"[{row}][{parts[5]}]', f'"{key}"[{row}]')
                e.key = key
            elif names is not None:
                path = f"/series/{parts[2]}/{names[0]}"
                detail = detail.replace('"points"', f'"{names[0]}"')
                e.key = names[0]
        if not self.from_text or (len(parts) > 1 and parts[1] in self.keywords) or path != e.path:
            # A dict, a keyword or a column has no place in a text to point at.
            e.line = e.column = None
            e.path, e.detail = path, detail
            e.args = (f"{detail} (at {path or '/'})",)
        return e


def _top_level(text):
    """The spans of the top-level values of a JSON object's text, {key: (start, end)}, and the
    index of its closing brace; None when the text is no JSON object (the reader names the
    fault)."""
    decoder = json.JSONDecoder()
    whitespace = " \t\n\r"

    def skip(i):
        while i < len(text) and text[i] in whitespace:
            i += 1
        return i

    try:
        i = skip(1 if text.startswith("\ufeff") else 0)
        if text[i] != "{":
            return None
        spans = {}
        i = skip(i + 1)
        if text[i] == "}":
            return spans, i
        while True:
            key, i = decoder.raw_decode(text, i)
            i = skip(i)
            if text[i] != ":":
                return None
            start = skip(i + 1)
            _, end = decoder.raw_decode(text, start)
            spans[key] = (start, end)
            i = skip(end)
            if text[i] == "}":
                return spans, i
            if text[i] != ",":
                return None
            i = skip(i + 1)
    except (ValueError, IndexError):
        return None


def _with_keys(source, keys):
    """source with top-level keys replaced or added in its text, the rest of the text where it
    was (a fault in it keeps its line and column)."""
    text = source.text.decode("utf-8", "surrogateescape")
    found = _top_level(text)
    if found is None:
        source.parse()  # the reader names what is wrong with the text
        raise ChartError(f"{source.name}: not a JSON object")
    spans, close = found
    out = _Source(None, source.name, source.base, source.from_text)
    out.arrays = {p: a for p, a in source.arrays.items() if p.split("/")[1] not in keys}
    out.columns = {} if "series" in keys else dict(source.columns)
    out.keywords = source.keywords | frozenset(keys)
    pieces = {k: _dumps(_value(k, v, out)) for k, v in keys.items()}
    # Replaced values, last first so that the earlier spans stay where they are; a replaced
    # value keeps its lines, so that the lines after it keep their numbers.
    for key, (start, end) in sorted(((k, spans[k]) for k in pieces if k in spans), key=lambda kv: -kv[1][0]):
        text = text[:start] + pieces[key] + "\n" * text.count("\n", start, end) + text[end:]
    added = [f"{_dumps(k)}: {pieces[k]}" for k in pieces if k not in spans]
    if added:
        close = _top_level(text)[1]
        text = text[:close] + ("," if spans else "") + ", ".join(added) + text[close:]
    out.text = text.encode("utf-8", "surrogateescape")
    return out


def _from_dict(description, base):
    source = _Source(None, "<chart>", base, from_text=False)
    converted = {k: _value(k, v, source) for k, v in dict(description).items()}
    source.text = _dumps(converted).encode("utf-8")
    return source


def _read_file(path):
    """The bytes of a chart file, read once."""
    with open(path, "rb") as f:
        data = f.read(_zarazi.MAX_FILE_BYTES + 1)
    if len(data) > _zarazi.MAX_FILE_BYTES:
        raise ChartError(f"{path}: larger than {_zarazi.MAX_FILE_BYTES >> 20} MiB")
    return data


def _source(chart, keys):
    """The _Source of a chart given as a dict, JSON text, a path or a Chart, with keys replaced."""
    if isinstance(chart, Chart):
        source = chart._source
    elif isinstance(chart, Mapping):
        return _from_dict({**chart, **keys}, os.getcwd())
    elif isinstance(chart, (bytes, bytearray)) or (isinstance(chart, str) and chart.lstrip().startswith("{")):
        text = bytes(chart) if isinstance(chart, (bytes, bytearray)) else chart.encode("utf-8", "surrogateescape")
        source = _Source(text, "<chart>", os.getcwd(), from_text=True)
    elif isinstance(chart, (str, os.PathLike)):
        name = os.fspath(chart)
        if isinstance(name, bytes):
            name = os.fsdecode(name)
        if not name.strip():
            raise ValueError("a chart is a dict, JSON text or the path of a chart file, not an empty string")
        path = os.path.abspath(name)
        source = _Source(_read_file(path), path, os.path.dirname(path), from_text=True)
    else:
        raise TypeError(f"a chart is a dict, JSON text, a path or a Chart, not {type(chart).__name__}")
    return _with_keys(source, keys) if keys else source


def _whole(value):
    return not isinstance(value, bool) and isinstance(value, (int, np.integer))


def _settings(size, antialias):
    if size is None:
        width = height = None
    else:
        try:
            width, height = size
        except (TypeError, ValueError):
            raise TypeError(f"size is (width, height), not {size!r}") from None
        if not (_whole(width) and _whole(height)):
            raise TypeError(f"size is (width, height) in whole pixels, not {size!r}")
        width, height = int(width), int(height)
        if not (0 < width <= _zarazi.MAX_PICTURE_SIDE and 0 < height <= _zarazi.MAX_PICTURE_SIDE):
            raise ValueError(f"size {width}x{height}: width and height must be from 1 to {_zarazi.MAX_PICTURE_SIDE}")
    if antialias is not None:
        if not _whole(antialias):
            raise TypeError(f"antialias is a whole number of passes, 1 to 16, not {antialias!r}")
        if not 1 <= antialias <= 16:
            raise ValueError(f"antialias {antialias}: the passes must be from 1 to 16")
    return width, height, None if antialias is None else int(antialias)


def _pixel(value, name):
    """A pixel coordinate as a whole number; None for one no picture holds (NaN, infinite)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} is a pixel coordinate (a number), not {value!r}")
    value = float(value) if not isinstance(value, (int, np.integer)) else int(value)
    if isinstance(value, float):
        if not math.isfinite(value):
            return None
        value = math.floor(value)
    return value


# The suffixes save writes, and the format of each.
_SAVE_FORMATS = {".png": "png", "": "png"}


class Chart:
    """A chart, read once and rendered as often as asked.

    Chart(description) takes a dict of the chart-file format (docs/chart-file.md), its JSON
    text or the path of a chart file; Chart(kind="bar", categories=[...], series=[...]) takes
    the same keys as keyword arguments, and with a description they replace its keys.
    Numbers of "values", "points" and "grid" may be numpy arrays, buffers or any sequence;
    scatter and bubble points may come as columns "x", "y" (and "size"). They reach the
    reader without being written out as JSON, and are held to the same limits.

    The chart keeps what it read when it was made: a copy of its arrays and the text of its
    file, so that changing an array or the file afterwards changes neither its pictures nor
    its pickled copies (render_many, Dask). A CSV file it names ("data") and pictures
    ("image:...") are read again where it is unpickled.

    A fault in the description raises ChartError (a ValueError) at once, named as it was
    given: the line and column in a file's or a string's text, else the path of the value
    (/series/0/x/2 for the third x of a series given as columns). A file that cannot be read
    raises OSError; a value of the wrong type TypeError.

    Threads: every call renders on the calling thread with a device of its own, without the
    GIL, and calls from several threads at once are safe. Mesa 22.3's llvmpipe, which every
    drawing context of a process shares, now and then crashes when several contexts draw at
    the same moment (measured: 16 Python threads drawing freely crashed the process in 1 of
    20 runs of 480 charts each), so the module lets one thread of the process draw at a time;
    the PNG encoding and the image map's tracing run on all threads at once. Threads thus
    render safely but no faster than one; to render on many cores, use render_many (worker
    processes) or zarazi.dask.render.

    Ctrl-C (any signal whose handler raises) stops a render on the main thread within a few
    hundredths of a second; the exception is raised from the render.
    """

    def __init__(self, description=None, /, **keys):
        if description is None and not keys:
            raise TypeError("Chart() needs a description or keys (kind=..., series=...)")
        if description is None:
            description, keys = keys, {}
        self._source = _source(description, keys)
        self._spec = self._source.parse()

    def __reduce__(self):
        return (_chart_from_source, (self._source,))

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
        """Writes the picture as a PNG file (a name ending in .png, or in no suffix), whole or
        not at all (no partial file is left when rendering or writing fails); returns the path.
        A name whose suffix says another format (.svg, .jpg, .pdf) is refused: ValueError."""
        name = os.fspath(path)
        if isinstance(name, bytes):
            name = os.fsdecode(name)
        suffix = os.path.splitext(name)[1].lower()
        if suffix not in _SAVE_FORMATS:
            raise ValueError(f"save writes PNG files (.png), not {suffix} files: {name}")
        width, height, passes = _settings(size, antialias)
        _zarazi.save(self._spec, name, width, height, passes)
        return path

    def hits(self, points, *, size=None, antialias=None):
        """hit() for each (x, y) of points, from one rendering."""
        width, height, passes = _settings(size, antialias)
        w, h = (width, height) if width is not None else self.size
        pixels = []
        for point in points:
            try:
                x, y = point
            except (TypeError, ValueError):
                raise TypeError(f"a point is (x, y), not {point!r}") from None
            pixels.append((_pixel(x, "x"), _pixel(y, "y")))
        inside = [(x, y) for x, y in pixels if x is not None and y is not None and 0 <= x < w and 0 <= y < h]
        found = iter(_zarazi.hits(self._spec, width, height, passes, inside) if inside else ())
        out = []
        for x, y in pixels:
            h_ = next(found) if x is not None and y is not None and 0 <= x < w and 0 <= y < h else None
            out.append(None if h_ is None else Hit(series=h_[1], series_index=h_[0], index=h_[2], category=h_[3],
                                                   value=h_[4], tooltip=h_[5]))
        return out

    def hit(self, x, y, *, size=None, antialias=None):
        """The element under the pixel (x, y), counted from the top left of the picture, as a
        Hit; None over the background or outside the picture."""
        return self.hits([(x, y)], size=size, antialias=antialias)[0]

    def _repr_html_(self):
        # A notebook shows many pages in one document: each map has a name of its own.
        width, height, passes = _settings(None, None)
        return _zarazi.render(self._spec, width, height, passes, "html", self._spec.title or "chart",
                              "zarazi-" + uuid.uuid4().hex)

    def _repr_mimebundle_(self, include=None, exclude=None):
        # The page holds the picture: a notebook stores it once. A front end that asks for
        # pictures only gets the PNG.
        if include is not None and "text/html" not in include and "image/png" in include:
            return {"image/png": self.render("png")}
        return {"text/html": self._repr_html_()}

    def __repr__(self):
        width, height = self.size
        return f"<zarazi.Chart {self.kind} {width}x{height}{' ' + repr(self.title) if self.title else ''}>"


def _chart_from_source(source):
    chart = Chart.__new__(Chart)
    chart._source = source
    chart._spec = source.parse()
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
