#!/usr/bin/env python3
"""Runs the code blocks of the documentation and compares what they print with what the pages
show.

    python3 .ci/doc_blocks.py [--timeout SECONDS] [page ...]

Without pages: README.md, docs/*.md in alphabetical order, then studies/README.md, in one
checkout, so that later pages may use what README.md's blocks made (build/, .venv, the
installed R package).

A fence tagged `sh`, `python` or `r` is run:

- `sh`: each block in a new `bash -e -o pipefail` at the top of the repository;
- `python`: the blocks of one page in one `.venv/bin/python`, in one namespace; a block whose
  first line starts with `>>>` is a doctest session (NORMALIZE_WHITESPACE, ELLIPSIS);
- `r`: the blocks of one page in one Rscript session.

The environment is the caller's without PIP_CONSTRAINT, PYTHONPATH and VIRTUAL_ENV, with HOME
and R_LIBS_USER in a scratch folder of this run (shared by its pages, removed at the end); the
caches stay the caller's (XDG_CACHE_HOME), so that pip and ccache do not start cold.

Markers, each on the line directly above a fence:

- `<!-- block: output -->` above a `text` fence: the output of the nearest runnable block above
  it, stdout and stderr together, compared line for line; `...` matches any text;
- `<!-- block: skip (why) -->` above a runnable fence: not run, the reason printed.

One line per block; a failed block's output or a diff of shown and produced output follows.
The exit status is 1 if a block failed or a marker is malformed.
"""

import argparse
import difflib
import json
import os
import queue
import re
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import List, Optional

RUNNABLE = ("sh", "python", "r")
DEFAULT_TIMEOUT = 1800.0  # a pip install of every extra, with a build of the module: minutes

FENCE_OPEN = re.compile(r"^(?P<indent> {0,3})(?P<fence>`{3,}|~{3,})\s*(?P<info>[^`]*)$")
MARKER = re.compile(r"^\s*<!--\s*block\s*:(?P<body>.*?)-->\s*$")
SKIP = re.compile(r"^skip\s*\((?P<reason>.*)\)$")


@dataclass
class Fence:
    line: int  # 1-based line of the opening fence
    lang: str
    lines: List[str]
    marker: Optional[str] = None  # "output" or "skip"
    skip_reason: str = ""
    expected: Optional["Fence"] = None  # the output block shown for a runnable block

    @property
    def code(self) -> str:
        return "".join(line + "\n" for line in self.lines)


@dataclass
class Page:
    path: str
    fences: List[Fence] = field(default_factory=list)
    errors: List[str] = field(default_factory=list)

    @property
    def runnable(self) -> List[Fence]:
        return [f for f in self.fences if f.lang in RUNNABLE]


