#!/usr/bin/python3
"""Reference values of the Fourier analysis of a plot's curves, computed once
with numpy through generate.reference. Two curves recorded over 40
equidistant times are analysed with the settings of each case. Output
plotcurves.txt: the times, the two runs, then per case and curve a line
  window subtractDc accurate output integrate sampleType n | curve | values | phase
(the phase empty unless output 0)."""
import numpy as np

from generate import reference

t = 0.05 * np.arange(40)
runs = {
    "y1": 1 + 2 * np.sin(2 * np.pi * 2.5 * t) + 0.5 * np.cos(2 * np.pi * 6.25 * t + 0.3),
    # A pulse late in the run: its phase falls through -180 degrees and on.
    "y2": np.exp(-((t - 0.6) / 0.15) ** 2),
}

cases = [(2, 1, 0, 0, 0, 0, 32), (1, 0, 1, 2, 1, 0, 32), (3, 1, 1, 1, 0, 1, 64)]
with open("plotcurves.txt", "w") as f:
    f.write("# times\n" + " ".join("%.17g" % a for a in t) + "\n")
    for name, v in runs.items():
        f.write("# " + name + "\n" + " ".join("%.17g" % a for a in v) + "\n")
    for c in cases:
        for name, v in runs.items():
            values, phase = reference(t, v, *c)
            f.write("%d %d %d %d %d %d %d | %s | %s | %s\n" % (c + (name, values, phase)))
