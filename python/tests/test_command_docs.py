"""Every option of the module's commands (python3 -m nlgc batch, plot, network) is documented where
that command's options are, and every option that the pages give one of them exists. The
options come from the commands' argparse parsers; the documented ones from the pages' code:
inline code that starts with an option, and command lines (in code blocks or inline) that
call the command."""

from __future__ import annotations

import re

import pytest

from package_support import REPOSITORY

INVOCATION = re.compile(r"python3? -m nlgc (batch|plot|network)\b")
OPTION = re.compile(r"(?<![\w-])--[a-z][a-z0-9-]*")
NOT_SHELL = ("python", "r", "R")  # code blocks whose options are no command's

# Where each command's options are documented: the page, and its section on the command.
OPTIONS_PAGES = {
    "batch": ("docs/batch.md", "# Batch runs"),
    "plot": ("docs/real_data.md", "## Which series drive which"),
    "network": ("docs/network.md", "# Causal networks"),
}


def parser_options(command: str) -> set[str]:
    if command == "batch":
        from nlgc.batch.cli import build_parser
        parser = build_parser()
    elif command == "network":
        from nlgc._network_command import build_parser as network_parser
        parser = network_parser()
    else:
        from nlgc._plot_command import _parser
        parser = _parser()
    return {option for action in parser._actions for option in action.option_strings
            if option.startswith("--")}


def section(text: str, heading: str) -> str:
    """From the heading to the next heading of its level or above (code blocks skipped)."""
    level = len(heading) - len(heading.lstrip("#"))
    lines = text.splitlines(keepends=True)
    start = next(i for i, line in enumerate(lines) if line.rstrip("\n") == heading)
    fenced = False
    for end in range(start + 1, len(lines)):
        fenced ^= lines[end].startswith("```")
        marks = len(lines[end]) - len(lines[end].lstrip("#"))
        if not fenced and 0 < marks <= level and lines[end][marks:marks + 1] == " ":
            return "".join(lines[start:end])
    return "".join(lines[start:])


def mentions(text: str) -> list[tuple[str | None, str]]:
    """(command, option) for every option in the text's code: the command a line calls, or
    None for inline code that starts with an option (the page's command)."""
    found: list[tuple[str | None, str]] = []

    def options_of(code: str, inline: bool) -> None:
        call = INVOCATION.search(code)
        if call:
            found.extend((call[1], option) for option in OPTION.findall(code[call.end():]))
        elif inline and code.startswith("--"):
            found.extend((None, option) for option in OPTION.findall(code))

    parts = re.split(r"^```", text, flags=re.M)
    for block in parts[1::2]:
        language, _, body = block.partition("\n")
        if language.strip() not in NOT_SHELL:
            for line in body.replace("\\\n", " ").splitlines():
                options_of(line, inline=False)
    for code in re.findall(r"`([^`]+)`", "".join(parts[0::2])):
        options_of(code.replace("\n", " "), inline=True)
    return found


def test_mentions_are_told_apart_by_command():
    text = ("Run `python3 -m nlgc batch ... --window\n250 --step 25` or add `--jobs N`; "
            "`dask worker tcp://127.0.0.1:8786 --nthreads 4` and `pip --version` are other "
            "programs'.\n"
            "```sh\npython3 -m nlgc plot t.csv \\\n    --out p.png   # --alpha 0.1\n"
            "dask scheduler --host 127.0.0.1 --port 8786\n```\n"
            "```python\nsubprocess.run(['python3 -m nlgc batch', '--nothing'])\n```\n")
    assert sorted(mentions(text), key=str) == sorted(
        [("plot", "--out"), ("plot", "--alpha"), ("batch", "--window"), ("batch", "--step"),
         (None, "--jobs")], key=str)


def test_a_section_ends_at_the_next_heading_of_its_level_not_in_code():
    text = "# A\na\n```sh\n# a comment\n```\n## B\nb\n# C\nc\n"
    assert section(text, "# A") == "# A\na\n```sh\n# a comment\n```\n## B\nb\n"
    assert section(text, "## B") == "## B\nb\n"


@pytest.mark.parametrize("command", sorted(OPTIONS_PAGES))
def test_every_option_is_documented_with_its_command(command):
    page, heading = OPTIONS_PAGES[command]
    documented = {option for called, option in
                  mentions(section((REPOSITORY / page).read_text(encoding="utf-8"), heading))
                  if called in (command, None)}
    options = parser_options(command)
    assert sorted(options - documented - {"--help"}) == [], f"not documented in {page}"
    assert sorted(documented - options) == [], f"documented in {page}, but no option"


def test_every_option_the_pages_give_a_command_exists():
    pages = [REPOSITORY / "README.md", *sorted((REPOSITORY / "docs").glob("*.md"))]
    options = {command: parser_options(command) for command in OPTIONS_PAGES}
    unknown = [(page.name, command, option) for page in pages
               for command, option in mentions(page.read_text(encoding="utf-8"))
               if command is not None and option not in options[command]]
    assert unknown == []
