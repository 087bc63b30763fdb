#!/usr/bin/env python3
"""The driver's --plot output: a picture of the run in each format, its size,
and the refusal of unknown formats and sizes.

usage: check_plot.py KORVEX MODEL_FILE WORKDIR"""
import os
import struct
import sys
import zlib

from driverchecks import check, finish, runner

korvex, model, workdir = sys.argv[1:4]
run = runner(korvex)


def png_pixels(path):
    """Width, height and rows of RGB(A) pixels of an 8-bit PNG (filters undone)."""
    data = open(path, "rb").read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 4
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            channels = {2: 3, 6: 4}[color]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


png = os.path.join(workdir, "plot.png")
r = run("run", model, "--finish", "10", "--csv", os.path.join(workdir, "plot.csv"), "--plot", png,
        "--plot-size", "320x200")
check(r.returncode == 0, f"--plot png exits {r.returncode}: {r.stderr}")
w, h, rows = png_pixels(png)
check((w, h) == (320, 200), f"png size {w}x{h}")
# The curves are drawn in the first two curve colours (blue, magenta).
colours = {p for row in rows for p in row}
check((0, 0, 255) in colours, "no blue curve pixel")
check((255, 0, 255) in colours, "no magenta curve pixel")

for ext, magic in (("pdf", b"%PDF"), ("svg", b"<?xml")):
    path = os.path.join(workdir, "plot." + ext)
    r = run("run", model, "--finish", "1", "--csv", os.path.join(workdir, "plot.csv"), "--plot", path)
    check(r.returncode == 0, f"--plot {ext} exits {r.returncode}: {r.stderr}")
    check(open(path, "rb").read(5).startswith(magic), f"{path} does not start with {magic!r}")

for args in (("--plot", os.path.join(workdir, "plot.bmp")), ("--plot-size", "0x10"), ("--plot-size", "640")):
    r = run("run", model, "--finish", "1", *args)
    check(r.returncode == 2, f"{args} exits {r.returncode}")

r = run("run", model, "--finish", "1", "--csv", os.path.join(workdir, "plot.csv"), "--plot",
        os.path.join(workdir, "no such folder", "plot.png"))
check(r.returncode == 1 and "cannot write the plot" in r.stderr, f"unwritable plot exits {r.returncode}")

# An experiment that specifies two graph plots: each is drawn as specified,
# the first into the file given, the second into the file with "-2".
def graph_block(title, variable, colour):
    keys = [("UseWindowsDefaultColors", "1"), ("BGColor", "12632256"), ("DrawGrid", "1"),
            ("GridColor", "15780518"), ("XTicks", "10"), ("YTicks", "10"), ("ZTicks", "10"),
            ("PlotBGColor", "16777215"), ("XLinear", "1"), ("YLinear", "1"), ("ZLinear", "1"),
            ("ShowPlotTitle", "1"), ("TitlePosition", "1"), ("ShowTitle", "1"), ("Title", f'"{title}"'),
            ("TitleColor", "0"), ("LabelColor", "0"), ("ValuesColor", "0"), ("ShowXValues", "1"),
            ("Use3DLook", "1")]
    for font in ("Title", "Values", "Label"):
        keys += [(font + "Height", "16"), (font + "PitchFamily", "34"), (font + "FontName", '"Arial"'),
                 (font + "Weight", "400"), (font + "Italic", "0"), (font + "Underline", "0"),
                 (font + "StrikeOut", "0")]
    keys += [("SharedXAxis", "1"), ("SharedYAxis", "1"), ("SharedZAxis", "0")]
    lines = ["GraphPlot"] + [f"{k}\t{v}" for k, v in keys]
    lines += ["1", "Minimum\t0", "Maximum\t10", "Linear\t1", "Scaling\t3", 'Label\t"time"',
              "1", "Minimum\t-2", "Maximum\t2", "Linear\t1", "Scaling\t1", f'Label\t"{variable}"', "0",
              "1", f"LineColor\t{colour}", "LineStyle\t0", f"TickColor\t{colour}", "TickStyle\t5\t10",
              "LineThickness\t1", "LineOrder\t1", "ShowYValues\t1", "ShowXUnit\t1", "ShowYUnit\t1",
              'TRUE\t"time"', f'TRUE\t"{variable}"', "FALSE"]
    return "\n".join(lines)


