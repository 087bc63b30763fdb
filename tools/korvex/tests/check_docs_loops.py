#!/usr/bin/env python3
"""The algebraic-loop example of docs/model-files.md as a reader runs it: its
model, experiment and command line are written out and run, then the same
experiment with each of its three methods (Runge-Kutta 4,
Runge-Kutta-Fehlberg, Vode Adams) at algebraic tolerances from 1e-7 down to
1e-12. Every run must reach the finish time with the loop variable equal to
its closed form z = 0.5 y + sin t to the tolerance asked, and the state on
the closed form of y' = sin t - 0.5 y.

usage: check_docs_loops.py KORVEX DOC_FILE WORKDIR"""
import math
import os
import re
import sys

from driverchecks import check, code_blocks, finish, run_documented

driver, doc, workdir = sys.argv[1:4]
driver = os.path.abspath(driver)
folder = os.path.join(workdir, "docs_loops")
os.makedirs(folder, exist_ok=True)


blocks = code_blocks(open(doc).read())
model = next((b for b in blocks if b.startswith("Model loop")), None)
experiment = next((b for b in blocks if "AlgebraicTolerance" in b and b.startswith("[Initial Values]")), None)
command = next((b.strip() for b in blocks if b.startswith("korvex run loop.l")), None)
check(model is not None, "the page has no loop model")
check(experiment is not None, "the page has no experiment for the loop model")
check(command is not None, "the page has no korvex run command line for the loop model")
if model is None or experiment is None or command is None:
    finish()

with open(os.path.join(folder, "loop.l"), "w") as f:
    f.write(model)


def closed_y(t):
    # y' = sin t - 0.5 y, y(0) = 0.
    return 0.4 * math.sin(t) - 0.8 * math.cos(t) + 0.8 * math.exp(-0.5 * t)


def run(text, what, loop_tolerance):
    with open(os.path.join(folder, "loop.exp"), "w") as f:
        f.write(text)
    rows = run_documented(driver, command, folder, "loop.csv", what)
    if rows is None:
        return
    check({"time", "z_out", "y", "dy"} <= set(rows[0].keys()), f"{what}: columns {list(rows[0].keys())}")
    check(abs(float(rows[-1]["time"]) - 10.0) < 1e-9, f"{what}: the run ended at {rows[-1]['time']}")
    loop = max(abs(float(r["z_out"]) - (0.5 * float(r["y"]) + math.sin(float(r["time"])))) for r in rows)
    # The loop is linear: z is exact to the tolerance times its size (about 1).
    check(loop <= 2.0 * loop_tolerance, f"{what}: z deviates from 0.5 y + sin t by {loop:g}")
    state = max(abs(float(r["y"]) - closed_y(float(r["time"]))) for r in rows)
    check(state < 1e-7, f"{what}: y deviates from the closed form by {state:g}")


written = re.search(r"^AlgebraicTolerance\s+(\S+)$", experiment, re.M)
check(written is not None, "the example's experiment sets no AlgebraicTolerance")
if written is None:
    finish()
run(experiment, "the example as written", float(written.group(1)))

lines = experiment.split("\n")
choice = max(i for i, line in enumerate(lines) if line.strip().isdigit())
methods = ["RungeKutta4", "RungeKuttaFehlberg", "VodeAdams"]
for number, name in enumerate(methods):
    check(any(line.strip() == name for line in lines), f"the example's experiment has no {name} block")
    for tolerance in ["1e-07", "1e-09", "1e-10", "1e-12"]:
        varied = list(lines)
        varied[choice] = str(number)
        varied = [f"AlgebraicTolerance\t{tolerance}" if line.startswith("AlgebraicTolerance") else line
                  for line in varied]
        run("\n".join(varied), f"{name} at AlgebraicTolerance {tolerance}", float(tolerance))

finish("the algebraic-loop example of docs/model-files.md runs with each method at every tolerance")
