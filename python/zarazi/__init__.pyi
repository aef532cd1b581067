"""ZARazi charts from Python: render chart descriptions to PNG, HTML image maps or numpy arrays.

The chart format is the one of zarazi-render's chart files (docs/chart-file.md); the walkthrough
is docs/python.md.
"""

import os
from dataclasses import dataclass
from collections.abc import Iterable, Mapping
from typing import Any, Literal, NamedTuple, Optional, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str

# A chart: a dict of the chart-file format, its JSON text, the path of a chart file, or a Chart.
ChartLike = Union["Chart", Mapping[str, Any], str, bytes, os.PathLike[str]]
Size = tuple[int, int]


class ChartError(ValueError):
    """A fault in a chart description, with the chart reader's message.

    line, column: where in the chart's text, or in its CSV data for a fault there (None when
    the value did not come from text: a dict, a keyword, a column of numbers);
    key: the key of the value at fault ("values"); path: its path ("/series/0/values/3");
    detail: the message without the place.
    """

    line: Optional[int]
    column: Optional[int]
    key: Optional[str]
    path: Optional[str]
    detail: Optional[str]


class BatchError(Exception):
    """Some charts of a batch failed; the others were rendered.

    results: the batch's results in order, None where a chart failed; errors: {index: the
    exception of that chart} (a ChartError for a fault in its description).
    """

    results: list[Any]
    errors: dict[int, BaseException]

    def __init__(self, results: list[Any], errors: dict[int, BaseException]) -> None: ...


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


class Kind(NamedTuple):
    """The keys a kind of chart takes: chart, the top-level keys of its description; series,
    the keys of each of its series (x, y and size are the columns that scatter and bubble
    points may come as from Python); numbers, the series key that holds its numbers."""

    chart: tuple[str, ...]
    series: tuple[str, ...]
    numbers: str


KINDS: Mapping[str, Kind]
"""The kinds of chart ("bar", "stacked-bar", "pie", ... "bubble") and the keys each takes."""


class Chart:
    """A chart, read once and rendered as often as asked.

    Chart(description) takes a dict of the chart-file format, its JSON text or the path of a
    chart file; Chart(kind="bar", categories=[...], series=[...]) takes the same keys as
    keyword arguments, and with a description they replace its keys. Numbers may be numpy
    arrays, buffers or any sequence; scatter and bubble points may come as columns "x", "y"
    (and "size").

    The chart keeps what it read when it was made (a copy of its arrays, its file's text) and
    pickles that. A fault in the description raises ChartError at once; a file that cannot be
    read raises OSError. Ctrl-C stops a render on the main thread.
    """

    def __init__(self, description: Optional[ChartLike] = None, /, **keys: Any) -> None: ...
    @property
    def kind(self) -> str:
        """The chart's kind as the reader knows it ("bar" for "stacked-bar")."""
    @property
    def title(self) -> str: ...
    @property
    def size(self) -> Size:
        """The picture's size by default: the description's, else (800, 600)."""
    @overload
    def render(self, format: Literal["png"] = "png", *, size: Optional[Size] = None,
               antialias: Optional[int] = None) -> bytes: ...
    @overload
    def render(self, format: Literal["html"], *, size: Optional[Size] = None, antialias: Optional[int] = None) -> str: ...
    @overload
    def render(self, format: Literal["rgba"], *, size: Optional[Size] = None,
               antialias: Optional[int] = None) -> npt.NDArray[np.uint8]: ...
    def save(self, path: Union[str, os.PathLike[str]], *, size: Optional[Size] = None,
             antialias: Optional[int] = None) -> Union[str, os.PathLike[str]]:
        """Writes the picture as a PNG file (.png, or no suffix), whole or not at all; returns
        the path. Another suffix (.svg, .jpg, .pdf) raises ValueError."""
    def hits(self, points: Iterable[tuple[float, float]], *, size: Optional[Size] = None,
             antialias: Optional[int] = None) -> list[Optional[Hit]]:
        """hit() for each (x, y) of points, from one rendering."""
    def hit(self, x: float, y: float, *, size: Optional[Size] = None, antialias: Optional[int] = None) -> Optional[Hit]:
        """The element under the pixel (x, y), counted from the top left of the picture; None
        over the background or outside the picture."""
    def _repr_html_(self) -> str: ...
    def _repr_mimebundle_(self, include: Optional[Iterable[str]] = None,
                          exclude: Optional[Iterable[str]] = None) -> dict[str, Any]: ...


@overload
def render(chart: ChartLike, *, size: Optional[Size] = None, antialias: Optional[int] = None,
           format: Literal["png"] = "png", **overrides: Any) -> bytes: ...
@overload
def render(chart: ChartLike, *, size: Optional[Size] = None, antialias: Optional[int] = None,
           format: Literal["html"], **overrides: Any) -> str: ...
@overload
def render(chart: ChartLike, *, size: Optional[Size] = None, antialias: Optional[int] = None,
           format: Literal["rgba"], **overrides: Any) -> npt.NDArray[np.uint8]: ...


def render_many(charts: Iterable[ChartLike], *, processes: Optional[int] = None,
                outdir: Union[None, str, os.PathLike[str]] = None, size: Optional[Size] = None,
                antialias: Optional[int] = None, errors: Literal["raise", "return"] = "raise",
                start_method: Literal["forkserver", "spawn"] = "forkserver") -> list[Any]:
    """Renders charts on worker processes; returns their PNG bytes in order, or with outdir the
    paths written there. A failed chart does not stop the others (BatchError at the end, or
    errors="return"); a chart whose worker dies fails alone; Ctrl-C ends the batch and its
    workers. A script starts a batch under `if __name__ == "__main__":`."""
