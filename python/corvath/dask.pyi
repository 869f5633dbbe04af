"""Type stubs of corvath.dask."""

import os
from typing import Any, Optional, Union

from . import Cells, Grid, Path
from .scenarios import Scenarios

class Runner:
    client: Any
    def __init__(self, client: Any) -> None: ...
    def shipped(self, grid: Grid) -> Any: ...
    def prepare(self, grid: Grid, method: str = "shortest", rule: Optional[str] = None) -> None: ...
    def forget(self, grid: Grid) -> None: ...
    def close(self) -> None: ...
    def find_paths(
        self,
        grid: Grid,
        starts: Cells,
        goals: Cells,
        method: str = "shortest",
        rule: Optional[str] = None,
        cells: bool = False,
        chunk_size: Optional[int] = None,
        threads_per_task: int = 1,
        cost_rule: str = "mean",
        centres: bool = False,
    ) -> list[Optional[Path]]: ...
    def run_scenarios(
        self,
        folder: Union[str, os.PathLike[str]],
        method: str = "shortest",
        rule: Optional[str] = None,
        cells: bool = False,
        chunk_size: Optional[int] = None,
        threads_per_task: int = 1,
        centres: bool = False,
    ) -> dict[Any, tuple[Scenarios, list[Optional[Path]]]]: ...

def find_paths(client: Any, grid: Grid, starts: Cells, goals: Cells, **options: Any) -> list[Optional[Path]]: ...
