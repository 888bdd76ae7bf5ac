"""The build backend pip runs for this package (pyproject.toml): it
compiles the package with setuptools, as setup.py describes it, and packs
the wheel itself.

setuptools before 70.1 makes wheels only with the `wheel` package, which a
fresh virtual environment lacks and which cannot be fetched offline; a
wheel is a zip file with three small files of metadata, so this writes it.
The build happens in a temporary directory: nothing is left in the source
tree. What the build needs and lacks stops it with one line that says what
to install.
"""

import base64
import hashlib
import os
import sys
import sysconfig
import tempfile
import zipfile


class UnsupportedOperation(Exception):
    """What pip is told of a build this backend does not make."""


def _need(what, debian_package, found):
    if not found:
        raise SystemExit(f"br2nl: building the package needs {what}, which {sys.executable} lacks "
                         f"(Debian: apt-get install {debian_package}; elsewhere: pip install {what})")


def _package():
    """setup.py's description of the package, once what it needs is here."""
    try:
        import setuptools  # noqa: F401
    except ImportError:
        setuptools = None
    _need("setuptools", "python3-setuptools", setuptools)
    import setup
    return setup


def _check_headers():
    header = os.path.join(sysconfig.get_paths()["include"], "Python.h")
    _need("Python's headers (Python.h)", "python3-dev", os.path.exists(header))


def _tag():
    """The wheel's tag: this interpreter, its ABI and its platform, which a
    compiled module is bound to."""
    if sys.implementation.name != "cpython":
        raise SystemExit(f"br2nl: the module is written for CPython, and {sys.executable} is "
                         f"{sys.implementation.name}")
    version = "cp%d%d" % sys.version_info[:2]
    abi = "cp" + sysconfig.get_config_var("SOABI").split("-")[1]  # cpython-311-x86_64-linux-gnu
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{version}-{abi}-{platform}"


def _dist_info(package):
    """The name of the .dist-info directory, and its files but RECORD."""
    args = package.PACKAGE
    metadata = (f"Metadata-Version: 2.1\nName: {args['name']}\nVersion: {args['version']}\n"
                f"Summary: {args['description']}\nLicense: {args['license']}\n"
                f"Requires-Python: {args['python_requires']}\n")
    wheel = f"Wheel-Version: 1.0\nGenerator: br2nl build_backend\nRoot-Is-Purelib: false\nTag: {_tag()}\n"
    return f"{args['name']}-{args['version']}.dist-info", {"METADATA": metadata, "WHEEL": wheel}


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    name, files = _dist_info(_package())
    os.makedirs(os.path.join(metadata_directory, name))
    for file, text in files.items():
        with open(os.path.join(metadata_directory, name, file), "w") as f:
            f.write(text)
    return name


def _record_line(arcname, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{arcname},sha256={digest},{len(data)}\n"


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    package = _package()
    _check_headers()
    dist_info, files = _dist_info(package)
    wheel_name = f"{package.PACKAGE['name']}-{package.PACKAGE['version']}-{_tag()}.whl"
    with tempfile.TemporaryDirectory(prefix="br2nl-build-") as build:
        # One level down, since the library's sources are ../*/*.cpp from
        # here and their objects land as far up from build_temp.
        build_lib = os.path.join(build, "lib")
        package.build(build_lib, os.path.join(build, "temp", "objects"))
        record = ""
        with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w", zipfile.ZIP_DEFLATED) as wheel:
            for directory, _, names in sorted(os.walk(build_lib)):
                for name in sorted(names):
                    path = os.path.join(directory, name)
                    arcname = os.path.relpath(path, build_lib).replace(os.sep, "/")
                    with open(path, "rb") as f:
                        record += _record_line(arcname, f.read())
                    wheel.write(path, arcname)
            for file, text in files.items():
                arcname = f"{dist_info}/{file}"
                record += _record_line(arcname, text.encode())
                wheel.writestr(arcname, text)
            wheel.writestr(f"{dist_info}/RECORD", record + f"{dist_info}/RECORD,,\n")
    return wheel_name


def build_sdist(sdist_directory, config_settings=None):
    raise UnsupportedOperation("br2nl: the package compiles the library's sources from the whole "
                               "source tree; pack that instead (cmake --build build --target package_source)")
