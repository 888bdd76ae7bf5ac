"""SHA-256 checksums of whole files, of each file of a directory, and of
what the filter makes of a file: what the scaling tests compare."""

import hashlib
import os
import subprocess

CHUNK = 1 << 20


def of_stream(stream):
    digest = hashlib.sha256()
    while chunk := stream.read(CHUNK):
        digest.update(chunk)
    return digest.hexdigest()


def of_file(path):
    with open(path, "rb") as f:
        return of_stream(f)


def of_dir(path):
    """File name to checksum, for every file of the directory."""
    return {name: of_file(os.path.join(path, name)) for name in sorted(os.listdir(path))}


def of_conversion(br2nl, path):
    """The checksum of the filter's output over the file, in one run."""
    with open(path, "rb") as stdin:
        with subprocess.Popen([br2nl], stdin=stdin, stdout=subprocess.PIPE) as filter_run:
            digest = of_stream(filter_run.stdout)
    if filter_run.returncode:
        raise subprocess.CalledProcessError(filter_run.returncode, br2nl)
    return digest
