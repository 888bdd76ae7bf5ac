"""What the package says of itself: the library's version, its help, and a
stub that names what it has."""

import ast
import doctest
import os
import pydoc
import re

import br2nl

PACKAGE = os.path.dirname(br2nl.__file__)
HEADER = os.path.join(os.path.dirname(__file__), "..", "..", "include", "br2nl.h")


def test_version_is_the_librarys():
    with open(HEADER) as f:
        parts = re.findall(r"^#define BR2NL_VERSION_(?:MAJOR|MINOR|PATCH) (\d+)$", f.read(), re.M)
    assert br2nl.__version__ == ".".join(parts)


def test_help_documents_everything():
    text = pydoc.render_doc(br2nl, renderer=pydoc.plaintext)
    for name in br2nl.__all__:
        assert getattr(br2nl, name).__doc__, name
        assert name in text


def test_stub_names_everything():
    assert os.path.exists(os.path.join(PACKAGE, "py.typed"))
    with open(os.path.join(PACKAGE, "__init__.pyi")) as f:
        stub = ast.parse(f.read())
    names = {node.name for node in stub.body if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    names |= {t.id for node in stub.body if isinstance(node, (ast.Assign, ast.AnnAssign))
              for t in (node.targets if isinstance(node, ast.Assign) else [node.target])}
    assert set(br2nl.__all__) | {"__version__"} <= names


def test_examples_of_the_help_run():
    failed, tried = doctest.testmod(br2nl)
    assert tried > 0 and failed == 0
