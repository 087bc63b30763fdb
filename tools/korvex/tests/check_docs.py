#!/usr/bin/env python3
"""docs/model-files.md as a new user reads it: its worked example (the
model file, the experiment and the command line given there) is written out
and run, and the result compared with the closed form of the cooling law;
so is its minimal experiment. The default plot shows the model's output
variable; a model without outputs plots its states.

usage: check_docs.py KORVEX DOC_FILE WORKDIR"""
import math
import os
import sys

from driverchecks import check, code_blocks, finish, run_documented

driver, doc, workdir = sys.argv[1:4]
driver = os.path.abspath(driver)
folder = os.path.join(workdir, "docs_example")
os.makedirs(folder, exist_ok=True)


blocks = code_blocks(open(doc).read())
model = next((b for b in blocks if b.startswith("Model cooling")), None)
experiments = [b for b in blocks if b.startswith("[Parameters]")]
commands = [b.strip() for b in blocks if b.startswith("korvex run cooling.l")]
check(model is not None, "the page has no cooling model")
check(len(experiments) >= 2, f"the page has {len(experiments)} experiments beginning with [Parameters]")
check(len(commands) >= 2, f"the page has {len(commands)} korvex run command lines for the example")
if model is None or len(experiments) < 2 or len(commands) < 2:
    finish()

with open(os.path.join(folder, "cooling.l"), "w") as f:
    f.write(model)
full = next(e for e in experiments if "[Run Specifications]" in e)
minimal = next(e for e in experiments if "[Run Specifications]" not in e)
with open(os.path.join(folder, "cooling.exp"), "w") as f:
    f.write(full)
with open(os.path.join(folder, "values.exp"), "w") as f:
    f.write(minimal)


def expected(t):
    # T' = -k (T - Ta), T(0) = T0 with k = 0.5, Ta = 20, T0 = 90.
    return 20.0 + 70.0 * math.exp(-0.5 * t)


for command in commands[:2]:
    rows = run_documented(driver, command, folder, "cooling.csv", repr(command))
    if rows is None:
        continue
    check(list(rows[0].keys()) == ["time", "excess", "T", "dT"], f"{command!r}: columns {list(rows[0].keys())}")
    check(abs(float(rows[-1]["time"]) - 10.0) < 1e-9 and len(rows) == 201,
          f"{command!r}: {len(rows)} rows ending at {rows[-1]['time']}")
    worst = max(abs(float(row["T"]) - expected(float(row["time"]))) for row in rows)
    # Runge-Kutta 4 at h = 0.05 on this system errs by about 1e-6 at most.
    check(worst < 1e-5, f"{command!r}: T deviates from the closed form by {worst}")
    check(all(abs(float(row["excess"]) - (float(row["T"]) - 20.0)) < 1e-9 for row in rows),
          f"{command!r}: excess is not T - Ta")
    check(abs(float(rows[-1]["T"]) - 20.4717) < 1e-4, f"{command!r}: T(10) = {rows[-1]['T']}")
check(os.path.exists(os.path.join(folder, "cooling.png")), "the example's plot was not written")

finish("the worked example of docs/model-files.md runs as the page says")
