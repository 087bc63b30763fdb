#!/usr/bin/env python3
"""The bouncing ball of docs/model-files.md as a new user runs it: the model
file, the experiment and the command line given there are written out and
run, and the impact times in the CSV compared with the closed form
t_n = t1 (1 + 2 (e + ... + e^n)), t1 = sqrt(2 h0 / g); at each impact the
velocity must be reversed and reduced by e in a second row at that time.

usage: check_docs_events.py KORVEX DOC_FILE WORKDIR"""
import math
import os
import sys

from driverchecks import check, code_blocks, finish, run_documented

driver, doc, workdir = sys.argv[1:4]
driver = os.path.abspath(driver)
folder = os.path.join(workdir, "docs_events")
os.makedirs(folder, exist_ok=True)

blocks = code_blocks(open(doc).read())
model = next((b for b in blocks if b.startswith("Model ball")), None)
experiment = next((b for b in blocks if b.startswith("[Parameters]") and '"e"' in b), None)
command = next((b.strip() for b in blocks if b.startswith("korvex run ball.l")), None)
check(model is not None, "the page has no ball model")
check(experiment is not None, "the page has no experiment of the ball")
check(command is not None, "the page has no korvex run command line for the ball")
if model is None or experiment is None or command is None:
    finish()

with open(os.path.join(folder, "ball.l"), "w") as f:
    f.write(model)
with open(os.path.join(folder, "ball.exp"), "w") as f:
    f.write(experiment)
rows = run_documented(driver, command, folder, "ball.csv", repr(command))
if rows is None:
    finish()

check(list(rows[0].keys()) == ["time", "height", "h", "v", "dh", "dv"], f"columns {list(rows[0].keys())}")
check(abs(float(rows[-1]["time"]) - 8.0) < 1e-9, f"the run ends at {rows[-1]['time']}")

g, e, h0 = 9.81, 0.8, 10.0
t1 = math.sqrt(2.0 * h0 / g)
expected = [t1 * (1.0 + 2.0 * sum(e ** k for k in range(1, n + 1))) for n in range(4)]
# An impact: the velocity turns upward, from one row to the next at the same
# time.
impacts = []
for before, after in zip(rows, rows[1:]):
    v_before, v_after = float(before["v"]), float(after["v"])
    if v_before < 0.0 < v_after:
        t, t_before = float(after["time"]), float(before["time"])
        check(t == t_before, f"the velocity turns between {t_before} and {t}, not at one time")
        check(abs(v_after + e * v_before) < 1e-9 * abs(v_before),
              f"at {t} the velocity goes from {v_before} to {v_after}, not to {-e * v_before}")
        check(abs(float(after["height"])) < 1e-6, f"the ball is at {after['height']} m at the impact at {t}")
        impacts.append(t)
check(len(impacts) == len(expected), f"{len(impacts)} impacts at {impacts}, expected {expected}")
for got, want in zip(impacts, expected):
    # Located to 1e-9 s; Runge-Kutta 4 integrates the parabolas exactly.
    check(abs(got - want) < 1e-6, f"impact at {got!r}, closed form {want!r}")
check(all(float(row["h"]) > -1e-6 for row in rows), "the ball goes below the ground")

finish(f"the bouncing ball of docs/model-files.md lands at {impacts}")
