"""Dask converts exactly what one br2nl run converts, on a scheduler and
two workers started as the guide starts them on several machines, and
reached by the scheduler's address: one large file in ranges whose ends
are moved out of tags, written by this process or as parts by the
workers, and a directory of files one task each; with the br2nl package
on the workers and with the filter in its place; in either mode, on an
input made for each. Workers without the package stop a run at once.
The readers the guide warns of change the bytes of the input the guide
shows.

The tests run in the guide's virtual environment (make_environment.py),
and run the example as it is typed, through its first line."""

import glob
import inspect
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from unittest import mock

import dask
import dask.bag
from dask.bytes import read_bytes
from distributed import Client

import checksums
import html_input
from fixture import (DATA, EXAMPLES, HTML_RANGES, INPUT, PAGES, SPLIT_TAGS, SPLIT_TAGS_CONVERTED,
                     ScratchTest, expected_for, expected_for_input, expected_for_pages)

sys.path.insert(0, EXAMPLES)
import dask_convert  # noqa: E402

CONVERT = dask_convert.__file__
SCHEDULER = "dask scheduler"
WORKERS = "python3 -m dask worker tcp://host0:8786 --nworkers 8 --nthreads 1"


class Cluster:
    """A scheduler and workers started by the guide's commands, on a port
    of the scheduler's choosing and without dashboards, so that runs side
    by side do not collide; two workers in place of eight. `workers`
    turns the guide's command for the workers into the one to run."""

    def __init__(self, workers=lambda command: command, env=None):
        self.scratch = tempfile.mkdtemp(prefix="cluster-", dir=DATA)
        scheduler_file = os.path.join(self.scratch, "scheduler.json")
        self.processes = [self.start(f"{SCHEDULER} --port 0 --no-dashboard --scheduler-file {scheduler_file}")]
        while not os.path.exists(scheduler_file):
            if self.processes[0].poll() is not None:
                raise RuntimeError(f"{SCHEDULER} exited with {self.processes[0].returncode}")
            time.sleep(0.1)
        with open(scheduler_file) as f:
            self.address = json.load(f)["address"]
        command = workers(WORKERS).replace("--nworkers 8", "--nworkers 2").replace("tcp://host0:8786", self.address)
        self.processes.append(self.start(command + " --no-dashboard", env))
        with Client(self.address) as client:
            client.wait_for_workers(2, timeout=120)

    def start(self, command, env=None):
        with open(os.path.join(self.scratch, "log"), "ab") as log:
            return subprocess.Popen(shlex.split(command), stdout=log, stderr=log, env=env)

    def close(self):
        for process in self.processes:
            process.terminate()
        for process in self.processes:
            process.wait()
        shutil.rmtree(self.scratch)


