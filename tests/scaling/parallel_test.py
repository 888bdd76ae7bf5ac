"""GNU parallel converts exactly what one br2nl run converts: one large
file in blocks split behind newlines, on this machine and on two (stand-in)
hosts, from a pipe, and a directory of files one job each; and splitting
anywhere goes wrong on the input the guide shows."""

import csv
import os
import shlex
import shutil
import subprocess
import unittest

import checksums
from fixture import (EXAMPLES, INPUT, PAGES, SPLIT_TAGS, SPLIT_TAGS_CONVERTED, ScratchTest,
                     expected_for_input, expected_for_pages)

CONVERT = os.path.join(EXAMPLES, "parallel_convert.sh")
FAKE_SSH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_ssh.sh")
PIPE_RECIPE = "parallel --pipe --block 64M -k br2nl"
SEND_FILES_RECIPE = "parallel -S 8/host1,8/host2 --trc {}.txt 'br2nl < {} > {}.txt' ::: pages/*"
# Files enough for each host to get a few: the empty one and the odd
# names first, then page000.html and on.
SENT_PAGES = sorted(os.listdir(PAGES), key=lambda name: (name.startswith("page"), name))[:10]


class ParallelTest(ScratchTest):
    def setUp(self):
        super().setUp()
        # parallel keeps its state in PARALLEL_HOME; the hosts' homes are
        # directories here.
        self.env = dict(os.environ, PARALLEL_HOME=self.scratch_path("parallel-home"),
                        FAKE_SSH_HOSTS=self.scratch_path("hosts"))
        os.makedirs(self.env["PARALLEL_HOME"])
        self.joblog = self.scratch_path("joblog")

    def run_shell(self, command, cwd=None):
        subprocess.run(command, shell=True, check=True, env=self.env, cwd=cwd)

    def on_two_hosts(self):
        """Options that spread the jobs over hosts h1 and h2, one job at a time each."""
        return ["--ssh", FAKE_SSH, "-S", "1/h1,1/h2", "--joblog", self.joblog]

    def assertBothHostsRan(self):
        with open(self.joblog) as f:
            hosts = {row["Host"] for row in csv.DictReader(f, delimiter="\t")}
        self.assertEqual(hosts, {"h1", "h2"})

    def assertPagesConverted(self, out_dir, names):
        expected = expected_for_pages()
        self.assertEqual(checksums.of_dir(out_dir), {name: expected[name] for name in names})


class OneFile(ParallelTest):
    """Blocks of 16 MiB: the 40 MiB line in the input spans several."""

    def convert(self, *options):
        out = self.scratch_path("out")
        subprocess.run([CONVERT, INPUT, out, "--block", "16M", *options], check=True, env=self.env)
        self.assertEqual(checksums.of_file(out), expected_for_input())

    def test_on_every_core(self):
        self.convert()

    def test_on_two_hosts(self):
        self.convert(*self.on_two_hosts())
        self.assertBothHostsRan()

    def test_from_a_pipe(self):
        out = self.scratch_path("out")
        self.run_shell(f"{PIPE_RECIPE} < {shlex.quote(INPUT)} > {shlex.quote(out)}")
        self.assertEqual(checksums.of_file(out), expected_for_input())
        self.assertGuideShows(PIPE_RECIPE)

    def test_blocks_split_anywhere_cut_tags(self):
        """What the guide shows: the same blocks, with and without a newline at their end."""
        small = self.write_scratch("small", SPLIT_TAGS)
        for recend, expected in [([], SPLIT_TAGS_CONVERTED), (["--recend", ""], SPLIT_TAGS)]:
            with self.subTest(recend=recend):
                out = subprocess.run(["parallel", "--pipepart", "-a", small, "--block", "3", *recend,
                                      "-k", "br2nl"],
                                     stdout=subprocess.PIPE, check=True, env=self.env).stdout
                self.assertEqual(out, expected)
        self.assertGuideShows("--block 3 --recend '' -k br2nl")


class ManyFiles(ParallelTest):
    def test_on_every_core(self):
        out_dir = self.scratch_path("out")
        subprocess.run([CONVERT, PAGES, out_dir], check=True, env=self.env)
        self.assertPagesConverted(out_dir, os.listdir(PAGES))

    def copy_of_sent_pages(self):
        pages = self.scratch_path("pages")
        os.makedirs(pages)
        for name in SENT_PAGES:
            shutil.copy(os.path.join(PAGES, name), pages)
        return pages

    def test_on_two_hosts_that_share_the_files(self):
        pages = self.copy_of_sent_pages()
        out_dir = self.scratch_path("out")
        subprocess.run([CONVERT, pages, out_dir, *self.on_two_hosts()], check=True, env=self.env)
        self.assertPagesConverted(out_dir, SENT_PAGES)
        self.assertBothHostsRan()

    def test_sent_to_two_hosts(self):
        """Each file goes to a host and its output comes back beside it;
        the hosts keep nothing. Unless RSYNC_OLD_ARGS is set, rsync quotes
        the names of returned files a second time: a name with a space or
        a quote does not come back, and parallel exits 0 all the same."""
        plain = [name for name in SENT_PAGES if not set(name) & set(" '")]
        self.assertLess(len(plain), len(SENT_PAGES))
        for old_args, returned in [("1", SENT_PAGES), (None, plain)]:
            with self.subTest(RSYNC_OLD_ARGS=old_args):
                self.env.pop("RSYNC_OLD_ARGS", None)
                if old_args:
                    self.env["RSYNC_OLD_ARGS"] = old_args
                pages = self.copy_of_sent_pages()
                recipe = SEND_FILES_RECIPE.replace("-S 8/host1,8/host2", shlex.join(self.on_two_hosts()))
                self.run_shell(recipe, cwd=self.scratch)
                outputs = {name[:-len(".txt")]: checksums.of_file(os.path.join(pages, name))
                           for name in os.listdir(pages) if name.endswith(".txt")}
                expected = expected_for_pages()
                self.assertEqual(outputs, {name: expected[name] for name in returned})
                self.assertBothHostsRan()
                left = [files for _, _, files in os.walk(self.env["FAKE_SSH_HOSTS"]) if files]
                self.assertEqual(left, [])
                shutil.rmtree(pages)
        self.assertGuideShows("RSYNC_OLD_ARGS=1 " + SEND_FILES_RECIPE)


if __name__ == "__main__":
    unittest.main()
