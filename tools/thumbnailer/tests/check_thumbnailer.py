#!/usr/bin/env python3
"""Runs the model-file thumbnailer as a file manager does: the command line
comes from the korvex.thumbnailer entry, the PNG it writes is decoded here
with the standard library and compared pixel by pixel with the icon block
stored in the model file. Also checks the MIME type entry with
update-mime-database.

usage: check_thumbnailer.py THUMBNAILER SOURCE_DIR WORK_DIR
"""

import os
import shutil
import struct
import subprocess
import sys
import zlib

# Every program this script starts has a home, configuration folder and
# profile of the script's own, never the user's (scripts/testhome.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
import testhome  # noqa: E402

testhome.use_own_home()

thumbnailer, source_dir, work_dir = sys.argv[1:4]
work = os.path.join(work_dir, "thumbnailer_check_%d" % os.getpid())
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def header(version, icon, info, model):
    return struct.pack("<4i", version, icon, info, model)


def icon_pixel(x, y):
    """The stored picture: red 8x, green 8y, blue 200 - 4x."""
    return (8 * x, 8 * y, 200 - 4 * x)


def icon_block():
    rows = []
    for y in range(32):
        for x in range(32):
            r, g, b = icon_pixel(x, y)
            rows.append(bytes((b, g, r)))
    return struct.pack("<I", 24) + b"".join(rows)


def read_png(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    pos, idat, width = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG format"
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


# The command line the file manager builds from the entry.
entry = open(os.path.join(source_dir, "korvex.thumbnailer")).read().splitlines()
fields = dict(line.split("=", 1) for line in entry if "=" in line)
check(fields.get("MimeType") == "application/x-korvex-model;", "the entry names the model file type")


def run(size, infile, outfile):
    argv = fields["Exec"].split()
    argv[0] = thumbnailer
    argv = [a.replace("%s", str(size)).replace("%i", infile).replace("%o", outfile) for a in argv]
    return subprocess.run(argv, capture_output=True, text=True, timeout=60)


files = {
    "icon": header(3, 3076, 5, 7) + icon_block() + b"about" + b"model m",
    "old": b"model text of the older generation",
    "noicon": header(3, 0, 0, 7) + b"model m",
    "garbage": header(3, -40, 2, 2) + b"xxyy",
}
for name, data in files.items():
    with open(os.path.join(work, name + ".kv"), "wb") as f:
        f.write(data)
os.symlink(os.path.join(work, "icon.kv"), os.path.join(work, "link.kv"))

pictures = {}
for name in ("icon", "link", "old", "noicon", "garbage", "missing"):
    for size in (32, 128):
        out = os.path.join(work, "%s-%d.png" % (name, size))
        result = run(size, os.path.join(work, name + ".kv"), out)
        check(result.returncode == 0, "%s at %d: exit %d %s" % (name, size, result.returncode, result.stderr))
        if result.returncode == 0:
            pictures[name, size] = read_png(out)

for name in ("icon", "link"):
    for size in (32, 128):
        width, height, rows = pictures[name, size]
        check((width, height) == (size, size), "%s at %d has its size" % (name, size))
        scale = size // 32
        wrong = [(x, y) for y in range(size) for x in range(size)
                 if rows[y][x] != icon_pixel(x // scale, y // scale)]
        check(not wrong, "%s at %d shows the stored icon (first wrong pixel %s)" % (name, size, wrong[:1]))

standard = pictures["missing", 32][2]
for name in ("old", "noicon", "garbage"):
    check(pictures[name, 32][2] == standard, "%s shows the standard icon" % name)
check(standard != pictures["icon", 32][2], "the standard icon differs from a stored one")
check(len({p for row in standard for p in row}) > 3, "the standard icon is a picture, not a plain square")

# Arguments a file manager would never give are refused with exit 2.
for argv in ([thumbnailer], [thumbnailer, "-s", "0", "a", "b"], [thumbnailer, "-s", "12x", "a", "b"],
             [thumbnailer, "-s", "4096", "a", "b"]):
    result = subprocess.run(argv, capture_output=True, text=True, timeout=60)
    check(result.returncode == 2 and "usage" in result.stderr, "refused: %s" % argv[1:])
unwritable = run(32, os.path.join(work, "icon.kv"), os.path.join(work, "no-such-folder", "x.png"))
check(unwritable.returncode == 1, "an output that cannot be written gives exit 1")

# The MIME type entry as the desktop installs it.
update = shutil.which("update-mime-database")
if not update:
    check(False, "update-mime-database is missing: install the Debian package shared-mime-info")
else:
    mime = os.path.join(work, "mime")
    os.makedirs(os.path.join(mime, "packages"))
    shutil.copy(os.path.join(source_dir, "korvex-model.xml"), os.path.join(mime, "packages"))
    result = subprocess.run([update, "-V", mime], capture_output=True, text=True, timeout=120)
    check(result.returncode == 0 and "error" not in result.stderr.lower(),
          "update-mime-database accepts the entry: %s" % result.stderr.strip())
    globs = open(os.path.join(mime, "globs2")).read() if os.path.exists(os.path.join(mime, "globs2")) else ""
    check("application/x-korvex-model:*.kv" in globs, "model files are matched by *.kv")

if failures:
    sys.exit(1)
print("thumbnailer: all checks passed; pictures in", work)
