"""The README's study section shows the published run as it is: every line of its rate tables
is a line that the tables command makes from studies/results/summary.csv, and the figures it
shows are there."""

import re

from conftest import REPOSITORY
from studies.size_power.readme_tables import all_tables
from studies.size_power.summary import read_summary


def _section() -> str:
    text = (REPOSITORY / "README.md").read_text(encoding="utf-8")
    start = text.index("## How well the test works\n")
    return text[start:text.index("\n## ", start + 1)]


def test_the_readme_tables_are_those_of_the_published_summary():
    generated = set(all_tables(read_summary(str(REPOSITORY / "studies/results/summary.csv")))
                    .splitlines())
    rows = [line for line in _section().splitlines()
            if re.match(r"\| [^|]+ \| \d+ \| ", line)]  # a rate table's row: process, N, ...
    assert len(rows) > 100
    assert [row for row in rows if row not in generated] == []


def test_the_readme_figures_exist():
    figures = re.findall(r"!\[[^]]*\]\(([^)]+)\)", _section())
    assert len(figures) == 2
    for figure in figures:
        assert (REPOSITORY / figure).read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
