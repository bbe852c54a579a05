"""The surrogates in pieces, as a cluster would compute them, give the bits of one call."""

import dataclasses

import numpy as np
import pytest

import nlgc
from conftest import random_series

# Ordinary data: any warning of the module is a fault.
pytestmark = pytest.mark.filterwarnings("error")

X, Y, Q = random_series(seed=21, count=3, N=150)
OPTIONS = dict(lags={"y": 2}, transform="ranks", surrogates=11, neighbours=4, seed=99)


def test_pieces_of_surrogates_summarise_to_the_whole_test():
    whole = nlgc.test(X, Y, [Q], pvalue="permutation", **OPTIONS)
    pieces = [nlgc.surrogate_statistics(X, Y, [Q], first=first, count=count, **OPTIONS)
              for first, count in ((0, 4), (4, 0), (4, 7))]
    T2_z = np.concatenate([piece[0] for piece in pieces])
    HJ_z = np.concatenate([piece[1] for piece in pieces])
    observed = nlgc.test(X, Y, [Q], **OPTIONS)
    summary = nlgc.summarise_surrogates(observed, T2_z, HJ_z, surrogates=11, neighbours=4,
                                        seed=99)
    assert dataclasses.replace(observed, permutation=summary) == whole
    assert summary.surrogates == 11 and summary.neighbours == 4 and summary.seed == 99
    assert (T2_z >= whole.T2_z).sum() + 1 == round(summary.p_T2 * 12)
