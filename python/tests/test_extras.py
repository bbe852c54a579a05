"""Without an optional dependency, the parts that need it stop before any work with one line
naming the extra to install; the module is hidden from import in a subprocess of its own."""

import os
import pathlib
import subprocess
import sys
import textwrap

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"


def hidden(modules, code, cwd):
    """Runs ``code`` in a Python where ``modules`` cannot be imported."""
    prelude = "import sys\n" + "".join(f"sys.modules[{m!r}] = None\n" for m in modules)
    return subprocess.run([sys.executable, "-c", prelude + textwrap.dedent(code)],
                          capture_output=True, text=True, cwd=cwd, timeout=120)


def command(argv):
    return f"from nlgc.__main__ import main\nsys.exit(main({argv!r}))\n"


BATCH = ["batch", str(EXAMPLES / "x.txt"), str(EXAMPLES / "y.txt"), "--out", "r.csv"]


@pytest.mark.parametrize("modules, argv, message", [
    # statsmodels is imported only at the end, for the adjusted p-values: a batch ran to the
    # end before and wrote no table.
    (["statsmodels"], BATCH, "this command needs statsmodels, which is not installed: "
                             'pip install "nlgc[batch]"'),
    (["pandas"], BATCH, "this command needs pandas, which is not installed: "
                        'pip install "nlgc[batch]"'),
    (["distributed"], BATCH + ["--scheduler", "tcp://127.0.0.1:9"],
     "this command needs distributed, which is not installed: "
     'pip install "nlgc[batch]"'),
    (["matplotlib"], ["plot", "t.csv", "--out", "m.png"],
     'this command needs matplotlib, which is not installed: pip install "nlgc[plot]"'),
    (["pandas", "matplotlib"], ["plot", "t.csv", "--out", "m.png"],
     "this command needs pandas and matplotlib, which are not installed: "
     'pip install "nlgc[pandas,plot]"'),
    (["statsmodels"], ["network", str(EXAMPLES / "x.txt"), str(EXAMPLES / "y.txt")],
     'this command needs statsmodels, which is not installed: pip install "nlgc[batch]"'),
    (["matplotlib"], ["network", str(EXAMPLES / "x.txt"), str(EXAMPLES / "y.txt"), "--out",
                      "r.csv", "--plot", "n.png"],
     'this command needs matplotlib, which is not installed: pip install "nlgc[plot]"'),
], ids=["batch-statsmodels", "batch-pandas", "batch-distributed", "plot-matplotlib",
        "plot-both", "network-statsmodels", "network-matplotlib"])
def test_a_command_without_its_extra_says_which_to_install_before_any_work(
        tmp_path, modules, argv, message):
    (tmp_path / "t.csv").write_text("cause,effect,lag_cause,lag_effect,p_T2,p_HJ\n")
    done = hidden(modules, command(argv), tmp_path)
    prog = f"python3 -m nlgc {argv[0]}"
    assert (done.returncode, done.stdout) == (1, "")
    assert done.stderr == f"{prog}: error: {message}\n"
    assert os.listdir(tmp_path) == ["t.csv"]  # no table, journal or picture


@pytest.mark.parametrize("modules, code, message", [
    (["pandas"], "nlgc.rolling(list(range(50)), list(range(50)), window=20)",
     'nlgc.rolling needs pandas, which is not installed: pip install "nlgc[pandas]"'),
    (["matplotlib"], "nlgc.plot.surrogates(nlgc.test(*values, pvalue=nlgc.Permutation(3), "
                     "keep_surrogates=True))",
     'nlgc.plot needs matplotlib, which is not installed: pip install "nlgc[plot]"'),
    (["pandas"], "nlgc.both_directions(*values).to_frame()",
     'to_frame needs pandas, which is not installed: pip install "nlgc[pandas]"'),
    (["statsmodels"], "import pandas, nlgc.batch; "
                      "nlgc.batch.run(nlgc.batch.Plan(columns=['a', 'b']), "
                      "pandas.DataFrame({'a': values[0], 'b': values[1]}))",
     'nlgc.batch needs statsmodels, which is not installed: pip install "nlgc[batch]"'),
    (["tigramite"], "import nlgc.tigramite",
     'nlgc.tigramite needs tigramite, which is not installed: pip install "nlgc[discovery]"'),
    (["causallearn"], "import nlgc.causallearn",
     'nlgc.causallearn needs causallearn, which is not installed: '
     'pip install "nlgc[discovery]"'),
    (["statsmodels"], "nlgc.network(None)",
     'nlgc.network needs statsmodels, which is not installed: pip install "nlgc[batch]"'),
], ids=["rolling", "plot", "to_frame", "batch-run", "tigramite", "causallearn", "network"])
def test_a_function_without_its_extra_raises_module_not_found(tmp_path, modules, code, message):
    done = hidden(modules, f"""
        import numpy, nlgc
        values = numpy.random.default_rng(1).standard_normal((2, 60))
        try:
            {code}
        except ModuleNotFoundError as error:
            print(error.name, error, sep=": ")
        """, tmp_path)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == f"{modules[0]}: {message}\n"