def parse_page(path: str, text: str) -> Page:
    """The fences of a page with their markers; malformed markers go to page.errors."""
    page = Page(path)
    lines = text.split("\n")
    pending = None  # (line number, kind, reason) of a marker waiting for its fence
    i = 0
    while i < len(lines):
        line = lines[i]
        opened = FENCE_OPEN.match(line)
        if opened:
            indent = len(opened["indent"])
            fence_chars = opened["fence"]
            info = opened["info"].strip()
            lang = info.split()[0].lower() if info else ""
            body = []
            j = i + 1
            while j < len(lines):
                closing = lines[j].strip()
                if (closing.startswith(fence_chars[0] * len(fence_chars))
                        and set(closing) == {fence_chars[0]}
                        and len(lines[j]) - len(lines[j].lstrip(" ")) <= 3):
                    break
                content = lines[j]
                body.append(content[min(indent, len(content) - len(content.lstrip(" "))):])
                j += 1
            if j == len(lines):
                page.errors.append(f"{path}:{i + 1}: fence not closed")
            fence = Fence(i + 1, lang, body)
            if pending is not None:
                marker_line, kind, reason = pending
                pending = None
                if marker_line != i:  # the marker is not on the line directly above
                    page.errors.append(f"{path}:{marker_line}: marker `{kind}` is not directly "
                                       "above a fence")
                elif kind == "output" and lang != "text":
                    page.errors.append(f"{path}:{marker_line}: an output marker must stand "
                                       f"above a `text` fence, not `{lang or 'untagged'}`")
                elif kind == "skip" and lang not in RUNNABLE:
                    page.errors.append(f"{path}:{marker_line}: a skip marker must stand above "
                                       f"an sh, python or r fence, not `{lang or 'untagged'}`")
                else:
                    fence.marker = kind
                    fence.skip_reason = reason
            page.fences.append(fence)
            i = j + 1
            continue
        if pending is not None:
            page.errors.append(f"{path}:{pending[0]}: marker `{pending[1]}` is not directly "
                               "above a fence")
            pending = None
        if re.match(r"\s*<!--\s*block\b", line):  # a marker is a line of its own
            marked = MARKER.match(line)
            body_text = marked["body"].strip() if marked else ""
            skipped = SKIP.match(body_text)
            if marked and body_text == "output":
                pending = (i + 1, "output", "")
            elif skipped and skipped["reason"].strip():
                pending = (i + 1, "skip", skipped["reason"].strip())
            elif marked and (body_text == "skip" or skipped):
                page.errors.append(f"{path}:{i + 1}: a skip marker needs its reason: "
                                   "<!-- block: skip (why it cannot run here) -->")
            else:
                page.errors.append(f"{path}:{i + 1}: unknown marker: {line.strip()}")
        i += 1
    if pending is not None:
        page.errors.append(f"{path}:{pending[0]}: marker `{pending[1]}` is not directly "
                           "above a fence")

    # Each output block belongs to the nearest runnable block above it.
    owner = None
    for fence in page.fences:
        if fence.lang in RUNNABLE:
            owner = fence
        elif fence.marker == "output":
            if owner is None:
                page.errors.append(f"{path}:{fence.line}: output block without a runnable "
                                   "block above it")
            elif owner.expected is not None:
                page.errors.append(f"{path}:{fence.line}: a second output block for the "
                                   f"block of line {owner.line}")
            elif owner.marker == "skip":
                page.errors.append(f"{path}:{fence.line}: output block of the skipped block "
                                   f"of line {owner.line}")
            elif owner.lang == "python" and is_doctest(owner):
                page.errors.append(f"{path}:{fence.line}: output block of the doctest session "
                                   f"of line {owner.line}, which shows its own output")
            else:
                owner.expected = fence
    return page


def is_doctest(fence: Fence) -> bool:
    return bool(fence.lines) and fence.lines[0].lstrip().startswith(">>>")


def ellipsis_match(want: str, got: str) -> bool:
    """doctest's ELLIPSIS: every `...` of want matches any text, the rest literally."""
    pieces = want.split("...")
    if len(pieces) == 1:
        return want == got
    if not got.startswith(pieces[0]):
        return False
    start = len(pieces[0])
    if not got.endswith(pieces[-1]) or len(got) - len(pieces[-1]) < start:
        return False
    end = len(got) - len(pieces[-1])
    for piece in pieces[1:-1]:
        found = got.find(piece, start, end)
        if found < 0:
            return False
        start = found + len(piece)
    return True


def output_lines(text: str) -> List[str]:
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


@dataclass
class Outcome:
    status: str  # "ok", "fail", "hung", "not run"
    output: str = ""
    seconds: float = 0.0
    note: str = ""


def kill_group(process: subprocess.Popen, number: int = signal.SIGKILL) -> None:
    try:
        os.killpg(process.pid, number)
    except (ProcessLookupError, PermissionError):
        pass
    process.wait()


def run_sh(fence: Fence, root: Path, env: dict, scratch: Path, timeout: float) -> Outcome:
    script = scratch / "block.sh"
    script.write_text(fence.code)
    started = time.monotonic()
    process = subprocess.Popen(["bash", "-e", "-o", "pipefail", str(script)], cwd=root, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, start_new_session=True)
    try:
        out, _ = process.communicate(timeout=timeout)
    except BaseException as stopped:
        kill_group(process)  # in a session of its own, it would outlive an interrupted runner
        if not isinstance(stopped, subprocess.TimeoutExpired):
            raise
        try:
            out, _ = process.communicate(timeout=10)
        except subprocess.TimeoutExpired:  # a process of its own session holds the pipe
            out = b""
        return Outcome("hung", out.decode(errors="replace"), time.monotonic() - started,
                       f"still running after {timeout:.0f} s, stopped")
    seconds = time.monotonic() - started
    kill_group(process, signal.SIGTERM)  # what the block left running in the background
    text = out.decode(errors="replace")
    if process.returncode != 0:
        return Outcome("fail", text, seconds, f"exit status {process.returncode}")
    return Outcome("ok", text, seconds)


