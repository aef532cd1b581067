import io
import subprocess

import matplotlib.image
import numpy as np
import pytest

import zarazi
from conftest import EXAMPLES


def png_size(png):
    return int.from_bytes(png[16:20], "big"), int.from_bytes(png[20:24], "big")


def test_every_example_is_the_render_commands_picture(render_command, tmp_path):
    args = [render_command, "--size", "160x120", "--outdir", str(tmp_path)]
    for example in EXAMPLES:
        args += ["--chart", str(example)]
    subprocess.run(args, check=True, capture_output=True)
    for example in EXAMPLES:
        expected = (tmp_path / (example.stem + ".png")).read_bytes()
        assert zarazi.render(example, size=(160, 120)) == expected, example.name
        assert zarazi.Chart(str(example)).render(size=(160, 120)) == expected, example.name


def test_rgba_and_html_show_the_png_picture():
    chart = zarazi.Chart(EXAMPLES[0])
    png = chart.render(size=(120, 90))
    rgba = chart.render("rgba", size=(120, 90))
    decoded = np.round(matplotlib.image.imread(io.BytesIO(png), format="png") * 255).astype(np.uint8)
    assert rgba.shape == (90, 120, 4) and rgba.dtype == np.uint8
    assert np.array_equal(rgba[..., :3], decoded[..., :3]) and (rgba[..., 3] == 255).all()
    page = chart.render("html", size=(120, 90))
    assert page.startswith("<!DOCTYPE html>") and 'src="data:image/png;base64,' in page and "<area " in page


def test_size_antialias_and_overrides_win_over_the_chart():
    path = EXAMPLES[0]
    assert png_size(zarazi.render(path, size=(64, 48))) == (64, 48)
    chart = zarazi.Chart(path)
    assert png_size(chart.render()) == chart.size
    assert zarazi.render(path, size=(64, 48), antialias=1) != zarazi.render(path, size=(64, 48), antialias=4)
    retitled = zarazi.render(path, size=(64, 48), title="Another title")
    assert retitled != zarazi.render(path, size=(64, 48))
    assert zarazi.Chart(path, title="Another title").render(size=(64, 48)) == retitled


@pytest.mark.parametrize("call, error", [
    (lambda c: c.render("gif"), ValueError),
    (lambda c: c.render(size=(0, 10)), ValueError),
    (lambda c: c.render(size=(10, 20000)), ValueError),
    (lambda c: c.render(size=(10.5, 10)), TypeError),
    (lambda c: c.render(antialias=17), ValueError),
    (lambda c: zarazi.render(42), TypeError),
])
def test_bad_settings_are_refused(call, error):
    with pytest.raises(error):
        call(zarazi.Chart(kind="bar", series=[{"values": [1, 2]}]))


def test_save_leaves_no_partial_file(tmp_path):
    chart = zarazi.Chart(kind="bar", series=[{"values": [1, 2]}], size=(80, 60))
    target = tmp_path / "bars.png"
    assert chart.save(target) == target and target.read_bytes() == chart.render()
    with pytest.raises(OSError):
        chart.save(tmp_path / "missing" / "bars.png")
    # A picture that fails while rendering leaves neither the file nor a piece of it.
    (tmp_path / "broken.png").write_bytes(b"\x89PNG\r\n\x1a\nnot a picture")
    broken = zarazi.Chart(kind="bar", series=[{"values": [1, 2]}], background=f"image:{tmp_path / 'broken.png'}")
    with pytest.raises(Exception):
        broken.save(tmp_path / "failed.png")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["bars.png", "broken.png"]


def test_notebook_representations():
    chart = zarazi.Chart(kind="pie", series=[{"values": [1, 2, 3]}], size=(100, 80))
    # The page holds the picture, so a notebook gets it once; a front end that asks for
    # pictures only gets the PNG.
    assert list(chart._repr_mimebundle_()) == ["text/html"]
    assert chart._repr_mimebundle_(include={"image/png"}) == {"image/png": chart.render()}
    first, second = chart._repr_html_(), chart._repr_html_()
    # Two pages in one notebook keep their maps apart.
    name = first.split('<map name="')[1].split('"')[0]
    assert name != second.split('<map name="')[1].split('"')[0] and f'usemap="#{name}"' in first