class OnACluster(ScratchTest):
    @classmethod
    def setUpClass(cls):
        # This test submits the example's functions itself, as functions of
        # a module that the workers must then import; run as a program, the
        # example sends them by value.
        env = dict(os.environ, PYTHONPATH=os.pathsep.join([EXAMPLES, os.environ["PYTHONPATH"]]))
        cls.cluster = Cluster(env=env)

    @classmethod
    def tearDownClass(cls):
        cls.cluster.close()

    def convert(self, *args):
        subprocess.run([CONVERT, "--scheduler", self.cluster.address, *args], check=True)

    def test_one_file(self):
        """Ranges of 16 MiB: the 40 MiB line in the input spans several.
        Written by the workers each at its offset, or here in order."""
        for options in [[], ["--filter"], ["--here"]]:
            with self.subTest(options=options):
                out = self.scratch_path("out" + "".join(options))
                self.convert("--blocksize", "16MiB", *options, INPUT, out)
                self.assertEqual(checksums.of_file(out), expected_for_input())
        for recipe in [dask_convert.convert, dask_convert.write_at, dask_convert.convert_file,
                       dask_convert.convert_file_here, dask_convert.convert_with_filter]:
            self.assertGuideShows(inspect.getsource(recipe))
        for command in [SCHEDULER, WORKERS]:
            self.assertGuideShows(f"\n{command}  ")

    def test_one_file_in_the_html_mode(self):
        """Ranges of 1 MiB, each border inside a tag, in every way of writing."""
        for options in [[], ["--filter"], ["--here"], ["--parts"]]:
            with self.subTest(options=options):
                out = self.scratch_path("out" + "".join(options))
                self.convert("--html", "--blocksize", "1MiB", *options, HTML_RANGES, out)
                written = sorted(glob.glob(os.path.join(out, "part-*"))) if options == ["--parts"] else [out]
                self.assertEqual(checksums.of_files(written), expected_for(HTML_RANGES))
        self.assertGuideShows("examples/scaling/dask_convert.py --html pages.html pages.txt")

    def test_one_file_in_more_ranges_than_are_in_flight(self):
        """Ranges of a few bytes, many more than `ahead`, written by the
        workers at offsets this process adds up, over a longer file that was
        there before; an empty input leaves an empty file."""
        data = b"<br><BR>a<<br>>b<Br><bR<br>x<BR\n<br>" + SPLIT_TAGS
        small = self.write_scratch("small", data)
        empty = self.write_scratch("empty", b"")
        out = self.scratch_path("out")
        with Client(self.cluster.address) as client:
            for src, expected, size in [(small, data.replace(b"<br>", b"\n").replace(b"<BR>", b"\n"), 1),
                                        (small, data.replace(b"<br>", b"\n").replace(b"<BR>", b"\n"), 5),
                                        (empty, b"", 4)]:
                with self.subTest(src=os.path.basename(src), size=size):
                    self.write_scratch("out", b"an older, longer file" * 10)
                    dask_convert.convert_file(client, src, out, size, ahead=3)
                    with open(out, "rb") as f:
                        self.assertEqual(f.read(), expected)

    def test_one_file_in_parts(self):
        """The parts joined in the order of their names are the output."""
        out_dir = self.scratch_path("parts")
        self.convert("--blocksize", "16MiB", "--parts", INPUT, out_dir)
        parts = sorted(glob.glob(os.path.join(out_dir, "part-*")))
        self.assertGreater(len(parts), 2)
        self.assertEqual(checksums.of_files(parts), expected_for_input())
        self.assertGuideShows(inspect.getsource(dask_convert.convert_to_parts))
        with self.assertRaises(subprocess.CalledProcessError):
            self.convert("--parts", INPUT, out_dir)  # not over parts of an earlier run
        self.assertEqual(sorted(glob.glob(os.path.join(out_dir, "*"))), parts)

    def test_many_files(self):
        for options in [[], ["--filter"], ["--html"], ["--html", "--filter"]]:
            with self.subTest(options=options):
                out_dir = self.scratch_path("out" + "".join(options))
                self.convert(*options, PAGES, out_dir)
                self.assertEqual(checksums.of_dir(out_dir), expected_for_pages("--html" in options))


class WorkersWithoutThePackage(ScratchTest):
    """Debian's own `dask worker`, outside the environment and with neither
    the filter nor the environment on its PATH: every run stops before it
    writes anything, with one line that says why."""

    @classmethod
    def setUpClass(cls):
        env = dict(os.environ, PATH="/usr/bin:/bin")
        env.pop("VIRTUAL_ENV")
        env.pop("PYTHONPATH")
        cls.cluster = Cluster(lambda command: command.replace("python3 -m dask", "dask"), env)

    @classmethod
    def tearDownClass(cls):
        cls.cluster.close()

    def test_runs_stop_at_once(self):
        for args, lacking in [([INPUT, "out"], "cannot import br2nl"),
                              (["--here", INPUT, "out"], "cannot import br2nl"),
                              (["--parts", INPUT, "out"], "cannot import br2nl"),
                              ([PAGES, "out"], "cannot import br2nl"),
                              (["--filter", INPUT, "out"], "finds no br2nl program")]:
            with self.subTest(args=args):
                out = self.scratch_path(args[-1])
                run = subprocess.run([CONVERT, "--scheduler", self.cluster.address, *args[:-1], out],
                                     stderr=subprocess.PIPE, text=True)
                self.assertEqual(run.returncode, 1)
                [line] = run.stderr.splitlines()
                self.assertIn("2 of 2 workers cannot convert", line)
                self.assertIn(lacking, line)
                self.assertFalse(os.path.exists(out))


