"""What the scaling tests share: the input make_input.py wrote and the
checksums it expects, the examples and the guide they check, and the
small input on which splitting anywhere goes wrong."""

import json
import os
import tempfile
import unittest

DATA = os.environ["BR2NL_SCALING_DATA"]
INPUT = os.path.join(DATA, "input")
# Made for the HTML mode's cuts in blocks of html_input.BLOCK: as GNU
# parallel cuts and as ranges are cut.
HTML_PARALLEL = os.path.join(DATA, "html-parallel")
HTML_RANGES = os.path.join(DATA, "html-ranges")
PAGES = os.path.join(DATA, "pages")
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
EXAMPLES = os.path.join(SOURCE, "examples", "scaling")
GUIDE = os.path.join(SOURCE, "docs", "scaling.md")

# Cut every 3 bytes, this input has both tags in two: a<b|r>b|<BR|>c.
SPLIT_TAGS = b"a<br>b<BR>c\n"
SPLIT_TAGS_CONVERTED = b"a\nb\nc\n"


def expected_for(path):
    """The checksum of one br2nl run over the file, in the file's mode."""
    with open(path + ".sha256") as f:
        return f.read()


def expected_for_input():
    return expected_for(INPUT)


def expected_for_pages(html=False):
    with open(os.path.join(DATA, "pages-html.json" if html else "pages.json")) as f:
        return json.load(f)


class ScratchTest(unittest.TestCase):
    """A test with a scratch directory of its own, removed after it."""

    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="scratch-", dir=DATA)
        self.addCleanup(scratch.cleanup)
        self.scratch = scratch.name

    def scratch_path(self, name):
        return os.path.join(self.scratch, name)

    def write_scratch(self, name, data):
        path = self.scratch_path(name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def assertGuideShows(self, text):
        with open(GUIDE) as f:
            self.assertIn(text, f.read(), f"{os.path.basename(GUIDE)} does not show it")
