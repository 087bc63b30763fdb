#!/usr/bin/env python3
"""Reads a .n data file from its format alone, independently of the
library: an optional header ('t', the column count and one quoted name a
line; or 'b', a little-endian int32 count and the quoted names back to
back), then text rows of numbers or raw little-endian doubles.

Usage: read_datafile.py FILE [COLUMNS]  (COLUMNS: for a file without a
header). Prints "names" and the names, then one line per row with each
value as %.17g; exits 1 on a malformed file."""
import struct
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    names = []
    if data[:1] == b"t":
        lines = data.split(b"\r\n")
        if lines[0] != b"t":
            sys.exit("text header: no CR LF after 't'")
        count = int(lines[1])
        names = [line.decode().strip('"') for line in lines[2:2 + count]]
        body = b"\r\n".join(lines[2 + count:])
        values = [float(v) for v in body.split()]
        rows = [values[i:i + count] for i in range(0, len(values) - count + 1, count)]
        if len(values) % count:
            sys.exit("text rows: a row is cut short")
    elif data[:1] == b"b":
        (count,) = struct.unpack_from("<i", data, 1)
        at = 5
        for _ in range(count):
            if data[at:at + 1] != b'"':
                sys.exit("binary header: a name without its quote")
            end = data.index(b'"', at + 1)
            names.append(data[at + 1:end].decode())
            at = end + 1
        body = data[at:]
        if len(body) % (8 * count):
            sys.exit("binary rows: a row is cut short")
        rows = [list(struct.unpack_from("<%dd" % count, body, i)) for i in range(0, len(body), 8 * count)]
    else:
        count = int(sys.argv[2])
        values = [float(v) for v in data.split()]
        rows = [values[i:i + count] for i in range(0, len(values), count)]
    print("names", *names)
    for row in rows:
        print(" ".join("%.17g" % v for v in row))


main()
