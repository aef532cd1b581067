import threading

import zarazi
from conftest import EXAMPLES


def test_threads_at_once_draw_what_one_thread_draws():
    charts = [zarazi.Chart(e) for e in EXAMPLES[:8]]
    expected = [c.render(size=(160, 120)) for c in charts]
    found = {}

    def work(k):
        found[k] = [charts[(k + i) % len(charts)].render(size=(160, 120)) for i in range(len(charts))]

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for k in range(4):
        assert found[k] == [expected[(k + i) % len(charts)] for i in range(len(charts))]


def test_rendering_lets_other_threads_run():
    # While one thread renders a large picture, the main thread goes on counting: it could not
    # if the render held the GIL.
    chart = zarazi.Chart(EXAMPLES[0], size=(800, 600), antialias=4)
    worker = threading.Thread(target=chart.render)
    count = 0
    worker.start()
    while worker.is_alive():
        count += 1
    worker.join()
    assert count > 1000
