#!/usr/bin/python3
"""Step response of (s + 3) / (s^3 + 2 s^2 + 3 s + 4), computed once with
scipy.signal.step on a fine grid; the tests interpolate between the rows."""
import numpy as np
from scipy import signal

t = np.linspace(0.0, 10.0, 1001)
_, y = signal.step(([1.0, 3.0], [1.0, 2.0, 3.0, 4.0]), T=t)
with open("third_order.txt", "w") as f:
    f.write("# t y\n")
    for a, b in zip(t, y):
        f.write("%.17g %.17g\n" % (a, b))
