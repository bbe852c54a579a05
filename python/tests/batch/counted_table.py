"""A table that counts, in each process, how often it arrives there (is unpickled): the Dask
engine must send the data to a worker once, not with every task."""

from nlgc.batch import Table

_arrivals = 0


def _arrive(names, series, errors):
    global _arrivals
    _arrivals += 1
    return CountedTable(names, series, errors)


class CountedTable(Table):
    def __reduce__(self):
        return _arrive, (self.names, self.series, self.errors)


def arrivals() -> int:
    return _arrivals