experiment = open(os.path.splitext(model)[0] + ".exp").read()
head, rest = experiment.split("[Plot Specifications]\n", 1)
rest = rest[rest.index("\n\n"):]
specs = "\n".join(['2', '"x"', '"v"', "2", graph_block("Position", "x", 255), graph_block("Velocity", "v", 32768)])
plotted = os.path.join(workdir, "plotted.exp")
with open(plotted, "w") as f:
    f.write(head + "[Plot Specifications]\n" + specs + rest)
first, second = os.path.join(workdir, "specified.png"), os.path.join(workdir, "specified-2.png")
for path in (first, second):
    if os.path.exists(path):
        os.remove(path)
r = run("run", model, "--experiment", plotted, "--csv", os.path.join(workdir, "plot.csv"), "--plot", first,
        "--plot-size", "320x200")
check(r.returncode == 0, f"--plot with plot specifications exits {r.returncode}: {r.stderr}")
for path, colour in ((first, (255, 0, 0)), (second, (0, 128, 0))):
    check(os.path.exists(path), f"{path} was not written")
    if os.path.exists(path):
        w, h, rows = png_pixels(path)
        colours = {p for row in rows for p in row}
        check((w, h) == (320, 200), f"{path} size {w}x{h}")
        check(colour in colours, f"{path} has no pixel of its curve's colour {colour}")
        check((255, 0, 255) not in colours, f"{path} is the default plot, not the specified one")

# Without plot specifications the plot draws the model's output variables
# (position, velocity: the first two curve colours, and no third curve in
# red for a state or a rate); --plot-vars chooses; a model without outputs
# plots its states.
def curve_colours(args, name):
    path = os.path.join(workdir, name)
    r = run("run", *args, "--csv", os.path.join(workdir, "plot.csv"), "--plot", path, "--plot-size", "320x200")
    check(r.returncode == 0, f"{args} exits {r.returncode}: {r.stderr}")
    if r.returncode != 0:
        return set()
    return {p for row in png_pixels(path)[2] for p in row} & {(0, 0, 255), (255, 0, 255), (255, 0, 0), (0, 255, 0)}


BLUE, MAGENTA, RED = (0, 0, 255), (255, 0, 255), (255, 0, 0)
check(curve_colours([model, "--finish", "10"], "outputs.png") == {BLUE, MAGENTA},
      "the default plot does not draw just the two outputs")
check(curve_colours([model, "--finish", "10", "--plot-vars", "dv"], "chosen.png") == {BLUE},
      "--plot-vars dv does not draw one curve")
check(curve_colours([model, "--finish", "10", "--plot-vars", "x,v,dv"], "chosen3.png") == {BLUE, MAGENTA, RED},
      "--plot-vars x,v,dv does not draw three curves")
# The experiment's plots give way to the variables asked for.
check(curve_colours([model, "--experiment", plotted, "--plot-vars", "x"], "chosen_exp.png") == {BLUE},
      "--plot-vars does not replace the experiment's plots")
r = run("run", model, "--finish", "1", "--plot", os.path.join(workdir, "bad.png"), "--plot-vars", "position,nosuch")
check(r.returncode == 2 and "--plot-vars" in r.stderr and '"nosuch"' in r.stderr,
      f"an unknown --plot-vars name exits {r.returncode}: {r.stderr}")
stateless = os.path.join(workdir, "plot_states.l")
text = open(model).read()
with open(stateless, "w") as f:
    f.write(text.replace("#DVariable 2\n#real position\n#real velocity\n", "").split("#Eoutputs")[0])
check(curve_colours([stateless, "--finish", "10"], "states.png") == {BLUE, MAGENTA},
      "a model without outputs does not plot its two states")
r = run("run", stateless, "--finish", "1", "--csv", os.path.join(workdir, "plot.csv"))
check(r.returncode == 0 and "dv" in open(os.path.join(workdir, "plot.csv")).readline(),
      "the model without outputs does not run")

finish()
