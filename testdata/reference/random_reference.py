#!/usr/bin/env python3
"""Reference values of the foundation's random generators after Reset(1).

An independent re-implementation, for the fixtures of
include/tests/random_test.cpp: the minimal standard generator
x <- 16807 x mod (2^31 - 1) behind a 32-entry shuffle table (8 warm-up
steps, then the table filled from index 31 down to 0), results scaled by
1/2147483647 and capped at 0.99999988; normal deviates by the polar method
(x from the first uniform draw, y from the second, the result y*f, x*f kept
for the next call).

Run: python3 testdata/reference/random_reference.py
"""
import math

M = 2147483647
A = 16807
NTAB = 32
NDIV = 1 + (M - 1) // NTAB
SCALE = 1.0 / M
CAP = 0.99999988


class Uniform:
    def __init__(self):
        self.state = 0
        self.last = 0
        self.table = [0] * NTAB

    def draw(self):
        if self.state <= 0 or self.last == 0:
            self.state = max(1, -self.state)
            for j in range(NTAB + 7, -1, -1):
                self.state = (A * self.state) % M  # exact integers, no Schrage needed
                if j < NTAB:
                    self.table[j] = self.state
            self.last = self.table[0]
        self.state = (A * self.state) % M
        j = self.last // NDIV
        self.last = self.table[j]
        self.table[j] = self.state
        return min(SCALE * self.last, CAP)

    def reset_keep(self):
        self.last = 0
        self.draw()


class Normal(Uniform):
    def __init__(self):
        super().__init__()
        self.spare = None

    def deviate(self):
        if self.spare is not None:
            s, self.spare = self.spare, None
            return s
        while True:
            x = 2.0 * self.draw() - 1.0
            y = 2.0 * self.draw() - 1.0
            r = x * x + y * y
            if 0.0 < r < 1.0:
                break
        f = math.sqrt(-2.0 * math.log(r) / r)
        self.spare = x * f
        return y * f

    def reset_keep(self):
        self.spare = None
        self.deviate()


def main():
    # The published check of the plain generator: from 1, the 10000th value.
    x = 1
    for _ in range(10000):
        x = (A * x) % M
    print("minimal standard x[10000] =", x)

    u = Uniform()
    u.reset_keep()
    print("uniform after Reset(1):")
    for _ in range(10):
        print("    %r," % u.draw())

    g = Normal()
    g.reset_keep()
    print("normal after Reset(1):")
    for _ in range(10):
        print("    %r," % g.deviate())


if __name__ == "__main__":
    main()
