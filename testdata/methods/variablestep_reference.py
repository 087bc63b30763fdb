#!/usr/bin/env python3
"""Reference data of the variable-step method tests, computed once.

Writes variablestep_reference.txt beside this script. Needs mpmath and
scipy (Debian: python3-mpmath, python3-scipy); the tests only read the text
file.

Lines (whitespace separated, '#' starts a comment):
  lotka <t> <x> <y>
      Lotka-Volterra x' = x (1.5 - y), y' = y (x - 3), x(0) = y(0) = 1,
      by mpmath's Taylor-series integrator at 30 digits.
  dop853 <problem> <tolerance> <t>
      the accepted step points of the published DOP853 (scipy's ode with
      'dop853': atol = rtol = tolerance, safety 0.9, fac1 0.33, fac2 6,
      beta 0, no maximum step, automatic first step) from t = 0 to 10, the
      start point included. Problems: oscillator (x1' = x2, x2' = -x1,
      x(0) = (1, 0)) and lotka (as above).
"""
import os

import mpmath
from scipy.integrate import ode

FINISH = 10.0


def lotka(t, s):
    x, y = s
    return [x * (1.5 - y), y * (x - 3.0)]


def oscillator(t, s):
    return [s[1], -s[0]]


def lotka_reference(lines):
    mpmath.mp.dps = 30
    solution = mpmath.odefun(lambda t, s: [s[0] * (mpmath.mpf("1.5") - s[1]), s[1] * (s[0] - 3)], 0, [1, 1])
    for t in (1, 2, 5, 10):
        x, y = solution(t)
        lines.append("lotka %d %s %s" % (t, mpmath.nstr(x, 20), mpmath.nstr(y, 20)))


def dop853_steps(lines, name, rhs, y0, tolerance):
    points = []
    solver = ode(rhs).set_integrator("dop853", atol=tolerance, rtol=tolerance, safety=0.9, dfactor=0.33,
                                     ifactor=6.0, beta=0.0, max_step=0.0, first_step=0.0, nsteps=100000)
    solver.set_solout(lambda t, y: points.append(t))
    solver.set_initial_value(y0, 0.0)
    solver.integrate(FINISH)
    assert solver.successful()
    for t in points:
        lines.append("dop853 %s %g %.17g" % (name, tolerance, t))


def main():
    lines = ["# see variablestep_reference.py"]
    lotka_reference(lines)
    dop853_steps(lines, "oscillator", oscillator, [1.0, 0.0], 1e-6)
    dop853_steps(lines, "lotka", lotka, [1.0, 1.0], 1e-8)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "variablestep_reference.txt")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
