"""The cost model counts an embedding's coordinates as the library does."""

import pytest

from batch_support import USE_FAKE

from nlgc.batch import PlannedTest
from nlgc.batch.cost import coordinates_of, generated_table
from nlgc.batch.execution import run_test


@pytest.mark.skipif(USE_FAKE, reason="the library's count needs the compiled module")
@pytest.mark.parametrize("lags", [(1, 1, ()), (1, 1, (1,)), (2, 3, (1, 4)), (4, 1, (2, 2, 1))])
def test_coordinates_are_those_of_the_librarys_result(lags):
    conditioning = tuple(f"q{i}" for i in range(len(lags[2])))
    test = PlannedTest(cause="x", effect="y", conditioning=conditioning, lag_cause=lags[0],
                       lag_effect=lags[1], lag_conditioning=lags[2], transform="standardise",
                       bandwidth=None, sharpening_bandwidth=None, variance_lags=None,
                       surrogates=0, neighbours=5, seed=0)
    row = run_test(test, generated_table(test, 60), threads=1)
    assert not row.get("error")
    assert coordinates_of(test) == row["d"]
