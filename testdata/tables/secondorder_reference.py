#!/usr/bin/env python3
"""Reference values of the second-order table interpolation for uneven.txt.

Run once; its output is kept as secondorder_reference.txt so that the tests
need no Python. The spline is evaluated with the Cox-de Boor recursion, not
with the closed-form basis the reader uses: four knots t0 < t1 <= x <= t2 < t3
chosen as the reader chooses them, control points the means of neighbouring
knot values, the knot values taken by linear interpolation (or extrapolation)
of the table.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name):
    rows = []
    with open(os.path.join(HERE, name)) as f:
        for line in f:
            if line.strip():
                rows.append([float(v) for v in line.split()])
    return [r[0] for r in rows], [r[1] for r in rows]


def linear(xs, ys, x):
    n = len(xs)
    if x < xs[0]:
        return ys[0] + (x - xs[0]) * (ys[1] - ys[0]) / (xs[1] - xs[0])
    if x > xs[-1]:
        return ys[-1] + (x - xs[-1]) * (ys[-1] - ys[-2]) / (xs[-1] - xs[-2])
    for j in range(1, n):
        if xs[j] >= x:
            return ys[j - 1] + (x - xs[j - 1]) * (ys[j] - ys[j - 1]) / (xs[j] - xs[j - 1])
    return ys[-1]


def interval(xs, x):
    """First row of the interval: x in [x0, x1) gives 0, x in (x_{i}, x_{i+1}] gives i."""
    n = len(xs)
    if x < xs[0] or (xs[0] <= x < xs[1]):
        return 0
    if x > xs[-1]:
        return n - 1
    for j in range(1, n):
        if xs[j] >= x:
            return j - 1
    return n - 1


def knots(xs, x):
    n = len(xs)
    i = interval(xs, x)
    if i == 0 and x <= xs[0]:
        h = xs[1] - xs[0]
        m = 0
        while xs[0] - m * h > x:
            m += 1
        t1 = xs[0] - m * h
        t2 = xs[0] if m == 1 else t1 + h
        t3 = xs[1] if m == 1 else (xs[0] if m == 2 else t1 + 2 * h)
        return t1 - h, t1, t2, t3
    if i == 0:
        return xs[0] - (xs[1] - xs[0]), xs[0], xs[1], xs[2]
    if i == n - 1:
        h = xs[-1] - xs[-2]
        m = 0
        while xs[-1] + m * h < x:
            m += 1
        t2 = xs[-1] + m * h
        return t2 - 2 * h, t2 - h, t2, t2 + h
    t3 = xs[i + 2] if i + 2 < n else xs[-1] + (xs[-1] - xs[-2])
    return xs[i - 1], xs[i], xs[i + 1], t3


def basis(t, j, k, x, right_closed):
    """Cox-de Boor: B_{j,k} on the knot vector t. The degree-0 pieces are
    closed on the side of the evaluated piece [t1, t2] where x lies."""
    if k == 0:
        if right_closed:
            return 1.0 if t[j] < x <= t[j + 1] else 0.0
        return 1.0 if t[j] <= x < t[j + 1] else 0.0
    left = 0.0
    if t[j + k] != t[j]:
        left = (x - t[j]) / (t[j + k] - t[j]) * basis(t, j, k - 1, x, right_closed)
    right = 0.0
    if t[j + k + 1] != t[j + 1]:
        right = (t[j + k + 1] - x) / (t[j + k + 1] - t[j + 1]) * basis(t, j + 1, k - 1, x, right_closed)
    return left + right


def spline(xs, ys, x):
    t0, t1, t2, t3 = knots(xs, x)
    v = [linear(xs, ys, t) for t in (t0, t1, t2, t3)]
    c = [(v[0] + v[1]) / 2, (v[1] + v[2]) / 2, (v[2] + v[3]) / 2]
    # Outer knots do not act on [t1, t2]; any values outside will do.
    t = [t0 - 1.0, t0, t1, t2, t3, t3 + 1.0]
    return sum(c[j] * basis(t, j, 2, x, x > t1) for j in range(3))


def main():
    xs, ys = load("uneven.txt")
    points = [-1.3, -0.5, -0.2, 0.0, 0.25, 0.5, 1.0, 1.5, 1.7, 2.5, 3.2, 3.9, 4.0, 4.6, 6.1]
    with open(os.path.join(HERE, "secondorder_reference.txt"), "w") as out:
        out.write("# x  value (second order, uneven.txt, column 1)\n")
        for x in points:
            out.write("%.17g %.17g\n" % (x, spline(xs, ys, x)))


if __name__ == "__main__":
    main()