class Session:
    """A child that runs the blocks of one page, fed one at a time on its standard input.

    The child announces each block with `\\x1e<token> begin I` and `\\x1e<token> end I ok|fail`
    lines around its output (stdout and stderr in one pipe); the output between them is the
    block's. A block that runs longer than its time limit stops the child."""

    def __init__(self, argv: List[str], root: Path, env: dict, token: str):
        """The blocks go to the child through a pipe of its own, whose descriptor replaces
        `{fd}` in argv; its standard input is /dev/null, so that a program that a block starts
        reads nothing of the blocks."""
        self.mark = ("\x1e" + token + " ").encode()
        reading, writing = os.pipe()
        self.process = subprocess.Popen([a.replace("{fd}", str(reading)) for a in argv],
                                        cwd=root, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        start_new_session=True, pass_fds=(reading,))
        os.close(reading)
        self.requests = os.fdopen(writing, "wb")
        self.line = 0  # the page line of the block running, for the messages of later blocks
        self.chunks: "queue.Queue[bytes]" = queue.Queue()
        self.buffer = b""
        self.ended = False  # the child's output is at its end
        self.stopped = ""  # why later blocks are not run
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self) -> None:
        assert self.process.stdout is not None
        while True:
            chunk = os.read(self.process.stdout.fileno(), 65536)
            self.chunks.put(chunk)
            if not chunk:
                return

    def _next_mark(self, deadline: float):
        """(text before the next announcement, its words); words None at the end of the output,
        "timeout" when the deadline passed first."""
        text = b""
        while True:
            at = self.buffer.find(self.mark)
            newline = self.buffer.find(b"\n", at) if at >= 0 else -1
            if at >= 0 and newline >= 0:
                text += self.buffer[:at]
                words = self.buffer[at + len(self.mark):newline].split()
                self.buffer = self.buffer[newline + 1:]
                return text, words
            if self.ended:
                text += self.buffer
                self.buffer = b""
                return text, None
            if at < 0:  # keep a tail that may be the start of a mark cut between two chunks
                cut = max(0, len(self.buffer) - len(self.mark) + 1)
                text += self.buffer[:cut]
                self.buffer = self.buffer[cut:]
            try:
                chunk = self.chunks.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                text += self.buffer
                self.buffer = b""
                return text, "timeout"
            if not chunk:
                self.ended = True
            self.buffer += chunk

    def run(self, index: int, payload: bytes, timeout: float) -> Outcome:
        if self.stopped:
            return Outcome("not run", note=self.stopped)
        started = time.monotonic()
        deadline = started + timeout
        try:
            self.requests.write(payload)
            self.requests.flush()
        except BrokenPipeError:
            pass  # the child has ended; its output says why
        output = b""
        begun = False
        while True:
            text, words = self._next_mark(deadline)
            output += text
            seconds = time.monotonic() - started
            if words == "timeout":
                self.stop()
                self.stopped = f"the block of line {self.line} hung"
                return Outcome("hung", output.decode(errors="replace"), seconds,
                               f"still running after {timeout:.0f} s, stopped")
            if words is None:
                self.process.wait()
                self.stopped = (f"the session ended in the block of line {self.line}" if begun
                                else "the session ended")
                return Outcome("fail", output.decode(errors="replace"), seconds,
                               f"the session ended in this block (exit status "
                               f"{self.process.returncode})")
            if words[:2] == [b"begin", str(index).encode()]:
                begun = True
                output = b""  # what came before belongs to no block
            elif words[:2] == [b"end", str(index).encode()]:
                status = "ok" if words[2:3] == [b"ok"] else "fail"
                return Outcome(status, output.decode(errors="replace"), seconds)

    def stop(self) -> None:
        kill_group(self.process)

    def close(self, timeout: float = 60.0) -> None:
        try:
            self.requests.close()
        except BrokenPipeError:
            pass
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            pass
        kill_group(self.process)


