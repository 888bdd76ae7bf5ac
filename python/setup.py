"""Builds the br2nl package: the extension compiles the library's
conversion sources (sources.txt) with the flags the library is built with,
and takes the library's version from include/br2nl.h."""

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


setup(
    name="br2nl",
    version=library_version(),
    description="Replace each <br> and <BR> by a newline, at the speed of copying",
    license="See LICENSE in the source tree",
    python_requires=">=3.9",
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
