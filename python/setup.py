"""What the br2nl package is: the extension compiles the library's
conversion sources (sources.txt) with the flags the library is built with,
and takes the library's version from include/br2nl.h.

pip builds it through build_backend.py (pyproject.toml), which needs
setuptools alone; `python3 setup.py build_ext --inplace` works too."""

import os
import re

from setuptools import Extension, setup

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.relpath(os.path.join(HERE, ".."), HERE)


def library_version():
    with open(os.path.join(HERE, "..", "include", "br2nl.h")) as f:
        header = f.read()
    parts = [re.search(rf"^#define BR2NL_VERSION_{part} (\d+)$", header, re.M).group(1)
             for part in ("MAJOR", "MINOR", "PATCH")]
    return ".".join(parts)


def library_sources():
    with open(os.path.join(HERE, "sources.txt")) as f:
        lines = (line.strip() for line in f)
        return [os.path.join(ROOT, line) for line in lines if line and not line.startswith("#")]


# The oldest Python whose C API the module uses whole: Py_NewRef and
# PyModule_AddObjectRef came in 3.10.
OLDEST_PYTHON = (3, 10)

PACKAGE = dict(
    name="br2nl",
    version=library_version(),
    description="Replace each <br> and <BR> by a newline, at the speed of copying",
    license="MIT",
    python_requires=">=" + ".".join(map(str, OLDEST_PYTHON)),
    packages=["br2nl"],
    package_data={"br2nl": ["py.typed", "*.pyi"]},
    ext_modules=[Extension(
        "br2nl._br2nl",
        sources=["src/module.cpp", *library_sources()],
        include_dirs=[os.path.join(ROOT, "include"), ROOT],
        language="c++",
        # The library's flags: no C++ runtime is needed, and nothing but
        # the module's entry point leaves it.
        extra_compile_args=["-std=c++20", "-O3", "-fno-exceptions", "-fno-rtti",
                            "-fvisibility=hidden", "-fvisibility-inlines-hidden"],
        # The conversion calls bind to the copies inside the module, not to
        # a libbr2nl.so that another module may have loaded; and the C++
        # runtime, which nothing uses, is not loaded.
        extra_link_args=["-Wl,-Bsymbolic", "-Wl,--as-needed"],
    )],
)


def build(build_lib, build_temp):
    """Compiles the package into `build_lib` (objects in `build_temp`): the
    tree a wheel holds."""
    setup(**PACKAGE, script_name="setup.py",
          script_args=["--quiet", "build", "--build-lib", build_lib, "--build-temp", build_temp])


if __name__ == "__main__":
    setup(**PACKAGE)
