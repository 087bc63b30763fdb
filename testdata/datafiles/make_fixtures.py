#!/usr/bin/env python3
"""Builds the data-file fixtures byte by byte from the file format: a text
and a binary file of the columns time and x for x' = -x, x(0) = 1, Euler
steps of 0.01 (x = 0.99^n), and a binary file cut in the middle of a row."""
import struct

rows = [(0.0, 1.0), (0.01, 0.99), (0.02, 0.9801)]

with open("decay_text.n", "wb") as f:
    f.write(b't\r\n2\r\n"time"\r\n"x"\r\n')
    for t, x in rows:
        f.write(("%.13g\t%.13g\r\n" % (t, x)).encode())

with open("decay_binary.n", "wb") as f:
    f.write(b"b" + struct.pack("<i", 2) + b'"time""x"')
    for t, x in rows:
        f.write(struct.pack("<dd", t, x))

with open("cut_binary.n", "wb") as f:
    f.write(b"b" + struct.pack("<i", 2) + b'"time""extra"')
    f.write(struct.pack("<dd", 1.5, -2.25))
    f.write(struct.pack("<d", 7.0))
