"""examples/clean_column.py, typed as the README types it, in the
environment the README makes for the examples: on its own small frame,
and on a CSV file's column."""

import os
import subprocess
import unittest

from fixture import SOURCE, ScratchTest

README = os.path.join(SOURCE, "README.md")
COMMAND = "examples/clean_column.py"


class CleanColumn(ScratchTest):
    def run_example(self, *args):
        return subprocess.run([COMMAND, *args], cwd=SOURCE, stdout=subprocess.PIPE, text=True,
                              check=True).stdout

    def test_own_frame(self):
        self.assertEqual(self.run_example(),
                         "1 'one\\ntwo'\n2 'plain text'\n3 None\n4 'café\\nau lait'\n")
        with open(README) as f:
            self.assertIn(f"\n{COMMAND}\n", f.read())

    def test_csv_column(self):
        pages = self.write_scratch("pages.csv", b'id,body\n1,"<p>a<br>b</p>"\n2,c<BR>\n3,\n')
        self.assertEqual(self.run_example(pages, "body"), 'id,body\n1,"a\nb"\n2,"c\n"\n3,\n')


if __name__ == "__main__":
    unittest.main()
