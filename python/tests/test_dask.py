import pytest

distributed = pytest.importorskip("distributed")
import dask.bag  # noqa: E402

import zarazi  # noqa: E402
import zarazi.dask  # noqa: E402


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True, dashboard_address=None,
                                  silence_logs=40) as cluster, distributed.Client(cluster) as client:
        yield client


def test_a_cluster_of_four_processes_draws_what_one_process_draws(client, batch):
    charts, pictures = batch
    assert zarazi.dask.render(charts, client) == pictures


def test_a_bag_in_gives_a_bag_out(client, batch):
    charts, pictures = batch
    bag = dask.bag.from_sequence(charts[:40] + [zarazi.Chart(charts[40])], npartitions=4)
    out = zarazi.dask.render(bag)
    assert isinstance(out, dask.bag.Bag) and out.compute() == pictures[:41]


def test_failures_are_reported_per_chart(client, batch):
    charts, pictures = batch
    with pytest.raises(zarazi.BatchError) as e:
        zarazi.dask.render(charts[:3] + [{"kind": "pie", "series": [{"values": [0, 0]}]}], client)
    assert list(e.value.errors) == [3] and e.value.results[:3] == pictures[:3]
    assert "must not all be 0" in str(e.value.errors[3])
