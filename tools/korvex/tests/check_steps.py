#!/usr/bin/env python3
"""The step of a run, however it is given: a step of 0 or less is refused
with the same plain words from an experiment as from --step; a step larger
than the run is taken as one step cut to the finish time, from --step and
from an experiment alike (y' = -y from 1 over [0, 1]: one step of h = 1 of
each fixed-step method, whose values are known in closed form, and the
variable-step methods to their tolerance of e^-1); and `korvex experiment`
checks the settings as a run does, writing nothing a run would refuse.

usage: check_steps.py KORVEX WORKDIR"""
import math
import os
import subprocess
import sys

from driverchecks import check, finish, folder_files, rows_of, runner

driver, workdir = sys.argv[1:3]
run = runner(driver)
folder = os.path.abspath(os.path.join(workdir, "steps"))
os.makedirs(folder, exist_ok=True)
write, fresh = folder_files(folder)

model = write("decay.l", "Model decay version 1\n#DParam 1\n#real k\n#DIncond 1\n#real y0\n#Dstate_ind 1\n#real y\n"
              "#DRate_ind 1\n#real dy\n#Edynamic 1\nmul R0 s0 P0\n")
VALUES = '[Parameters]\n"k"\t-1\n\n[Initial Values]\n"y0"\t1\n\n'


def experiment(name, block, finish_time=1):
    return write(name, VALUES + f"[Run Specifications]\nStartTime\t0\nFinishTime\t{finish_time}\n1\n{block}\n0\n")


# ---- A step of 0 or less: the same words from an experiment and an option.
for label, args, code in [
    ("--step -1", ["--step", "-1"], 2),
    ("--step 0", ["--step", "0"], 2),
    ("RungeKutta4 -0.1", ["--experiment", experiment("neg.exp", "RungeKutta4\n\t-0.1")], 1),
    ("Euler 0", ["--experiment", experiment("zero.exp", "Euler\n\t0")], 1),
    ("BackwardEuler -1", ["--experiment", experiment(
        "negbe.exp", "BackwardEuler\n\t1e-06\t1e-06\t1e-06\t1e-06\t-1\t0.5")], 1),
]:
    r = run("run", model, *args, "--quiet")
    check(r.returncode == code and "must be positive" in r.stderr and "cannot advance" not in r.stderr,
          f"{label}: exits {r.returncode}: {r.stderr[-300:]!r}")

# ---- A step larger than the run: one step of the whole span, y(1) of one
# step of h = 1 from y = 1 of y' = -y.
one_step = {
    "Euler": 0.0,                     # 1 - h
    "AdamsBashforth": 0.0,            # its first step is Euler's
    "RungeKutta2": 0.5,               # 1 - h + h^2/2
    "RungeKutta4": 0.375,             # 1 - h + h^2/2 - h^3/6 + h^4/24
    "BackwardEuler": 0.5,             # 1 / (1 + h)
}
for method, expected in one_step.items():
    for step in ("5", "1e300"):
        out = fresh(f"big_{method}_{step}.csv")
        r = run("run", model, "--experiment", write("values.exp", VALUES), "--method", method, "--step", step,
                "--finish", "1", "--csv", out)
        rows = rows_of(out) if r.returncode == 0 else []
        check(r.returncode == 0 and [row["time"] for row in rows] == ["0", "1"] and
              abs(float(rows[-1]["y"]) - expected) < 1e-12,
              f"{method} --step {step} --finish 1: exits {r.returncode}, rows {rows}: {r.stderr[-300:]!r}")
    # The same step from an experiment gives the same file: one written by
    # korvex experiment, and for Runge-Kutta 4 one written by hand.
    exp = fresh(f"big_{method}.exp")
    r = run("experiment", model, "--experiment", write("values.exp", VALUES), "--method", method, "--step", "5",
            "--finish", "1", "--write", exp)
    check(r.returncode == 0, f"{method}: experiment --step 5 --finish 1 exits {r.returncode}: {r.stderr[-300:]!r}")
    exps = [exp] + ([experiment("big_by_hand.exp", "RungeKutta4\n\t5")] if method == "RungeKutta4" else [])
    for exp in exps:
        via = fresh(f"big_{method}_exp.csv")
        r = run("run", model, "--experiment", exp, "--csv", via)
        direct = os.path.join(folder, f"big_{method}_5.csv")
        check(r.returncode == 0 and os.path.exists(direct) and open(via).read() == open(direct).read(),
              f"{method} step 5 in {os.path.basename(exp)}: exits {r.returncode}: {r.stderr[-300:]!r}")
for method in ["RungeKuttaFehlberg", "RungeKutta8", "VodeAdams", "BDFMethod", "MeBDFiMethod"]:
    out = fresh(f"big_{method}.csv")
    r = run("run", model, "--experiment", write("values.exp", VALUES), "--method", method, "--step", "5",
            "--finish", "1", "--csv", out)
    rows = rows_of(out) if r.returncode == 0 else []
    check(r.returncode == 0 and rows and float(rows[-1]["time"]) == 1.0 and
          abs(float(rows[-1]["y"]) - math.exp(-1)) < 1e-3,
          f"{method} --step 5 --finish 1: exits {r.returncode}, last row {rows[-1:]}: {r.stderr[-300:]!r}")

# ---- korvex experiment checks the settings as a run does: what a run would
# refuse is not written; what it takes is.
# z = 0.5 z + 0.25 y, y' = z - y: a loop.
loop = write("loop.l", "Model loop version 1\n#DIncond 1\n#real y0\n#Dstate_ind 1\n#real y\n#DRate_ind 1\n"
             "#real dy\n#DAlgloop 1\n#real z\n#DUnnamed 2\n#real\n#real\n#Edynamic 4\nmul U0 a0 0.5\n"
             "mul U1 s0 0.25\nadd A0 U0 U1\nsub R0 a0 s0\n")
r = run("experiment", "--help")
check(r.returncode == 0 and "checks the settings as a run does" in r.stdout, f"experiment --help: {r.stdout[-600:]!r}")
written = fresh("w.exp")
r = run("experiment", model, "--write", written, "--method", "Euler", "--step", "0.001", "--finish", "0")
check(r.returncode == 2 and not os.path.exists(written), f"experiment with finish 0: exits {r.returncode}")
r = run("experiment", model, "--write", written, "--method", "RungeKutta4", "--step", "5", "--finish", "1")
check(r.returncode == 0 and os.path.exists(written) and "RungeKutta4\n\t5\n" in open(written).read(),
      f"experiment with --step 5 --finish 1: exits {r.returncode}: {r.stderr[-300:]!r}")
written = fresh("w.exp")
r = run("experiment", loop, "--write", written, "--method", "BackwardEuler")
check(r.returncode == 1 and not os.path.exists(written) and "cannot handle algebraic loops" in r.stderr and
      "not written" in r.stderr, f"experiment of a loop with BackwardEuler: exits {r.returncode}: {r.stderr[-300:]!r}")

finish("the step of a run from an option and from an experiment")
