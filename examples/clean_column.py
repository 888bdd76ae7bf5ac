#!/usr/bin/env python3
"""Cleans the HTML of a pandas DataFrame's column with the br2nl package:
each <br> and <BR> becomes a line break, in one call for the whole column,
then the other tags are dropped.

    clean_column.py PAGES.csv COLUMN > CLEAN.csv

Without arguments it cleans a small frame of its own and prints it.
"""

import sys

import pandas

import br2nl


def clean(column):
    """A column of HTML as lines of text. convert_column() converts every
    cell in one call; a cell with no tag comes back as the same object, and
    missing cells stay missing."""
    return br2nl.convert_column(column).str.replace(r"<[^>]*>", "", regex=True)


def main():
    if len(sys.argv) == 3:
        frame = pandas.read_csv(sys.argv[1])
        frame[sys.argv[2]] = clean(frame[sys.argv[2]])
        frame.to_csv(sys.stdout, index=False)
        return
    frame = pandas.DataFrame({
        "id": [1, 2, 3, 4],
        "body": ["<p>one<br>two</p>", "plain text", None, "<b>caf\u00e9</b><BR>au lait<Br>"],
    })
    frame["body"] = clean(frame["body"])
    for row in frame.itertuples():
        print(row.id, repr(row.body))


if __name__ == "__main__":
    main()
