"""GNU parallel converts exactly what one br2nl run converts: one large
file in blocks split behind newlines, on this machine and on two (stand-in)
hosts, from a pipe, and a directory of files one job each; and splitting
anywhere goes wrong on the input the guide shows. In the HTML mode the
blocks end only behind the newlines that the example's record end takes,
and a block that ends behind any newline goes wrong."""

import csv
import os
import re
import shlex
import shutil
import subprocess
import unittest

import checksums
import html_input
from fixture import (EXAMPLES, HTML_PARALLEL, INPUT, PAGES, SPLIT_TAGS, SPLIT_TAGS_CONVERTED,
                     ScratchTest, expected_for, expected_for_input, expected_for_pages)

CONVERT = os.path.join(EXAMPLES, "parallel_convert.sh")
with open(CONVERT) as f:
    [HTML_RECEND] = re.findall(r"^HTML_RECEND='(.*)'$", f.read(), re.MULTILINE)
HTML_OPTIONS = f"--regexp --recend {shlex.quote(HTML_RECEND)}"
HTML_PIPE_RECIPE = f"parallel --pipe --block 64M -k {HTML_OPTIONS} br2nl --html"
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

    def assertPagesConverted(self, out_dir, names, html=False):
        expected = expected_for_pages(html)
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


class HtmlOneFile(ParallelTest):
    """Blocks of 1 MiB of an input with a tag across every cut that a
    block ending behind the first newline past its size makes."""

    def assertConverted(self, out):
        self.assertEqual(checksums.of_file(out), expected_for(HTML_PARALLEL))

    def test_recipes(self):
        for options in [[], self.on_two_hosts()]:
            with self.subTest(options=options):
                out = self.scratch_path("out")
                subprocess.run([CONVERT, "--html", HTML_PARALLEL, out, "--block", "1M", *options],
                               check=True, env=self.env)
                self.assertConverted(out)
        self.assertBothHostsRan()
        out = self.scratch_path("from-a-pipe")
        self.run_shell(f"{HTML_PIPE_RECIPE.replace('64M', '1M')} < {shlex.quote(HTML_PARALLEL)} "
                       f"> {shlex.quote(out)}")
        self.assertConverted(out)
        self.assertGuideShows(HTML_PIPE_RECIPE)
        self.assertGuideShows(f"parallel --pipepart -a pages.html --block 64M -k {HTML_OPTIONS} br2nl --html")

    def test_blocks_behind_any_newline_cut_tags(self):
        out = self.scratch_path("out")
        self.run_shell(f"parallel --pipepart -a {shlex.quote(HTML_PARALLEL)} --block 1M -k br2nl --html "
                       f"> {shlex.quote(out)}")
        self.assertNotEqual(checksums.of_file(out), expected_for(HTML_PARALLEL))

    def test_record_end_at_every_newline_it_takes(self):
        """The record end, asked of every newline of a small input with
        tags across the default cuts: cut at every one it takes, the pieces
        converted apart are the whole converted. Looking fewer bytes back
        takes newlines inside the
        tags of 200 and 256 bytes."""
        small = self.write_scratch("small", html_input.html_input(30000, 1000, 1))
        whole = self.convert_html(small)
        for lookbehind, exact in [("255", True), ("253", False), ("197", False)]:
            with self.subTest(lookbehind=lookbehind):
                cuts = self.newlines_taken(small, HTML_RECEND.replace("{255}", "{" + lookbehind + "}"))
                self.assertGreater(len(cuts), 20)
                with open(small, "rb") as f:
                    data = f.read()
                pieces = [data[start:end] for start, end in zip([0, *cuts], [*cuts, len(data)])]
                converted = b"".join(self.convert_html(self.write_scratch("piece", piece)) for piece in pieces)
                self.assertEqual(converted == whole, exact)

    def newlines_taken(self, path, recend):
        """The offsets behind each newline that the record end takes."""
        perl = subprocess.run(["perl", "-0777", "-ne", 'print pos(), "\n" while /$ENV{RECEND}/g', path],
                              env=dict(self.env, RECEND=recend), stdout=subprocess.PIPE, text=True,
                              check=True)
        return [int(line) for line in perl.stdout.split()]

    def convert_html(self, path):
        with open(path, "rb") as stdin:
            return subprocess.run(["br2nl", "--html"], stdin=stdin, stdout=subprocess.PIPE, check=True,
                                  env=self.env).stdout


class ManyFiles(ParallelTest):
    def test_on_every_core(self):
        for mode, html in [([], False), (["--html"], True)]:
            with self.subTest(mode=mode):
                out_dir = self.scratch_path("out" + "".join(mode))
                subprocess.run([CONVERT, *mode, PAGES, out_dir], check=True, env=self.env)
                self.assertPagesConverted(out_dir, os.listdir(PAGES), html)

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
