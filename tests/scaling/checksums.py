"""SHA-256 checksums of whole files, of files joined, of each file of a
directory, and of what the filter makes of a file: what the scaling tests
compare."""

import hashlib
import os
import subprocess

CHUNK = 1 << 20


def digest_stream(digest, stream):
    while chunk := stream.read(CHUNK):
        digest.update(chunk)


def of_stream(stream):
    digest = hashlib.sha256()
    digest_stream(digest, stream)
    return digest.hexdigest()


def of_file(path):
    with open(path, "rb") as f:
        return of_stream(f)


def of_files(paths):
    """The checksum of the files joined in the order given, as `cat` joins them."""
    digest = hashlib.sha256()
    for path in paths:
        with open(path, "rb") as f:
            digest_stream(digest, f)
    return digest.hexdigest()


def of_dir(path):
    """File name to checksum, for every file of the directory."""
    return {name: of_file(os.path.join(path, name)) for name in sorted(os.listdir(path))}


def of_conversion(br2nl, path, *options):
    """The checksum of the filter's output over the file, in one run."""
    with open(path, "rb") as stdin:
        with subprocess.Popen([br2nl, *options], stdin=stdin, stdout=subprocess.PIPE) as filter_run:
            digest = of_stream(filter_run.stdout)
    if filter_run.returncode:
        raise subprocess.CalledProcessError(filter_run.returncode, br2nl)
    return digest
