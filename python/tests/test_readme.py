"""The README's Python session prints what it shows."""

import doctest
import os
import re

import pytest

from conftest import REPOSITORY

# Ordinary data: any warning of the module is a fault.
pytestmark = pytest.mark.filterwarnings("error")


def test_the_readme_session_runs_as_shown():
    text = (REPOSITORY / "README.md").read_text()
    section = text[text.index("\n## Python\n"):]
    session = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    # The report's empty lines are part of the output shown.
    session = re.sub(r"(?m)^$", "<BLANKLINE>", session.rstrip("\n")) + "\n"
    parser = doctest.DocTestParser()
    test = parser.get_doctest(session, {}, "README.md (Python)", "README.md", 0)
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    cwd = os.getcwd()
    os.chdir(REPOSITORY)  # the session loads examples/*.txt
    try:
        runner.run(test)
    finally:
        os.chdir(cwd)
    assert runner.summarize(verbose=False).failed == 0
