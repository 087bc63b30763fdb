#!/usr/bin/env python3
"""The events of the model files' guide under every method: the bouncing
ball as the guide gives it (its model file, its values and an event
epsilon of 1e-9, 8 s), run with each of the ten methods, the variable-step
ones with and without a maximum step of 0.01. Each run finishes at 8 with
exit 0 and no warning, and lands the ball four times, at the closed form
t1 (1 + 2 (e + ... + e^n)), t1 = sqrt(2 h0 / g), within what the method's
order allows (a first-order method's energy drifts at a step of 0.01).

usage: check_docsweep.py KORVEX DOC_FILE WORKDIR"""
import math
import os
import sys

from driverchecks import check, code_blocks, finish, folder_files, rows_of, runner, variable_step_block

driver, doc, workdir = sys.argv[1:4]
folder = os.path.join(workdir, "docsweep")
os.makedirs(folder, exist_ok=True)
write, fresh = folder_files(folder)
run = runner(driver)

model = next((b for b in code_blocks(open(doc).read()) if b.startswith("Model ball")), None)
check(model is not None, "the guide has no ball model")
if model is None:
    finish()
ball = write("ball.l", model)

G, E, H0, FINISH = 9.81, 0.8, 10.0, 8.0
landings = [math.sqrt(2 * H0 / G)]
speed = E * G * landings[0]
while landings[-1] + 2 * speed / G < FINISH:
    landings.append(landings[-1] + 2 * speed / G)
    speed *= E

FIXED = {"Euler": "\t0.01", "AdamsBashforth": "\t0.01", "RungeKutta2": "\t0.01", "RungeKutta4": "\t0.01",
         "BackwardEuler": "\t1e-05\t1e-05\t1e-05\t1e-05\t0.01\t1"}
FIRST_ORDER = ("Euler", "BackwardEuler")


for method in ("Euler", "AdamsBashforth", "RungeKutta2", "RungeKutta4", "BackwardEuler", "RungeKutta8",
               "RungeKuttaFehlberg", "VodeAdams", "BDFMethod", "MeBDFiMethod"):
    for max_step in ((None,) if method in FIXED else (None, 0.01)):
        what = f"ball {method}" + (f" maximum step {max_step}" if max_step else "")
        line = FIXED.get(method) or variable_step_block(method, max_step, "1e-05")
        name = what.replace(" ", "_")
        exp = write(f"{name}.exp", '[Parameters]\n"g"\t9.81\n"e"\t0.8\n\n[Initial Values]\n"h0"\t10\n"v0"\t0\n\n'
                                   f"[Run Specifications]\nStartTime\t0\nFinishTime\t8\nEventEpsilon\t1e-09\n1\n"
                                   f"{method}\n{line}\n0\n")
        out = fresh(f"{name}.csv")
        r = run("run", ball, "--experiment", exp, "--csv", out, "--quiet")
        said = [line for line in r.stderr.splitlines() if "arning" in line or line.startswith("korvex:")]
        check(r.returncode == 0 and not said, f"{what}: exits {r.returncode}: {r.stderr[-400:]}")
        if r.returncode != 0:
            continue
        rows = rows_of(out)
        check(float(rows[-1]["time"]) == FINISH, f"{what}: the last row is at {rows[-1]['time']}")
        landed = [float(b["time"]) for a, b in zip(rows, rows[1:])
                  if a["time"] == b["time"] and float(a["v"]) < 0.0 < float(b["v"])]
        within = 0.15 if method in FIRST_ORDER else 1e-3
        check(len(landed) == len(landings) and all(abs(a - b) <= within for a, b in zip(landed, landings)),
              f"{what}: lands at {landed}, not {landings} within {within}")

finish("the guide's bouncing ball lands where the closed form says with every method, with and without a maximum "
       "step, and no run warns")
