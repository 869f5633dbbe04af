"""Type stubs of corvath.scenarios."""

import os
from pathlib import Path
from typing import NamedTuple, Union

import numpy as np
import numpy.typing as npt

class Scenarios(NamedTuple):
    starts: npt.NDArray[np.int32]
    goals: npt.NDArray[np.int32]
    buckets: npt.NDArray[np.int32]
    optimal: npt.NDArray[np.float64]

def read_scenarios(path: Union[str, os.PathLike[str]]) -> Scenarios: ...
def scenario_maps(folder: Union[str, os.PathLike[str]]) -> list[Path]: ...
