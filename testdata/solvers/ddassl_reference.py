#!/usr/bin/env python3
"""Reference solutions of the DDASSL test problems, computed once.

Writes ddassl_reference.txt beside this script. Each problem is solved in
its equivalent ODE form by SciPy's Radau method at very tight tolerances,
independently of the solver under test. Needs numpy and scipy; the tests
only read the text file.

Lines: problem name, time, then the solution components.
"""
import os

import numpy as np
from scipy.integrate import solve_ivp

G = 9.81


def robertson(t, y):
    y1, y2 = y
    y3 = 1.0 - y1 - y2
    return [-0.04 * y1 + 1.0e4 * y2 * y3, 0.04 * y1 - 1.0e4 * y2 * y3 - 3.0e7 * y2 * y2]


def pendulum_multiplier(x, y, u, v):
    # From the second derivative of the length constraint x^2 + y^2 = 1.
    return (u * u + v * v - G * y) / (x * x + y * y)


def pendulum(t, s):
    x, y, u, v = s
    lam = pendulum_multiplier(x, y, u, v)
    return [u, v, -lam * x, -lam * y - G]


def main():
    lines = []
    times = [0.4 * 10.0**k for k in range(0, 7)]
    sol = solve_ivp(robertson, (0.0, times[-1]), [1.0, 0.0], method="Radau", t_eval=times,
                    rtol=1e-13, atol=1e-20, dense_output=False)
    assert sol.success
    for t, y1, y2 in zip(sol.t, sol.y[0], sol.y[1]):
        lines.append("robertson %.17g %.17g %.17g %.17g" % (t, y1, y2, 1.0 - y1 - y2))

    times = [0.5, 1.0, 2.0, 3.0, 5.0]
    sol = solve_ivp(pendulum, (0.0, times[-1]), [1.0, 0.0, 0.0, 0.0], method="Radau", t_eval=times,
                    rtol=1e-13, atol=1e-14)
    assert sol.success
    for i, t in enumerate(sol.t):
        x, y, u, v = sol.y[:, i]
        lines.append("pendulum %.17g %.17g %.17g %.17g %.17g %.17g"
                     % (t, x, y, u, v, pendulum_multiplier(x, y, u, v)))

    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "ddassl_reference.txt"), "w") as out:
        out.write("# problem t components (see ddassl_reference.py)\n")
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
