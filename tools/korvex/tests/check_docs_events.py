#!/usr/bin/env python3
"""The bouncing ball of docs/model-files.md as a new user runs it: the model
file, the experiment and the command line given there are written out and
run, and the impact times in the CSV compared with the closed form
t_n = t1 (1 + 2 (e + ... + e^n)), t1 = sqrt(2 h0 / g); at each impact the
velocity must be reversed and reduced by e in a second row at that time.
The same ball is then run under every method (those that choose their steps
with and without a maximum step) against the same closed form.

usage: check_docs_events.py KORVEX DOC_FILE WORKDIR"""
import math
import os
import sys

from driverchecks import check, code_blocks, finish, run_documented, variable_step_block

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


def impacts_of(rows, what):
    """The impacts of a run: the rows where the velocity turns upward, from
    one row to the next at the same time, reversed and reduced by e, on the
    ground."""
    found = []
    for before, after in zip(rows, rows[1:]):
        v_before, v_after = float(before["v"]), float(after["v"])
        if v_before < 0.0 < v_after:
            t, t_before = float(after["time"]), float(before["time"])
            check(t == t_before, f"{what}: the velocity turns between {t_before} and {t}, not at one time")
            check(abs(v_after + e * v_before) < 1e-9 * abs(v_before),
                  f"{what}: at {t} the velocity goes from {v_before} to {v_after}, not to {-e * v_before}")
            check(abs(float(after["height"])) < 1e-6, f"{what}: the ball is at {after['height']} m at the impact at {t}")
            found.append(t)
    check(len(found) == len(expected), f"{what}: {len(found)} impacts at {found}, expected {expected}")
    check(all(float(row["h"]) > -1e-6 for row in rows), f"{what}: the ball goes below the ground")
    return found


impacts = impacts_of(rows, repr(command))
for got, want in zip(impacts, expected):
    # Located to 1e-9 s; Runge-Kutta 4 integrates the parabolas exactly.
    check(abs(got - want) < 1e-6, f"impact at {got!r}, closed form {want!r}")

# The same page's ball under every method, those that choose their steps at
# tolerances 1e-6 with and without a maximum step: it lands as the closed form
# says, four times, each landing once, reversed and on the ground. Euler and
# Backward Euler draw the parabolas off by about g h t at their step h of
# 0.01, which moves the fourth landing by some 0.1 s; Adams-Bashforth's
# Euler start moves them by 6e-4; the second- and higher-order methods draw
# them exactly, and Vode Adams keeps them within 2e-5 at its tolerances.
head = experiment[:experiment.index("[Run Specifications]")]
FIXED = {"Euler": 0.12, "AdamsBashforth": 1e-3, "RungeKutta2": 1e-6, "RungeKutta4": 1e-6, "BackwardEuler": 0.12}
VARIABLE = ("RungeKutta8", "RungeKuttaFehlberg", "VodeAdams", "BDFMethod", "MeBDFiMethod")


cases = [(m, "\t1e-05\t1e-05\t1e-05\t1e-05\t0.01\t1" if m == "BackwardEuler" else "\t0.01", None, within)
         for m, within in FIXED.items()]
cases += [(m, variable_step_block(m, max_step), max_step, 1e-4) for m in VARIABLE for max_step in (None, 0.05)]
for method, line, max_step, within in cases:
    what = f"{method}" + (f" maximum step {max_step}" if max_step else "")
    name = f"ball_{method}_{max_step or 0}"
    with open(os.path.join(folder, name + ".exp"), "w") as f:
        f.write(head + f"[Run Specifications]\nStartTime\t0\nFinishTime\t8\nEventEpsilon\t1e-09\n1\n{method}\n{line}\n0\n")
    got_rows = run_documented(driver, f"korvex run ball.l --experiment {name}.exp --csv {name}.csv", folder,
                              name + ".csv", what)
    if got_rows is None:
        continue
    check(abs(float(got_rows[-1]["time"]) - 8.0) < 1e-9, f"{what}: the run ends at {got_rows[-1]['time']}")
    for got, want in zip(impacts_of(got_rows, what), expected):
        check(abs(got - want) < within, f"{what}: impact at {got!r}, closed form {want!r}")

finish(f"the bouncing ball of docs/model-files.md lands at {impacts}, and as the closed form says under every method")