PYTHON_DRIVER = r'''
import builtins, doctest, json, os, sys, traceback
token = sys.argv[1]
namespace = {"__name__": "__main__", "__builtins__": builtins}
def announce(text):
    sys.stdout.flush(); sys.stderr.flush()
    os.write(1, ("\x1e" + token + " " + text + "\n").encode())
for request in os.fdopen(int(sys.argv[2]), encoding="utf-8"):
    block = json.loads(request)
    announce("begin %d" % block["index"])
    ok = True
    try:
        if block["doctest"]:
            test = doctest.DocTestParser().get_doctest(
                block["code"], namespace, block["name"], block["path"], block["line"])
            runner = doctest.DocTestRunner(
                verbose=False, optionflags=doctest.NORMALIZE_WHITESPACE | doctest.ELLIPSIS)
            runner.run(test, out=sys.stdout.write, clear_globs=False)
            namespace.update(test.globs)  # a DocTest runs on a copy of the names it is given
            ok = runner.failures == 0
        else:
            # Blank lines in front: a traceback names the page's own line numbers.
            code = compile("\n" * block["line"] + block["code"], block["path"], "exec")
            exec(code, namespace)
    except SystemExit as stop:
        ok = stop.code in (None, 0)
    except BaseException:
        kind, error, trace = sys.exc_info()
        traceback.print_exception(kind, error, trace.tb_next)  # from the block's own frame
        ok = False
    announce("end %d %s" % (block["index"], "ok" if ok else "fail"))
'''


class PythonSession(Session):
    def __init__(self, python: Path, root: Path, env: dict):
        token = secrets.token_hex(8)
        super().__init__([str(python), "-c", PYTHON_DRIVER, token, "{fd}"], root, env, token)

    @staticmethod
    def payload(index: int, fence: Fence, page: Page) -> bytes:
        return (json.dumps({"index": index, "code": fence.code, "line": fence.line,
                            "path": page.path, "name": f"{page.path}:{fence.line}",
                            "doctest": is_doctest(fence)}) + "\n").encode()


class RSession(Session):
    # Rscript reading its script from the pipe as it comes: every top-level expression
    # evaluated and auto-printed as in a script, warnings printed after it, an error the end
    # of the session.
    def __init__(self, rscript: str, root: Path, env: dict):
        self.token = secrets.token_hex(8)
        super().__init__([rscript, "/dev/fd/{fd}"], root, env, self.token)

    def payload(self, index: int, fence: Fence, page: Page) -> bytes:
        def announce(text: str) -> str:
            return f'cat("\\036{self.token} {text}\\n"); flush(stdout())\n'
        return (announce(f"begin {index}") + fence.code + announce(f"end {index} ok")).encode()


def compare(path: str, fence: Fence, outcome: Outcome) -> Optional[List[str]]:
    """None if the shown output matches, else a unified diff."""
    if fence.expected is None:
        return None
    want = fence.expected.lines
    got = output_lines(outcome.output)
    if ellipsis_match("\n".join(want), "\n".join(got)):
        return None
    shown = f"shown at {path}:{fence.expected.line}"
    return list(difflib.unified_diff(want, got, shown, "produced", lineterm=""))


def block_environment(scratch: Path) -> dict:
    env = dict(os.environ)
    venv = env.pop("VIRTUAL_ENV", None)
    if venv:
        bin_dir = os.path.join(venv, "bin")
        env["PATH"] = os.pathsep.join(p for p in env.get("PATH", "").split(os.pathsep)
                                      if os.path.normpath(p) != os.path.normpath(bin_dir))
    for name in ("PIP_CONSTRAINT", "PYTHONPATH", "PYTHONHOME"):
        env.pop(name, None)
    env.setdefault("XDG_CACHE_HOME", os.path.join(os.path.expanduser("~"), ".cache"))
    home = scratch / "home"
    r_library = scratch / "R-library"
    home.mkdir()
    r_library.mkdir()
    env["HOME"] = str(home)
    env["R_LIBS_USER"] = str(r_library)
    return env


def default_pages(root: Path) -> List[str]:
    pages = ["README.md"]
    pages += sorted(p.relative_to(root).as_posix() for p in (root / "docs").glob("*.md"))
    pages.append("studies/README.md")
    return [p for p in pages if (root / p).exists()]


def show(lines: List[str], out) -> None:
    for line in lines:
        print("    " + line, file=out)


def tail(text: str, count: int = 60) -> List[str]:
    lines = output_lines(text)
    if len(lines) > count:
        return [f"... ({len(lines) - count} lines before)"] + lines[-count:]
    return lines


