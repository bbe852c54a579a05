"""Sphinx configuration of the nlgc documentation: Markdown pages (MyST), the Python API from
the installed package's docstrings, the C++ API from the public headers."""

import importlib.metadata
import pathlib

project = "nlgc"
copyright = "the nlgc authors"
release = importlib.metadata.version("nlgc")  # the installed package: the API pages document it
version = release

extensions = ["myst_parser", "sphinx.ext.autodoc", "sphinx.ext.napoleon"]
source_suffix = {".md": "markdown"}
myst_enable_extensions = ["colon_fence"]
myst_heading_anchors = 3
exclude_patterns = ["_build", "_static"]

autodoc_member_order = "bysource"
autodoc_typehints = "none"  # the docstrings say what each argument takes
autodoc_default_options = {"members": True, "undoc-members": False}
napoleon_google_docstring = True
napoleon_numpy_docstring = False


html_theme = "furo"
html_static_path = ["_static"]
html_css_files = ["docstrings.css"]
html_title = f"nlgc {release}"


def _as_written(app, what, name, obj, options, lines):
    """The docstrings are plain text, as help() shows them: kept so, line for line."""
    if lines and what in ("function", "class", "method", "module"):
        lines[:] = [".. code-block:: text", "   :class: docstring", ""] + [
            "   " + line for line in lines] + [""]


def _r_slot(app, docname, source):
    """The R page joins the site's contents when r.md exists; until then its entry is left out."""
    if docname == "index" and not (pathlib.Path(app.srcdir) / "r.md").exists():
        source[0] = source[0].replace("\nbatch\nr\n```", "\nbatch\n```")


def setup(app):
    app.connect("autodoc-process-docstring", _as_written, priority=100)
    app.connect("source-read", _r_slot)
