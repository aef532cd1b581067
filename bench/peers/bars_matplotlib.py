"""The N x N 3D bar chart with matplotlib's bar3d, written as a 1024 x 768 PNG file."""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

n, out = int(sys.argv[1]), sys.argv[2]
i, j = np.meshgrid(np.arange(n), np.arange(n), indexing="ij")
i, j = i.ravel(), j.ravel()
pitch = 100.0 / n
heights = 5.0 + 40.0 * ((i * 31 + j * 17) % 100) / 100.0
t = j / max(n - 1, 1)
colors = np.stack([0.2 + 0.7 * t, np.full_like(t, 0.4), 0.9 - 0.6 * t], axis=1)
fig = plt.figure(figsize=(10.24, 7.68), dpi=100)
ax = fig.add_subplot(projection="3d")
ax.bar3d(-50 + pitch * i, -50 + pitch * j, 0, pitch * 0.7, pitch * 0.7, heights, color=colors, shade=True)
ax.set_axis_off()
fig.savefig(out, dpi=100)
