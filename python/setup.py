"""Builds corvath._corvath against the grid library of this source tree.

The grid library (libcorvath_grid and the two libraries it needs) is built
by the tree's own CMake, libraries only, into build/cmake beside this file,
then copied into the package beside the extension, which finds them there
through its rpath ($ORIGIN). Nothing is downloaded: CMake, a C++20 compiler,
pybind11 and the Python headers come from the system.

CORVATH_CMAKE_ARGS adds arguments to the CMake configure step;
CMAKE_BUILD_PARALLEL_LEVEL caps the build's jobs (else one per core).
"""

import os
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

import pybind11
from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
LIBRARIES = {  # the file copied into the package: its folder in the CMake build
    "libcorvath_grid.so.1": "grid",
    "libbrenic.so.1": "heap",
    "libdostrel.so.1": "node_table",
}


class BuildWithGridLibrary(build_ext):
    def run(self):
        if not (ROOT / "grid" / "corvath_grid.h").is_file():
            sys.exit(f"corvath: {ROOT} is not the corvath source tree (no grid/corvath_grid.h); "
                     "build the package from python/ inside it")
        cmake_dir = HERE / "build" / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(cmake_dir), "-DCMAKE_BUILD_TYPE=Release",
                     "-DCORVATH_BUILD_TESTS=OFF", "-DCORVATH_BUILD_BENCH=OFF", "-DCORVATH_BUILD_DEMO=OFF",
                     "-DCORVATH_BUILD_WEB=OFF", "-DCMAKE_BUILD_WITH_INSTALL_RPATH=ON"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"] if not (cmake_dir / "CMakeCache.txt").exists() else []
        configure += shlex.split(os.environ.get("CORVATH_CMAKE_ARGS", ""))
        subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
        # CMAKE_BUILD_PARALLEL_LEVEL, when set, caps the jobs (cmake reads it).
        jobs = [] if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") else ["-j", str(os.cpu_count() or 2)]
        subprocess.run(["cmake", "--build", str(cmake_dir), "--target", "corvath_grid"] + jobs, check=True)
        libs = [cmake_dir / folder / name for name, folder in LIBRARIES.items()]
        for ext in self.extensions:
            ext.extra_link_args = [str(lib) for lib in libs] + ["-Wl,-rpath,$ORIGIN"]
        super().run()
        # Beside the extension, wherever it was put (build/lib... or in place).
        target = Path(self.get_ext_fullpath(self.extensions[0].name)).parent
        for lib in libs:
            shutil.copy2(lib, target / lib.name)


setup(
    ext_modules=[
        Extension(
            "corvath._corvath",
            sources=["src/corvath_module.cpp"],
            include_dirs=[pybind11.get_include(), str(ROOT)],
            language="c++",
            extra_compile_args=["-std=c++20", "-g0", "-fvisibility=hidden", "-Wall", "-Wextra", "-Werror"],
        )
    ],
    cmdclass={"build_ext": BuildWithGridLibrary},
)
