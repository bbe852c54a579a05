"""The study's page shows the published run as it is: every line of its rate tables is a line
that the tables command makes from studies/results/summary.csv; the figures that it and the
top README show are there."""

import re

import pytest

from study_support import REPOSITORY
from studies.size_power.readme_tables import all_tables
from studies.size_power.summary import read_summary

STUDY_PAGE = REPOSITORY / "studies" / "README.md"


def test_the_tables_are_those_of_the_published_summary():
    generated = set(all_tables(read_summary(str(REPOSITORY / "studies/results/summary.csv")))
                    .splitlines())
    rows = [line for line in STUDY_PAGE.read_text(encoding="utf-8").splitlines()
            if re.match(r"\| [^|]+ \| \d+ \| ", line)]  # a rate table's row: process, N, ...
    assert len(rows) > 100
    assert [row for row in rows if row not in generated] == []


@pytest.mark.parametrize("page, count", [(REPOSITORY / "README.md", 2), (STUDY_PAGE, 4)],
                         ids=["README.md", "studies/README.md"])
def test_the_figures_shown_exist(page, count):
    figures = re.findall(r"!\[[^]]*\]\(([^)]+)\)", page.read_text(encoding="utf-8"))
    assert len(figures) == count
    for figure in figures:
        assert (page.parent / figure).read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
