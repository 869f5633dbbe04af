"""The package reads like a manual: every public name documented, stubs
shipped beside it, and the module's example runs."""

import doctest
from pathlib import Path

import pytest

import corvath


def test_every_public_name_has_a_docstring():
    for name in corvath.__all__:
        assert getattr(corvath, name).__doc__ or not callable(getattr(corvath, name)), name
    for cls in (corvath.Grid, corvath.Path):
        for name, member in vars(cls).items():
            if not name.startswith("_") or name in ("__init__", "__getitem__", "__setitem__"):
                assert member.__doc__, f"{cls.__name__}.{name}"


def test_stubs_are_shipped_and_name_every_public_name():
    folder = Path(corvath.__file__).parent
    assert (folder / "py.typed").is_file()
    stubs = (folder / "__init__.pyi").read_text()
    for name in corvath.__all__:
        assert name in stubs, name
    for name in vars(corvath.Grid):
        if not name.startswith("_"):
            assert f"def {name}(" in stubs, name


def test_the_module_example_runs():
    assert doctest.testmod(corvath).failed == 0


def test_the_readme_example_runs(tmp_path, monkeypatch):
    readme = Path(__file__).resolve().parents[2] / "README.md"
    if not readme.is_file():
        pytest.skip("README.md of the source tree is not beside the tests")
    pytest.importorskip("matplotlib", reason="matplotlib (python3-matplotlib) is not installed")
    import matplotlib
    matplotlib.use("Agg")
    text = readme.read_text()
    section = text[text.index("## Python"):]
    example = section[section.index("```python\n") + 10:]
    example = example[:example.index("```")]
    monkeypatch.chdir(tmp_path)
    exec(compile(example, "README.md", "exec"), {})
    assert (tmp_path / "grid.png").stat().st_size > 1000