class Ranges(ScratchTest):
    """The ends of the ranges, wherever they cut the input's tags."""

    def test_every_range_size_on_cut_tags(self):
        data = b"<br><BR>a<<br>>b<Br><bR<br>x<BR\n<br>" + SPLIT_TAGS
        expected = data.replace(b"<br>", b"\n").replace(b"<BR>", b"\n")
        small = self.write_scratch("small", data)
        for size in range(1, len(data) + 2):
            for convert in [dask_convert.convert, dask_convert.convert_with_filter]:
                with self.subTest(size=size, convert=convert.__name__):
                    converted = [dask_convert.convert_range(small, start, end, convert)
                                 for start, end in dask_convert.ranges_of(small, size)]
                    self.assertEqual(b"".join(converted), expected)
        self.assertGuideShows(inspect.getsource(dask_convert.read_range))

    def converted_ranges(self, src, size, convert=dask_convert.convert):
        return b"".join(dask_convert.convert_range(src, start, end, convert, html=True)
                        for start, end in dask_convert.ranges_of(src, size))

    def test_html_mode_at_every_range_size(self):
        """Tags of 200 to 257 bytes, holding newlines and quoted '>', across
        the borders of ranges of 600 bytes; ranges of every size over them,
        and a few through the filter."""
        data = html_input.html_input(3000, 600, 0)
        small = self.write_scratch("small", data)
        whole = dask_convert.convert(data, html=True)
        sizes = [(size, dask_convert.convert) for size in range(1, len(data) + 2)]
        sizes += [(size, dask_convert.convert_with_filter) for size in [255, 256, 257, 600, len(data)]]
        for size, convert in sizes:
            with self.subTest(size=size, convert=convert.__name__):
                self.assertEqual(self.converted_ranges(small, size, convert), whole)
        for recipe in [dask_convert.html_cut, dask_convert.read_html_range]:
            self.assertGuideShows(inspect.getsource(recipe))

    def test_html_cuts_that_look_back_less_cut_tags(self):
        """With the tags of 200 and 256 bytes across the borders, looking 254
        or 198 bytes back cuts inside them; the default mode's cuts do too."""
        data = html_input.html_input(3000, 600, 0)
        small = self.write_scratch("small", data)
        whole = dask_convert.convert(data, html=True)
        for reach in [254, 198]:
            with self.subTest(reach=reach), mock.patch.object(dask_convert, "HTML_TAG_MAX", reach):
                self.assertNotEqual(self.converted_ranges(small, 600), whole)
        default_cuts = b"".join(dask_convert.convert(dask_convert.read_range(small, start, end), html=True)
                                for start, end in dask_convert.ranges_of(small, 600))
        self.assertNotEqual(default_cuts, whole)


class WithoutScheduler(ScratchTest):
    def test_starts_a_cluster_of_its_own(self):
        out_dir = self.scratch_path("out")
        subprocess.run([CONVERT, PAGES, out_dir], check=True)
        self.assertEqual(checksums.of_dir(out_dir), expected_for_pages())


class Readers(ScratchTest):
    """The readers the guide warns of, on its inputs. They go wrong in the
    reading, wherever the tasks run: these run here, one after another."""

    def test_blocks_split_anywhere_cut_tags(self):
        small = self.write_scratch("small", SPLIT_TAGS)
        for delimiter, expected in [(b"\n", SPLIT_TAGS_CONVERTED), (None, SPLIT_TAGS)]:
            with self.subTest(delimiter=delimiter):
                _, [blocks] = read_bytes(small, delimiter=delimiter, blocksize=3)
                converted = dask.compute(*map(dask.delayed(dask_convert.convert), blocks),
                                         scheduler="sync")
                self.assertEqual(b"".join(converted), expected)
        self.assertGuideShows('`read_bytes("small", blocksize=3)` on `a<br>b<BR>c\\n`')

    def test_text_reader_changes_bytes(self):
        crlf = self.write_scratch("crlf", b"one<br>two\r\nthree<BR>\r\n")
        self.assertEqual(dask.bag.read_text(crlf).compute(scheduler="sync"),
                         ["one<br>two\n", "three<BR>\n"])
        latin1 = self.write_scratch("latin1", b"caf\xe9<br>\n")
        with self.assertRaises(UnicodeDecodeError):
            dask.bag.read_text(latin1).compute(scheduler="sync")
        self.assertEqual(dask.bag.read_text(latin1, errors="replace").compute(scheduler="sync"),
                         ["caf\ufffd<br>\n"])
        self.assertGuideShows("`dask.bag.read_text` decodes each line as UTF-8")


if __name__ == "__main__":
    unittest.main()
