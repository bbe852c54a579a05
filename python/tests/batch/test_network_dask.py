"""nlgc.network on a real Dask scheduler and two workers on 127.0.0.1: the same table and
matrix as on local cores."""

import pandas as pd
import pytest

from batch_support import USE_FAKE
from dask_cluster import dask_cluster

pytestmark = pytest.mark.skipif(USE_FAKE, reason="nlgc.network needs the compiled library")


def test_a_network_on_a_cluster_is_the_network_on_local_cores(tmp_path):
    import nlgc
    frame = nlgc.example(as_frame=True).iloc[:300]
    with dask_cluster(tmp_path / "cluster") as cluster:
        remote = nlgc.network(frame, scheduler_file=cluster.scheduler_file)
    local = nlgc.network(frame, cores=2)
    pd.testing.assert_frame_equal(remote.table, local.table)
    pd.testing.assert_frame_equal(remote.pvalues, local.pvalues)
