"""The Python sessions of the README and of the Python page print what they show."""

import doctest
import re

import pytest

from package_support import REPOSITORY

# Ordinary data: any warning of the module is a fault.
pytestmark = pytest.mark.filterwarnings("error")


@pytest.mark.parametrize("page", ["README.md", "docs/python.md"])
def test_the_python_sessions_run_as_shown(page):
    sessions = re.findall(r"```python\n(>>> .*?)```", (REPOSITORY / page).read_text(), re.S)
    assert sessions
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    # In whatever folder the suite runs: the sessions take their data from nlgc.example().
    for number, session in enumerate(sessions):
        # The report's empty lines are part of the output shown.
        session = re.sub(r"(?m)^$", "<BLANKLINE>", session.rstrip("\n")) + "\n"
        test = doctest.DocTestParser().get_doctest(session, {}, f"{page} ({number})", page, 0)
        runner.run(test)
    assert runner.summarize(verbose=False).failed == 0
