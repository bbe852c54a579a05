"""``python3 -m nlgc COMMAND ...``: the module's commands (``batch``, ``plot``, ``network``)."""

import sys
from typing import Optional

USAGE = """usage: python3 -m nlgc batch [--help] FILE ... [options]
       python3 -m nlgc plot [--help] TABLE --out FILE.png [options]
       python3 -m nlgc network [--help] FILE ... [--out TABLE] [--plot FILE.png] [options]

commands:
  batch   run many tests (every ordered pair of a set of series, grids of lags, bandwidths
          and transforms) on all local cores or a Dask cluster, one row per test
  plot    draw the matrix of p-values of a batch's table into a picture
  network test every ordered pair of a table's series given the others, one row per
          pair, and draw the graph of the links"""


def main(argv: Optional[list[str]] = None) -> int:
    argv = sys.argv[1:] if argv is None else argv
    if not argv or argv[0] in ("-h", "--help"):
        print(USAGE)
        return 0 if argv else 2
    command, rest = argv[0], argv[1:]
    if command == "batch":
        from nlgc.batch.cli import main as batch_main
        return batch_main(rest)
    if command == "plot":
        from nlgc._plot_command import main as plot_main
        return plot_main(rest)
    if command == "network":
        from nlgc._network_command import main as network_main
        return network_main(rest)
    print(f"{USAGE}\npython3 -m nlgc: error: unknown command {command!r}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