def run_page(page: Page, root: Path, env: dict, scratch: Path, python: Path,
             timeout: float, out) -> int:
    """Runs the page's blocks in order and prints a line for each; returns the number of
    failures."""
    sessions = {}
    failures = 0

    def session(lang: str) -> Optional[Session]:
        if lang not in sessions:
            if lang == "python":
                sessions[lang] = PythonSession(python, root, env) if python.exists() else None
            else:
                rscript = shutil.which("Rscript", path=env.get("PATH"))
                sessions[lang] = RSession(rscript, root, env) if rscript else None
        return sessions[lang]

    interrupted = True
    try:
        for index, fence in enumerate(page.runnable):
            where = f"{page.path}:{fence.line} {fence.lang}"
            if fence.marker == "skip":
                print(f"{where} skipped: {fence.skip_reason}", file=out, flush=True)
                continue
            if fence.lang == "sh":
                outcome = run_sh(fence, root, env, scratch, timeout)
            else:
                runner = session(fence.lang)
                if runner is None:
                    missing = python if fence.lang == "python" else "Rscript on PATH"
                    outcome = Outcome("fail", note=f"no {missing}")
                else:
                    runner.line = fence.line
                    outcome = runner.run(index, runner.payload(index, fence, page), timeout)
            failures += report(page.path, fence, outcome, out)
        interrupted = False
    finally:
        for runner in sessions.values():
            if runner is not None:
                runner.stop() if interrupted else runner.close()
    return failures


def report(path: str, fence: Fence, outcome: Outcome, out) -> int:
    where = f"{path}:{fence.line} {fence.lang}"
    difference = compare(path, fence, outcome) if outcome.status == "ok" else None
    if outcome.status == "ok" and difference is None:
        shown = " (output as shown)" if fence.expected is not None else ""
        print(f"{where} ran{shown}, {outcome.seconds:.1f} s", file=out, flush=True)
        return 0
    if outcome.status == "ok":
        print(f"{where} FAILED: its output differs from the one shown", file=out)
        show(difference, out)
    elif outcome.status == "not run":
        print(f"{where} FAILED: not run, {outcome.note}", file=out)
    elif outcome.status == "hung":
        print(f"{where} FAILED: hung, {outcome.note}", file=out)
        show(tail(outcome.output), out)
    else:
        print(f"{where} FAILED" + (f": {outcome.note}" if outcome.note else ""), file=out)
        show(tail(outcome.output), out)
    out.flush()
    return 1


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description="Runs the documentation's code blocks.")
    parser.add_argument("pages", nargs="*", help="pages to run (default: all, in order)")
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent,
                        help="top of the repository (default: the one of this script)")
    parser.add_argument("--python", type=Path, default=None,
                        help="interpreter of the python blocks (default: ROOT/.venv/bin/python)")
    parser.add_argument("--timeout", type=float, default=DEFAULT_TIMEOUT,
                        help=f"seconds a block may run (default {DEFAULT_TIMEOUT:.0f})")
    args = parser.parse_args(argv)
    # SIGTERM (a CI job's time limit) as an exception, so that the blocks' processes, each in
    # a session of its own, are stopped on the way out.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    root = args.root.resolve()
    python = args.python if args.python is not None else root / ".venv" / "bin" / "python"
    if not python.exists() and shutil.which(str(python)):
        python = Path(shutil.which(str(python)))
    pages = []
    for name in args.pages or default_pages(root):
        path = Path(name)
        if path.is_absolute():
            path = path.resolve().relative_to(root)
        elif not (root / path).exists() and Path(name).exists():
            path = Path(name).resolve().relative_to(root)
        if not (root / path).is_file():
            print(f"doc_blocks: no page {name}", file=sys.stderr)
            return 2
        pages.append(path.as_posix())
    # Every page is parsed before any block runs: the malformed markers come first.
    parsed = [parse_page(p, (root / p).read_text(encoding="utf-8")) for p in pages]
    errors = [e for p in parsed for e in p.errors]
    for error in errors:
        print(f"malformed: {error}", flush=True)
    failures = 0
    started = time.monotonic()
    scratch = Path(tempfile.mkdtemp(prefix="doc_blocks."))
    try:
        env = block_environment(scratch)
        for page in parsed:
            failures += run_page(page, root, env, scratch, python, args.timeout, sys.stdout)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    blocks = sum(len(p.runnable) for p in parsed)
    print(f"doc_blocks: {len(parsed)} pages, {blocks} blocks, {failures} failed, "
          f"{len(errors)} malformed markers, {time.monotonic() - started:.0f} s")
    return 1 if failures or errors else 0


if __name__ == "__main__":
    sys.exit(main())
