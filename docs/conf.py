"""Sphinx configuration of the nlgc documentation: Markdown pages (MyST), the Python API from
the installed package's docstrings (Google style, read by napoleon), the C++ API from the
public headers' comments (Doxygen's XML, read by Breathe)."""

import importlib.metadata
import pathlib
import re
import shutil
import subprocess
import xml.etree.ElementTree

from sphinx.util import logging

project = "nlgc"
copyright = "the nlgc authors"
release = importlib.metadata.version("nlgc")  # the installed package: the API pages document it
version = release
# Dashes and ellipses, but straight quotes: in the API pages they are Python strings, to be
# copied as they are.
smartquotes_action = "De"

extensions = ["myst_parser", "sphinx.ext.autodoc", "sphinx.ext.napoleon", "breathe",
              "sphinx_copybutton"]
source_suffix = {".md": "markdown"}
myst_enable_extensions = ["colon_fence"]
myst_heading_anchors = 3
exclude_patterns = ["_build", "_static"]

autodoc_member_order = "bysource"
autodoc_typehints = "none"  # the docstrings say what each argument takes
# Members only where the page lists them: the fields of the dataclasses are in their "Fields".
autodoc_default_options = {}
napoleon_google_docstring = True
napoleon_numpy_docstring = False
# A bulleted list per section, so that "x, y: ..." stays one entry for both names.
napoleon_use_param = False
napoleon_use_rtype = False
napoleon_custom_sections = [("Fields", "params_style")]

# The headers' /// comments, through Doxygen's XML (written into the doctree directory by
# _doxygen_xml before the pages are read).
HEADERS = ["nlgc.hpp", "options.hpp", "result.hpp", "report_lines.hpp", "error.hpp"]
breathe_default_project = "nlgc"
breathe_domain_by_extension = {"hpp": "cpp"}
breathe_default_members = ("members", "undoc-members")
cpp_index_common_prefix = ["nlgc::"]

# Copy buttons copy the commands of a session, not its prompts or the output lines.
copybutton_prompt_text = r">>> |\.\.\. |\$ "
copybutton_prompt_is_regexp = True
copybutton_only_copy_prompt_lines = True
copybutton_line_continuation_character = "\\"

html_theme = "furo"
html_static_path = ["_static"]
html_css_files = ["api.css"]
html_title = f"nlgc {release}"


def _doxygen_xml(app):
    """Runs Doxygen over the public headers into <doctrees>/doxygen, for Breathe."""
    doxygen = shutil.which("doxygen")
    if doxygen is None:
        raise RuntimeError("the C++ API page needs doxygen (bash .ci/install_missing doxygen)")
    include = pathlib.Path(app.srcdir).parent / "include" / "nlgc"
    output = pathlib.Path(app.doctreedir) / "doxygen"
    shutil.rmtree(output, ignore_errors=True)
    output.mkdir(parents=True)
    settings = "\n".join([
        "PROJECT_NAME = nlgc",
        "INPUT = " + " ".join(f'"{include / name}"' for name in HEADERS),
        f'OUTPUT_DIRECTORY = "{output}"',
        f'STRIP_FROM_PATH = "{include.parent}"',
        "FULL_PATH_NAMES = YES",
        "GENERATE_XML = YES", "XML_OUTPUT = xml", "XML_PROGRAMLISTING = NO",
        "GENERATE_HTML = NO", "GENERATE_LATEX = NO",
        "EXTRACT_ALL = NO", "WARN_IF_UNDOCUMENTED = YES", "MARKDOWN_SUPPORT = YES", "DISTRIBUTE_GROUP_DOC = YES",
        "QUIET = YES", "WARNINGS = YES",
        "ENABLE_PREPROCESSING = YES", "CASE_SENSE_NAMES = YES",
    ]) + "\n"
    # Its warnings (an undocumented member among them) become Sphinx's: errors under -W.
    done = subprocess.run([doxygen, "-"], input=settings, text=True, capture_output=True)
    for line in done.stderr.splitlines():
        if line.strip():
            logging.getLogger(__name__).warning("doxygen: %s", line.strip())
    if not (output / "xml" / "index.xml").exists():
        raise RuntimeError(f"doxygen wrote no XML for the C++ API page (exit status "
                           f"{done.returncode})")
    app.config.breathe_projects = {"nlgc": str(output / "xml")}
    _check_cpp_page(pathlib.Path(app.srcdir) / "api" / "cpp.md", output / "xml")


def _check_cpp_page(page, xml_dir):
    """Every function, type and class of namespace nlgc has its directive on the C++ page, so
    that a new declaration cannot be left out of the reference unnoticed."""
    namespace = xml.etree.ElementTree.parse(xml_dir / "namespacenlgc.xml").getroot()
    names = {member.findtext("name") for member in namespace.iter("memberdef")}
    names |= {inner.text.removeprefix("nlgc::") for inner in namespace.iter("innerclass")}
    text = page.read_text()
    missing = sorted(name for name in names
                     if not re.search(rf"^\.\. doxygen\w+:: nlgc::{name}\b", text, re.M))
    if missing:
        logging.getLogger(__name__).warning(
            "the C++ API page has no directive for nlgc::%s", ", nlgc::".join(missing))


def _check_python_page(app):
    """Every public name of nlgc and nlgc.plot has its directive on the Python API page."""
    import nlgc
    import nlgc.plot

    text = (pathlib.Path(app.srcdir) / "api" / "python.md").read_text()
    names = [f"nlgc.{name}" for name in nlgc.__all__ if name != "__version__"]
    names += [f"nlgc.plot.{name}" for name, value in vars(nlgc.plot).items()
              if callable(value) and not name.startswith("_")
              and getattr(value, "__module__", "") == "nlgc.plot"]
    missing = [name for name in names
               if not re.search(rf"^\.\. auto\w+:: {re.escape(name)}$", text, re.M)]
    if missing:
        logging.getLogger(__name__).warning(
            "the Python API page has no directive for %s", ", ".join(missing))


def _r_slot(app, docname, source):
    """The R page joins the site's contents when r.md exists; until then its entry is left out."""
    if docname == "index" and not (pathlib.Path(app.srcdir) / "r.md").exists():
        source[0] = source[0].replace("\nbatch\nr\n```", "\nbatch\n```")


def setup(app):
    app.connect("builder-inited", _doxygen_xml)
    app.connect("builder-inited", _check_python_page)
    app.connect("source-read", _r_slot)
