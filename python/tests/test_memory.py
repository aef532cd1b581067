def test_memory_stays_flat_over_two_thousand_renders(memory_probe):
    before, after = memory_probe
    # A leak of even one small bitmap per render (64 x 48 x 3 bytes) would add 18 MiB.
    assert after - before < 4096, f"{after - before} KiB more after 2000 renders"
