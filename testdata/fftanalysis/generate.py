#!/usr/bin/python3
"""Reference values of the Fourier analysis of recorded curves, computed
once with numpy (np.fft.fft, np.interp). Output cases.txt: per case a line
  window subtractDc accurate output integrate sampleType | values | phase
for the run below (the phase part empty unless output 0). Outputs use the
true DFT X of the N analysed samples: amplitude |X| dt, spectrum 2|X|/N,
density |X|^2/N, integration a running sum of y/S; phase in degrees,
unwrapped. `reference` also serves generate_plotcurves.py."""
import numpy as np


def window(kind, n):
    x = np.arange(n) / (n - 1)
    if kind == 1:
        return 0.54 + 0.46 * np.cos(np.pi * x)
    if kind == 2:
        return 0.5 * (1 + np.cos(np.pi * x))
    if kind == 3:
        half = np.arange(n) <= (n - 1) // 2
        return np.where(half, (1 - 2 * x * x) * (1 - x), 2 * (1 - x ** 3))
    return np.ones(n)


def reference(t, v, win, dc, acc, out, integ, st, n):
    """The values and the phase (empty unless output 0), as texts."""
    if st == 0:
        x = v[:n].copy()
        span = t[n - 1] - t[0]
    else:
        span = t[-1] - t[0]
        x = np.interp(t[0] + span / (n - 1) * np.arange(n), t, v)
    if dc:
        x = x - x.mean()
    x = x * window(win, n)
    dt = span / (n - 1)
    X = np.fft.fft(x)
    count = n // 2 + (0 if dc else 1) + (0 if acc else 1) - 1
    first = 1 if dc else 0
    bins = X[first:first + count]
    phase = []
    if out == 0:
        y = np.abs(bins) * dt
        phase = np.degrees(np.unwrap(np.angle(bins)))
    elif out == 1:
        y = 2 * np.abs(bins) / n
    else:
        y = np.abs(bins) ** 2 / n
    if integ:
        y = np.cumsum(y / span)
    return " ".join("%.17g" % a for a in y), " ".join("%.17g" % a for a in phase)


if __name__ == "__main__":
    N = 16
    # The recorded run: 23 times, not equidistant, and a signal on them.
    t = np.array([0.0, 0.1, 0.25, 0.3, 0.45, 0.5, 0.62, 0.7, 0.81, 0.9, 1.0, 1.1,
                  1.2, 1.33, 1.4, 1.5, 1.61, 1.7, 1.8, 1.92, 2.0, 2.1, 2.2])
    v = 1.5 + 2 * np.sin(2 * np.pi * 1.3 * t) + 0.7 * np.cos(2 * np.pi * 3.1 * t + 0.4) + 0.1 * t
    cases = [(0, 1, 0, 0, 0, 0), (0, 0, 0, 1, 0, 0), (1, 1, 1, 2, 0, 0), (2, 0, 1, 0, 0, 1),
             (3, 1, 0, 1, 0, 1), (2, 1, 0, 2, 1, 1), (1, 0, 1, 1, 1, 0)]
    with open("cases.txt", "w") as f:
        f.write("# times\n" + " ".join("%.17g" % a for a in t) + "\n")
        f.write("# values\n" + " ".join("%.17g" % a for a in v) + "\n")
        for c in cases:
            f.write("%d %d %d %d %d %d | %s | %s\n" % (c + reference(t, v, *c, N)))
