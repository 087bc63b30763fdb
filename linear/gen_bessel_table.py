#!/usr/bin/env python3
"""Writes besseltable.cpp: the poles of the phase-normalised Bessel
low-pass prototypes of orders 1 to 25, to double precision.

Row n holds the roots of the reverse Bessel polynomial
theta_n(s) = sum_k (2n-k)! / (2^(n-k) k! (n-k)!) s^k divided by
theta_n(0)^(1/n). Needs python3-mpmath; run from this folder.
"""
import mpmath

mpmath.mp.dps = 60


def row(n):
    coef = [mpmath.factorial(2 * n - k) / (2 ** (n - k) * mpmath.factorial(k) * mpmath.factorial(n - k))
            for k in range(n + 1)]
    roots = mpmath.polyroots(list(reversed(coef)), maxsteps=500, extraprec=400)
    scale = coef[0] ** (mpmath.mpf(1) / n)
    roots = [r / scale for r in roots]
    tiny = mpmath.mpf(10) ** -40
    real = [r for r in roots if abs(mpmath.im(r)) < tiny]
    upper = sorted((r for r in roots if mpmath.im(r) > tiny), key=lambda r: -mpmath.re(r))
    assert len(real) == n % 2 and len(upper) == n // 2
    poles = [(mpmath.re(r), mpmath.mpf(0)) for r in real]
    for r in upper:
        poles += [(mpmath.re(r), mpmath.im(r)), (mpmath.re(r), -mpmath.im(r))]
    product = mpmath.fprod(mpmath.sqrt(re * re + im * im) for re, im in poles)
    assert abs(product - 1) < mpmath.mpf(10) ** -40
    return poles


def main():
    out = [
        '// Poles of the phase-normalised Bessel low-pass prototypes, orders 1 to 25:',
        '// the roots of the reverse Bessel polynomial',
        '//   theta_n(s) = sum_k (2n - k)! / (2^(n-k) k! (n - k)!) s^k,',
        '// divided by theta_n(0)^(1/n), so that the pole magnitudes of every row',
        '// multiply to 1. Odd rows list their real pole first; conjugate pairs follow',
        '// one after the other. Generated with 60-digit arithmetic by',
        '// linear/gen_bessel_table.py.',
        '',
        '#include "linear/besseltable.h"',
        '',
        'namespace linear_detail {',
        '',
        'const BesselPole kBesselPoles[] = {',
    ]
    for n in range(1, 26):
        out.append('    // order %d' % n)
        for re, im in row(n):
            out.append('    {%r, %r},' % (float(re), float(im)))
    out += ['};', '', '}  // namespace linear_detail']
    with open('besseltable.cpp', 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
