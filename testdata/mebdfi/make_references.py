#!/usr/bin/python3
# Writes the reference solutions of the MEBDFI tests, computed once with
# SciPy's Radau IIA integrator at tight tolerances (ODE forms of the
# problems; the pendulum's multiplier follows from its state).
# Run from this folder: ./make_references.py
import numpy as np
from scipy.integrate import solve_ivp

RTOL, ATOL = 1e-12, 1e-14


def robertson(t, y):
    return [-0.04 * y[0] + 1e4 * y[1] * y[2],
            0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] ** 2,
            3e7 * y[1] ** 2]


def hires(t, y):
    return [-1.71 * y[0] + 0.43 * y[1] + 8.32 * y[2] + 0.0007,
            1.71 * y[0] - 8.75 * y[1],
            -10.03 * y[2] + 0.43 * y[3] + 0.035 * y[4],
            8.32 * y[1] + 1.71 * y[2] - 1.12 * y[3],
            -1.745 * y[4] + 0.43 * y[5] + 0.43 * y[6],
            -280.0 * y[5] * y[7] + 0.69 * y[3] + 1.71 * y[4] - 0.43 * y[5] + 0.69 * y[6],
            280.0 * y[5] * y[7] - 1.81 * y[6],
            -280.0 * y[5] * y[7] + 1.81 * y[6]]


G = 9.81


def pendulum(t, z):
    # Unit length: the multiplier that keeps x^2 + y^2 = 1.
    x, y, u, v = z
    lam = u * u + v * v - G * y
    return [u, v, -lam * x, -lam * y - G]


def write(name, header, times, rows):
    with open(name, "w") as f:
        f.write("# " + header + "\n")
        for t, row in zip(times, rows):
            f.write(repr(float(t)) + " " + " ".join(repr(float(v)) for v in row) + "\n")


def solve(f, y0, times, t_end):
    sol = solve_ivp(f, (0.0, t_end), y0, method="Radau", rtol=RTOL, atol=ATOL, t_eval=times, dense_output=False)
    assert sol.success
    return sol.y.T


times = [0.4, 4.0, 40.0, 400.0]
write("robertson.txt", "t y1 y2 y3 (Robertson, y(0) = (1, 0, 0))", times,
      solve(robertson, [1.0, 0.0, 0.0], times, 400.0))

times = [10.0, 321.8122]
write("hires.txt", "t y1 .. y8 (HIRES)", times,
      solve(hires, [1.0, 0, 0, 0, 0, 0, 0, 0.0057], times, 321.8122))

times = [0.5, 1.0, 2.0, 3.0]
rows = solve(pendulum, [1.0, 0.0, 0.0, 0.0], times, 3.0)
rows = [list(r) + [r[2] ** 2 + r[3] ** 2 - G * r[1]] for r in rows]
write("pendulum.txt", "t x y u v lambda (unit pendulum, g = 9.81, from rest at (1, 0))", times, rows)
