"""The batch page's run of every ordered pair among the example series is what the command
writes: its first lines verbatim, its table to the digits shown; the README runs the same."""

import csv
import io
import os

import pytest

from batch_support import PYTHON_DIR, USE_FAKE, run_cli

REPOSITORY = os.path.dirname(PYTHON_DIR)


COMMAND = (". .venv/bin/activate && cd examples && "
           "python3 -m nlgc batch x.txt y.txt q.txt u.txt --out pairs.csv")


def page_section(page: str, heading: str) -> str:
    with open(os.path.join(REPOSITORY, page), encoding="utf-8") as f:
        text = f.read()
    start = text.index(heading)
    end = text.find("\n## ", start + len(heading))
    return text[start:end if end >= 0 else len(text)]


@pytest.mark.skipif(USE_FAKE, reason="the page shows the compiled library's numbers")
def test_the_documented_batch_of_the_examples(tmp_path):
    section = page_section("docs/batch.md", "# Batch runs\n")
    assert COMMAND in section
    assert COMMAND in page_section("README.md", "## Batch runs\n")
    out = tmp_path / "pairs.csv"
    done = run_cli("x.txt", "y.txt", "q.txt", "u.txt", "--out", out,
                   cwd=os.path.join(REPOSITORY, "examples"))
    assert done.returncode == 0, done.stderr
    assert done.stderr.splitlines()[-1] == f"python3 -m nlgc batch: 12 tests written to {out}"
    written = out.read_text()
    first_lines = section.split("\ntest,cause,")[1].split("\n```")[0]
    assert written.startswith("test,cause," + first_lines + "\n")

    table_lines = [line for line in section.splitlines() if line.startswith("| ")]
    header = [cell.strip() for cell in table_lines[0].strip("|").split("|")]
    shown = [[cell.strip() for cell in line.strip("|").split("|")] for line in table_lines[1:]]
    rows = list(csv.DictReader(io.StringIO(written)))
    assert len(shown) == len(rows) == 12
    for cells, row in zip(shown, rows):
        expected = [row[name] if name in ("cause", "effect") else f"{float(row[name]):.6f}"
                    for name in header]
        assert cells == expected
        assert (row["n"], row["d"], f"{float(row['bandwidth']):.6f}", row["variance_lags"], row["flags"]) == (
            "999", "3", "0.683529", "5", "")
