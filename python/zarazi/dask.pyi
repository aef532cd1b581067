"""Charts rendered on a Dask cluster (dask.distributed)."""

from collections.abc import Iterable
from typing import Any, Literal, Optional, overload

import dask.bag
from distributed import Client

from . import ChartLike, Size


@overload
def render(charts: dask.bag.Bag, client: Optional[Client] = None, *, size: Optional[Size] = None,
           antialias: Optional[int] = None, errors: Literal["raise", "return"] = "raise") -> dask.bag.Bag: ...
@overload
def render(charts: Iterable[ChartLike], client: Optional[Client] = None, *, size: Optional[Size] = None,
           antialias: Optional[int] = None, errors: Literal["raise", "return"] = "raise") -> list[Any]:
    """Renders chart descriptions on the cluster of client (default: the current client): a
    list in gives the PNG bytes in order, a Dask bag gives a bag of PNG bytes."""
