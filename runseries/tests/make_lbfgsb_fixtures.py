#!/usr/bin/python3
# Writes lbfgsb_fixtures.txt: the end points, values and evaluation counts
# of scipy's L-BFGS-B (numerical gradients, so every evaluation is counted
# as a run would be) on the optimisation test problems. Run once; the tests
# read the file and need no scipy.
import numpy as np
from scipy.optimize import minimize, rosen

problems = [
    ("rosenbrock", rosen, [-1.2, 1.0], [(-2, 2), (-2, 2)]),
    ("quadratic_corner", lambda v: (v[0] - 1) ** 2 + (v[1] - 1) ** 2, [3.0, -0.5], [(2, 4), (-1, 0)]),
    ("quadratic_face", lambda v: (v[0] - 5) ** 2, [1.0], [(0, 3)]),
    ("beale", lambda v: (1.5 - v[0] + v[0] * v[1]) ** 2 + (2.25 - v[0] + v[0] * v[1] ** 2) ** 2
     + (2.625 - v[0] + v[0] * v[1] ** 3) ** 2, [1.0, 1.0], [(-4.5, 4.5), (-4.5, 4.5)]),
    ("bowl", lambda v: (v[0] - 1) ** 2 + 10 * (v[1] + 2) ** 2, [0.0, 0.0], [(-5, 5), (-5, 5)]),
]

with open("lbfgsb_fixtures.txt", "w") as out:
    out.write("# name nfev f x...\n")
    for name, f, x0, bounds in problems:
        r = minimize(f, np.array(x0), method="L-BFGS-B", bounds=bounds)
        out.write(" ".join([name, str(r.nfev), repr(float(r.fun))] + [repr(float(v)) for v in r.x]) + "\n")
