import json
import pickle

import numpy as np
import pytest

import zarazi


def test_eight_processes_draw_what_one_process_draws(batch):
    charts, pictures = batch
    assert zarazi.render_many(charts, processes=8) == pictures


def test_a_failed_chart_is_reported_and_the_others_are_kept(batch, tmp_path):
    charts, pictures = batch
    some = charts[:5] + [{"kind": "pie", "series": [{"values": [1, -1]}]}] + charts[5:8] + [str(tmp_path / "no.json")]
    with pytest.raises(zarazi.BatchError) as e:
        zarazi.render_many(some, processes=3, start_method="spawn")
    assert set(e.value.errors) == {5, 9}
    assert isinstance(e.value.errors[5], zarazi.ChartError) and e.value.errors[5].path == "/series/0/values/1"
    assert e.value.results[:5] == pictures[:5] and e.value.results[6:9] == pictures[5:8]
    returned = zarazi.render_many(some, processes=3, errors="return")
    assert returned[:5] == pictures[:5] and isinstance(returned[9], FileNotFoundError)


def test_outdir_gets_a_file_per_chart(batch, tmp_path):
    charts, pictures = batch
    # A generator is read once.
    paths = zarazi.render_many((c for c in charts[:3] + [zarazi.Chart(charts[3])]), processes=2, outdir=tmp_path)
    assert [p.rsplit("/", 1)[1] for p in paths] == ["chart-1.png", "chart-2.png", "chart-3.png", "chart-4.png"]
    assert [open(p, "rb").read() for p in paths] == pictures[:4]


@pytest.mark.parametrize("keywords", [{"start_method": "fork"}, {"processes": 0}, {"errors": "ignore"}])
def test_bad_batch_settings_are_refused(keywords):
    with pytest.raises(ValueError):
        zarazi.render_many([{"kind": "bar", "series": [{"values": [1]}]}], **keywords)


def test_a_chart_keeps_what_it_read(tmp_path):
    values = np.array([3.0, 5, 4])
    path = tmp_path / "sales.json"
    path.write_text(json.dumps({"kind": "bar", "series": [{"values": [1, 2, 3]}], "size": {"width": 96, "height": 72}}))
    charts = [zarazi.Chart(kind="bar", series=[{"values": values}], size=(96, 72)), zarazi.Chart(path),
              zarazi.Chart(str(path), title="Sales"), zarazi.Chart(zarazi.Chart(path), legend=False)]
    pictures = [c.render() for c in charts]
    # What the chart was made from changes afterwards.
    values[:] = [9, 1, 9]
    path.write_text(json.dumps({"kind": "pie", "series": [{"values": [1, 1]}]}))
    assert [c.render() for c in charts] == pictures
    assert [pickle.loads(pickle.dumps(c)).render() for c in charts] == pictures
    assert zarazi.render_many(charts, processes=2) == pictures
