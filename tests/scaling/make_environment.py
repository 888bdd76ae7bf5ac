"""Makes the virtual environment that the guide's Dask recipes run in,
with the guide's own command, typed at the top of a tree whose python/ is
the source's.

    make_environment.py DIR

DIR/venv is then the environment; the tests run in it as
`. venv/bin/activate` would have them (PATH and VIRTUAL_ENV).
"""

import os
import shutil
import subprocess
import sys

from fixture import GUIDE, SOURCE

INSTALL = ("/usr/bin/python3 -m venv --system-site-packages venv && "
           "venv/bin/pip install --no-build-isolation ./python")


def main():
    [top] = sys.argv[1:]
    with open(GUIDE) as f:
        if INSTALL not in f.read():
            sys.exit(f"make_environment.py: {os.path.basename(GUIDE)} does not show: {INSTALL}")
    shutil.rmtree(top, ignore_errors=True)
    os.makedirs(top)
    os.symlink(os.path.join(SOURCE, "python"), os.path.join(top, "python"))
    subprocess.run(INSTALL, shell=True, cwd=top, check=True)


if __name__ == "__main__":
    main()
