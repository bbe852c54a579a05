"""The runner of the documentation's code blocks, on small pages of its own.

    python3 -m pytest .ci/test_doc_blocks.py    (or: python3 -m unittest discover -s .ci -p 'test_*.py')
"""

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import doc_blocks  # noqa: E402

RUNNER = Path(__file__).resolve().parent / "doc_blocks.py"
FENCE = "```"


def page(text: str) -> str:
    return textwrap.dedent(text).replace("''''", FENCE + "`").replace("'''", FENCE).lstrip("\n")


class RunnerTest(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="doc_blocks_test."))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def run_page(self, text: str, *options: str, env=None):
        (self.root / "page.md").write_text(page(text))
        done = subprocess.run(
            [sys.executable, str(RUNNER), "--root", str(self.root), "--python", sys.executable,
             *options, "page.md"],
            capture_output=True, text=True, timeout=120, env=env)
        return done.returncode, done.stdout + done.stderr

    def test_output_shown_and_produced(self):
        cases = [
            # (what the block prints, what the page shows, passes)
            ("printf 'a\\nb\\n'", "a\nb", True),
            ("printf 'a\\nb\\n'", "a\nc", False),
            ("printf 'a \\n'", "a", False),  # a trailing space counts
            ("printf 'a\\n\\n'", "a", False),  # so does a last empty line
            ("echo out; echo err >&2", "out\nerr", True),  # stderr in the same stream
            ("echo 'epsilon=0.758947 took 1.3 s'", "epsilon=0.758947 took ... s", True),
            ("printf 'head\\n1\\n2\\n3\\ntail\\n'", "head\n...\ntail", True),  # across lines
            ("printf 'head\\ntail\\n'", "head\n...\nbody", False),
        ]
        for command, shown, passes in cases:
            with self.subTest(command=command, shown=shown):
                status, report = self.run_page(f"""
                    '''sh
                    {command}
                    '''
                    <!-- block: output -->
                    '''text
                    """ + textwrap.indent(shown, " " * 20).lstrip() + """
                    '''
                    """)
                self.assertEqual(status, 0 if passes else 1, report)
                if not passes:
                    self.assertIn("page.md:1 sh FAILED: its output differs", report)
                    self.assertIn("--- shown at page.md:5", report)
                    self.assertIn("+++ produced", report)

    def test_malformed_markers(self):
        cases = [
            ("<!-- block: skip -->\n'''sh\ntrue\n'''", "needs its reason"),
            ("<!-- block: skip () -->\n'''sh\ntrue\n'''", "needs its reason"),
            ("<!-- block: skipped (slow) -->\n'''sh\ntrue\n'''", "unknown marker"),
            ("'''sh\ntrue\n'''\n<!-- block: output -->\n'''\nx\n'''", "above a `text` fence"),
            ("'''sh\ntrue\n'''\n<!-- block: output -->\n\n'''text\nx\n'''", "not directly above"),
            ("<!-- block: output -->\n'''text\nx\n'''", "without a runnable block"),
            ("<!-- block: skip (slow) -->\n'''text\nx\n'''", "must stand above an sh"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                status, report = self.run_page(text)
                self.assertEqual(status, 1, report)
                self.assertIn("malformed: page.md:", report)
                self.assertIn(message, report)

    def test_skip_prints_its_reason_and_runs_nothing(self):
        status, report = self.run_page("""
            <!-- block: skip (a cluster of several machines) -->
            '''sh
            touch ran
            '''
            """)
        self.assertEqual(status, 0, report)
        self.assertIn("page.md:2 sh skipped: a cluster of several machines", report)
        self.assertFalse((self.root / "ran").exists())

    def test_sh_blocks_share_files_only(self):
        status, report = self.run_page("""
            '''sh
            cd /tmp && export CARRIED=yes && echo made > "$OLDPWD/made.txt"
            '''

            '''sh
            echo "${CARRIED:-no} $(basename "$PWD") $(cat made.txt)"
            '''
            <!-- block: output -->
            '''text
            no ROOT made
            '''

            '''sh
            false
            echo "not reached: -e stops the block"
            '''

            '''sh
            false | true
            '''
            """.replace("ROOT", self.root.name))
        self.assertEqual(status, 1, report)
        self.assertIn("page.md:5 sh ran (output as shown)", report)
        self.assertIn("page.md:13 sh FAILED: exit status 1", report)
        self.assertNotIn("not reached", report)
        self.assertIn("page.md:18 sh FAILED: exit status 1", report)  # pipefail

    def test_environment_of_the_blocks(self):
        env = dict(os.environ, PIP_CONSTRAINT="/c.txt", PYTHONPATH="/p", VIRTUAL_ENV="/v")
        status, report = self.run_page("""
            '''sh
            [ "$HOME" != "$REAL_HOME" ] && [ -d "$HOME" ] && [ -d "$R_LIBS_USER" ]
            echo "${PIP_CONSTRAINT-unset} ${PYTHONPATH-unset} ${VIRTUAL_ENV-unset}"
            touch "$HOME/kept"
            '''
            <!-- block: output -->
            '''text
            unset unset unset
            '''

            '''sh
            test -f "$HOME/kept"
            '''
            """, env=dict(env, REAL_HOME=os.path.expanduser("~")))
        self.assertEqual(status, 0, report)

    def test_python_blocks_share_one_namespace(self):
        status, report = self.run_page("""
            '''sh
            echo 20 > n.txt
            '''

            '''python
            import subprocess
            subprocess.run(["cat"], check=True)  # standard input is not where the blocks come
            n = int(open("n.txt").read())
            print(n + 1)
            '''
            <!-- block: output -->
            '''text
            21
            '''

            '''python
            >>> n * 2
            40
            >>> list(range(30))
            [0, 1, ..., 29]
            >>> n
            41
            >>> m = n + 2
            '''

            '''python
            >>> m
            22
            '''

            '''python
            raise ValueError("on purpose")
            '''

            '''python
            print("the session goes on")
            '''
            <!-- block: output -->
            '''text
            the session goes on
            '''
            """)
        self.assertEqual(status, 1, report)
        self.assertIn("page.md:5 python ran (output as shown)", report)
        self.assertIn("page.md:16 python FAILED", report)
        self.assertIn('File "page.md", line 21', report)  # the failed example's page line
        self.assertIn("Expected:\n        41\n    Got:\n        20", report)
        self.assertIn("page.md:26 python ran", report)  # a session sees the names of the last
        self.assertIn('File "page.md", line 32', report)  # the traceback's page line
        self.assertIn("ValueError: on purpose", report)
        self.assertIn("page.md:35 python ran (output as shown)", report)

    def test_a_hung_block_is_named_and_stopped(self):
        status, report = self.run_page("""
            '''python
            import time
            print("waiting")
            time.sleep(60)
            '''

            '''python
            print("later")
            '''

            '''sh
            sleep 60
            '''
            """, "--timeout", "2")
        self.assertEqual(status, 1, report)
        self.assertIn("page.md:1 python FAILED: hung, still running after 2 s, stopped\n"
                      "    waiting", report)
        self.assertIn("page.md:7 python FAILED: not run, the block of line 1 hung", report)
        self.assertIn("page.md:11 sh FAILED: hung", report)

    @unittest.skipIf(shutil.which("Rscript") is None, "R is not installed")
    def test_r_blocks_in_one_session(self):
        status, report = self.run_page("""
            '''r
            x <- 3
            invisible(system("cat"))  # reads nothing of the blocks
            x * 2
            message("to stderr")
            '''
            <!-- block: output -->
            '''text
            [1] 6
            to stderr
            '''

            '''r
            f <- function() warning("careful")
            f()
            x
            '''
            <!-- block: output -->
            '''text
            Warning message:
            In f() : careful
            [1] 3
            '''

            '''r
            stop("no such series")
            '''

            '''r
            x
            '''
            """)
        self.assertEqual(status, 1, report)
        self.assertIn("page.md:1 r ran (output as shown)", report)
        self.assertIn("page.md:13 r ran (output as shown)", report)
        self.assertIn("page.md:25 r FAILED: the session ended in this block (exit status 1)\n"
                      "    Error: no such series", report)
        self.assertIn("page.md:29 r FAILED: not run, the session ended in the block of line 25",
                      report)


class ParseTest(unittest.TestCase):
    def test_fences(self):
        parsed = doc_blocks.parse_page("p.md", page("""
            - in a list:

              '''sh
              echo indented
              '''
            ''''python
            print("a fence of four")
            '''
            ''''

            '''{toctree}
            programs
            '''

            '''cpp
            int main() {}
            '''

            Prose may name `<!-- block: output -->` and `<!-- block: anything -->`.
            """))
        self.assertEqual(parsed.errors, [])
        self.assertEqual([(f.line, f.lang) for f in parsed.fences],
                         [(3, "sh"), (6, "python"), (11, "{toctree}"), (15, "cpp")])
        self.assertEqual(parsed.fences[0].lines, ["echo indented"])
        self.assertEqual(parsed.fences[1].lines, ['print("a fence of four")', FENCE])
        self.assertEqual([f.line for f in parsed.runnable], [3, 6])


if __name__ == "__main__":
    unittest.main()
