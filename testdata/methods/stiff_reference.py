#!/usr/bin/env python3
"""Reference solutions of the stiff test problems of the implicit methods,
computed once.

Writes stiff_reference.txt beside this script. Needs scipy (Debian:
python3-scipy); the tests only read the text file.

Each problem is integrated with the Fortran LSODA code (scipy's odeint) at
rtol 1e-12 and a tiny absolute tolerance, and checked against scipy's
Radau IIA (order 5) at rtol 1e-10 over the first part of the interval (all
of it for Robertson and HIRES): the two must agree to well below the error
bounds the tests use. HIRES is also checked against its published end value. Lines (whitespace separated, '#' starts a comment):
  <problem> <t> <y1> <y2> ...
Problems:
  robertson  y1' = -0.04 y1 + 1e4 y2 y3, y2' = 0.04 y1 - 1e4 y2 y3 - 3e7 y2^2,
             y3' = 3e7 y2^2, y(0) = (1, 0, 0)
  vanderpol  y1' = y2, y2' = 1000 ((1 - y1^2) y2 - y1), y(0) = (2, 0)
  hires      the eight-component HIRES problem of the stiff test set
             (Schaefer's plant physiology model), y(0) = (1, 0, 0, 0, 0, 0, 0, 0.0057)
"""
import os

import numpy as np
from scipy.integrate import odeint, solve_ivp


def robertson(t, y):
    return [-0.04 * y[0] + 1e4 * y[1] * y[2],
            0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] * y[1],
            3e7 * y[1] * y[1]]


MU = 1000.0


def vanderpol(t, y):
    return [y[1], MU * ((1.0 - y[0] * y[0]) * y[1] - y[0])]


def hires(t, y):
    y1, y2, y3, y4, y5, y6, y7, y8 = y
    return [-1.71 * y1 + 0.43 * y2 + 8.32 * y3 + 0.0007,
            1.71 * y1 - 8.75 * y2,
            -10.03 * y3 + 0.43 * y4 + 0.035 * y5,
            8.32 * y2 + 1.71 * y3 - 1.12 * y4,
            -1.745 * y5 + 0.43 * y6 + 0.43 * y7,
            -280.0 * y6 * y8 + 0.69 * y4 + 1.71 * y5 - 0.43 * y6 + 0.69 * y7,
            280.0 * y6 * y8 - 1.81 * y7,
            -280.0 * y6 * y8 + 1.81 * y7]


PROBLEMS = [
    ("robertson", robertson, [1.0, 0.0, 0.0], [0.4, 4.0, 40.0], 1e-20),
    ("vanderpol", vanderpol, [2.0, 0.0], [1.0, 100.0, 400.0, 1000.0, 2000.0], 1e-14),
    ("hires", hires, [1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0057], [1.0, 10.0, 321.8122], 1e-16),
]

# The published value of HIRES at its end point (test set for IVP solvers).
HIRES_PUBLISHED = [0.7371312573325668e-3, 0.1442485726316185e-3, 0.5888729740967575e-4,
                   0.1175651343283149e-2, 0.2386356198831331e-2, 0.6238968252742796e-2,
                   0.2849998395185769e-2, 0.2850001604814231e-2]


def lsoda(f, y0, times, atol):
    y = odeint(f, y0, [0.0] + times, rtol=1e-12, atol=atol, tfirst=True, mxstep=10**7)
    return y[1:]


def solve(f, y0, times, method, rtol, atol):
    result = solve_ivp(f, (0.0, times[-1]), y0, method=method, t_eval=times, rtol=rtol, atol=atol,
                       dense_output=False)
    assert result.success, result.message
    return result.y.T


def main():
    lines = ["# see stiff_reference.py"]
    for name, f, y0, times, atol in PROBLEMS:
        reference = lsoda(f, y0, times, atol)
        checked = [t for t in times if t <= 400.0]
        radau = solve(f, y0, checked, "Radau", 1e-10, atol)
        scale = np.maximum(np.abs(radau), 1e-8)
        assert np.max(np.abs(radau - reference[:len(checked)]) / scale) < 1e-6, name
        if name == "hires":
            assert np.max(np.abs(reference[-1] - HIRES_PUBLISHED) / np.abs(HIRES_PUBLISHED)) < 1e-7
        for t, y in zip(times, reference):
            lines.append(" ".join([name, repr(t)] + [repr(float(v)) for v in y]))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "stiff_reference.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
