"""Sphinx configuration of the nlgc documentation: Markdown pages (MyST), the Python API from
the installed package's docstrings (Google style, read by napoleon), the C++ API from the
public headers' comments (Doxygen's XML, read by Breathe)."""

import importlib.metadata
import pathlib
import shutil
import subprocess

project = "nlgc"
copyright = "the nlgc authors"
release = importlib.metadata.version("nlgc")  # the installed package: the API pages document it
version = release

extensions = ["myst_parser", "sphinx.ext.autodoc", "sphinx.ext.napoleon", "breathe",
              "sphinx_copybutton"]
source_suffix = {".md": "markdown"}
myst_enable_extensions = ["colon_fence"]
myst_heading_anchors = 3
exclude_patterns = ["_build", "_static"]

autodoc_member_order = "bysource"
autodoc_typehints = "none"  # the docstrings say what each argument takes
autodoc_default_options = {"members": True, "undoc-members": False}
napoleon_google_docstring = True
napoleon_numpy_docstring = False
# A bulleted list per section, so that "x, y: ..." stays one entry for both names.
napoleon_use_param = False
napoleon_use_rtype = False
napoleon_custom_sections = [("Fields", "params_style")]

# The headers' /// comments, through Doxygen's XML (written into the doctree directory by
# _doxygen_xml before the pages are read).
HEADERS = ["nlgc.hpp", "options.hpp", "result.hpp", "error.hpp"]
breathe_default_project = "nlgc"
breathe_domain_by_extension = {"hpp": "cpp"}
breathe_default_members = ("members",)
breathe_show_include = True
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
        "EXTRACT_ALL = YES", "MARKDOWN_SUPPORT = YES", "DISTRIBUTE_GROUP_DOC = YES",
        "QUIET = YES", "WARNINGS = YES", "WARN_AS_ERROR = FAIL_ON_WARNINGS",
        "ENABLE_PREPROCESSING = YES", "CASE_SENSE_NAMES = YES",
    ]) + "\n"
    done = subprocess.run([doxygen, "-"], input=settings, text=True, capture_output=True)
    if done.returncode != 0 or done.stderr.strip():
        raise RuntimeError("doxygen failed on the public headers:\n" + done.stderr)
    app.config.breathe_projects = {"nlgc": str(output / "xml")}


def _r_slot(app, docname, source):
    """The R page joins the site's contents when r.md exists; until then its entry is left out."""
    if docname == "index" and not (pathlib.Path(app.srcdir) / "r.md").exists():
        source[0] = source[0].replace("\nbatch\nr\n```", "\nbatch\n```")


def setup(app):
    app.connect("builder-inited", _doxygen_xml)
    app.connect("source-read", _r_slot)
