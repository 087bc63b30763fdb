#!/usr/bin/env python3
"""Runs that cannot go on as asked, through the driver: each gives the right
answer or ends with its message and exit 1, and its last row is where it
ended. The cooling body of docs/model-files.md far from time 0 (closed form
T(t0 + 10) = 20 + 70 e^-5), y' = y^2 growing without bound at t = 1,
x' = -sign x chattering at t = 1, a "stop" once x >= 0.5, a model without
states, a frequency event from the start time and an output that is NaN.

usage: check_runends.py KORVEX COOLING_MODEL COOLING_EXPERIMENT WORKDIR"""
import math
import os
import re
import sys

from driverchecks import check, finish, folder_files, rows_of, runner

driver, cooling, cooling_exp, workdir = sys.argv[1:5]
folder = os.path.join(workdir, "runends")
os.makedirs(folder, exist_ok=True)
write, fresh = folder_files(folder)
run = runner(driver)

VARIABLE = ["RungeKutta8", "RungeKuttaFehlberg", "VodeAdams", "BDFMethod", "MeBDFiMethod"]
EVERY = ["Euler", "AdamsBashforth", "RungeKutta2", "RungeKutta4", "BackwardEuler"] + VARIABLE


def ended_at_text(stderr):
    """The time the driver says a run ended at, as it wrote it, or None."""
    m = re.search(r"the run ended at (\S+), not at", stderr)
    return m.group(1) if m else None


def ended_at(stderr):
    """The time the driver says a run ended at, or None."""
    said = ended_at_text(stderr)
    return float(said) if said is not None else None


def last_word_is_an_error(stderr):
    """The run's own error is the last line before the driver's: no solver
    line after it."""
    lines = [line for line in stderr.splitlines() if line.strip()]
    return len(lines) >= 2 and lines[-1].startswith("korvex: the run ended at") and lines[-2].startswith("Error: ")


def model(name, declarations, dynamic, outputs):
    lines = [f"Model {name} version 1"] + declarations
    if dynamic:
        lines += [f"#Edynamic {len(dynamic)}"] + dynamic
    lines += [f"#Eoutputs {len(outputs)}"] + outputs
    return write(f"{name}.l", "\n".join(lines) + "\n")


ONE_STATE = ["#DIncond 1", "#real x0", "#DVariable 1", "#real xo", "#Dstate_ind 1", "#real x", "#DRate_ind 1",
             "#real dx"]

# Far from time 0: the right answer at the finish time, or exit 1 with an
# error and the last row where the run ended. (The experiment's output data
# file goes to the folder, not beside the example.)
experiment = write("cooling.exp", open(cooling_exp).read())
model_copy = write("cooling.l", open(cooling).read())
expected = 20 + 70 * math.exp(-5)
for method in ["RungeKutta4"] + VARIABLE:
    for start in ("1e13", "1e15"):
        finish_time = repr(float(start) + 10)
        out = fresh(f"cooling_{method}_{start}.csv")
        r = run("run", model_copy, "--experiment", experiment, "--method", method, "--start", start, "--finish",
                finish_time, "--csv", out, "--quiet")
        what = f"cooling with {method} from {start}"
        # A solver's text that ends in a line break is still one line.
        check("\n\n" not in r.stderr and "\r" not in r.stderr, f"{what}: an empty line or a CR: {r.stderr!r}")
        if r.returncode == 0:
            rows = rows_of(out)
            check(float(rows[-1]["time"]) == float(finish_time), f"{what}: ends at {rows[-1]['time']}")
            check(abs(float(rows[-1]["T"]) - expected) < 1e-5, f"{what}: T = {rows[-1]['T']}, not {expected}")
        else:
            check(r.returncode == 1 and "Error" in r.stderr, f"{what}: exits {r.returncode}: {r.stderr[-300:]}")
            if os.path.exists(out):
                rows = rows_of(out)
                said = ended_at(r.stderr)
                check(said is None or float(rows[-1]["time"]) == said,
                      f"{what}: ended at {said}, last row {rows[-1]['time']}")
                # The last row holds the closed form at its time.
                reached = 20 + 70 * math.exp(-0.5 * (float(rows[-1]["time"]) - float(start)))
                check(abs(float(rows[-1]["T"]) - reached) < 1e-3, f"{what}: the last row is {rows[-1]}")
            if method in ("VodeAdams", "BDFMethod", "MeBDFiMethod"):
                check("cannot resolve its step" in r.stderr, f"{what}: {r.stderr[-300:]}")

# The communication interval of the BDF method: one call of its solver
# integrates up to the output time, over steps the time may not resolve.
interval = write("cooling_interval.exp", open(cooling_exp).read().replace(
    "RungeKutta4\n\t0.05\n", "BDFMethod\n\t1e-06\t1e-06\t1e-06\t1e-06\t0\t0.001\t0\t1\t0\t0\t1\t1\n"))
check("BDFMethod" in open(interval).read(), "the experiment with a communication interval names BDFMethod")
for start in ("1e13", "1e15"):
    finish_time = repr(float(start) + 10)
    out = fresh(f"cooling_interval_{start}.csv")
    r = run("run", model_copy, "--experiment", interval, "--start", start, "--finish", finish_time, "--csv", out,
            "--quiet")
    what = f"cooling with BDFMethod and a communication interval from {start}"
    rows = rows_of(out)
    if r.returncode == 0:
        check(abs(float(rows[-1]["T"]) - expected) < 1e-5, f"{what}: T = {rows[-1]['T']}, not {expected}")
    else:
        check(r.returncode == 1 and "cannot resolve its step" in r.stderr and last_word_is_an_error(r.stderr),
              f"{what}: exits {r.returncode}: {r.stderr[-300:]}")
        check(float(rows[-1]["time"]) == ended_at(r.stderr), f"{what}: ended at {ended_at(r.stderr)}: {rows[-1]}")

# The solver of VodeAdams warns that t + h = t and goes on; the run's error
# comes after that warning and is the last word before the driver's.
out = fresh("cooling_vode_warning.csv")
r = run("run", model_copy, "--experiment", experiment, "--method", "VodeAdams", "--start", "1e15", "--finish",
        repr(1e15 + 10), "--step", "0.125", "--csv", out, "--quiet")
what = "VodeAdams warning of t + h = t"
check(r.returncode == 1 and "t + h = t" in r.stderr, f"{what}: exits {r.returncode}: {r.stderr[-300:]}")
check(r.stderr.find("t + h = t") < r.stderr.find("Error: Integration error: Vode Adams cannot resolve its step at "
                                                 "time 1000000000000000"), f"{what}: {r.stderr}")
check(last_word_is_an_error(r.stderr) and "too far from time 0" in r.stderr, f"{what}: {r.stderr}")

# y' = y^2 from 1 grows without bound at t = 1: every method, interpreted
# and compiled, ends with exit 1 and its error as the last word; those that
# end by their own solver name the time they ended at.
blow = model("blow", ["#DIncond 1", "#real y0", "#DVariable 1", "#real out", "#Dstate_ind 1", "#real y",
                      "#DRate_ind 1", "#real dy"], ["mul R0 s0 s0"], ["mov V0 s0"])
blow_initial = write("blow.exp", '[Initial Values]\n"y0"\t1\n')
for method in EVERY:
    for warp in ([], ["--warp"]):
        out = fresh(f"blow_{method}_{bool(warp)}.csv")
        r = run("run", blow, "--experiment", blow_initial, "--method", method, "--finish", "2", "--csv", out,
                "--quiet", *warp)
        what = f"y' = y^2 with {method}{' compiled' if warp else ''}"
        check(r.returncode == 1 and last_word_is_an_error(r.stderr), f"{what}: exits {r.returncode}: {r.stderr}")
        # The BDF method's warning ends in a line break: no empty line after it.
        check("Continue integration?\n\n" not in r.stderr, f"{what}: {r.stderr!r}")
        said = ended_at_text(r.stderr)
        rows = rows_of(out)
        check(said is not None and float(rows[-1]["time"]) == float(said) and 0.9 < float(said) < 1.2,
              f"{what}: ended at {said}, last row {rows[-1]}")
        if method in ("BackwardEuler", "RungeKutta8", "VodeAdams", "BDFMethod", "MeBDFiMethod"):
            errors = [line for line in r.stderr.splitlines() if line.startswith("Error: ")]
            check(errors and f"time {said}" in errors[-1] and ("without bound" in errors[-1] or
                                                               "no solution" in errors[-1]),
                  f"{what}: {errors[-1] if errors else r.stderr}")

# x' = -sign x from 1, with and without an event on x: the methods that
# choose their steps end near t = 1 with the message and a bounded CSV; a
# fixed step runs through.
initial = write("chat.exp", '[Initial Values]\n"x0"\t1\n')
for event in (True, False):
    dynamic = ["sgn U0 s0", "inv R0 U0"] + (["ev3 U1 s0"] if event else [])
    chat = model("chat" if event else "chatnoevent", ONE_STATE + ["#DUnnamed 2", "#real", "#real"], dynamic,
                 ["mov V0 s0"])
    for method in ["RungeKutta4"] + VARIABLE:
        out = fresh(f"chat_{method}_{event}.csv")
        r = run("run", chat, "--experiment", initial, "--method", method, "--finish", "3", "--csv", out, "--quiet")
        what = f"chattering {'with' if event else 'without'} an event, {method}"
        rows = rows_of(out) if os.path.exists(out) else []
        check(len(rows) < 1500000, f"{what}: {len(rows)} rows")
        if r.returncode == 0:
            check(rows and float(rows[-1]["time"]) == 3.0 and abs(float(rows[-1]["x"])) < 1e-2,
                  f"{what}: ends at {rows[-1] if rows else None}")
        else:
            check(r.returncode == 1 and ("makes no progress at time 1.0" in r.stderr or
                                         "cannot resolve its step at time 1.0" in r.stderr),
                  f"{what}: exits {r.returncode}: {r.stderr[-300:]}")
            check(rows and float(rows[-1]["time"]) == ended_at(r.stderr),
                  f"{what}: ended at {ended_at(r.stderr)}, last row {rows[-1]['time'] if rows else None}")
        if method == "RungeKutta4":
            check(r.returncode == 0, f"{what}: exits {r.returncode}: {r.stderr[-300:]}")

# Time events every 1e-9 cut every step of RK4: no progress, and the message
# does not send the user to the kind of method in use.
often = model("often", ONE_STATE + ["#DUnnamed 1", "#real"], ["mov R0 1", "frequencyEvent U0 1e-9 0"], ["mov V0 s0"])
out = fresh("often.csv")
r = run("run", often, "--method", "RungeKutta4", "--finish", "1", "--csv", out, "--quiet")
what = "events every 1e-9 with RungeKutta4"
check(r.returncode == 1 and "makes no progress at time" in r.stderr and "fixed-step method" not in r.stderr and
      last_word_is_an_error(r.stderr), f"{what}: exits {r.returncode}: {r.stderr}")

# "stop" once x >= 0.5 (x' = 1): the last row is the point the stop fired at,
# the one the driver names.
stopper = model("stopper", ONE_STATE, ["mov R0 1", "blt 2 s0 0.5", "stop"], ["mov V0 s0"])
for method in EVERY:
    out = fresh(f"stop_{method}.csv")
    r = run("run", stopper, "--method", method, "--step", "0.1", "--csv", out, "--quiet")
    what = f"stop with {method}"
    check(r.returncode == 1 and "Stop Simulation Reached" in r.stderr, f"{what}: exits {r.returncode}: {r.stderr}")
    rows = rows_of(out)
    last = rows[-1]
    said = ended_at(r.stderr)
    check(said is None or float(last["time"]) == said, f"{what}: ended at {said}, last row at {last['time']}")
    check(float(last["x"]) >= 0.5 - 1e-12 and float(rows[-2]["x"]) < 0.5,
          f"{what}: the last rows hold x = {rows[-2]['x']}, {last['x']}")
    check(float(last["xo"]) == float(last["x"]), f"{what}: the output of the last row is {last['xo']}")

# Only outputs: every method ends on the finish time, quietly, and records
# the points between.
nostates = model("nostates", ["#DVariable 1", "#real y", "#DUnnamed 1", "#real"], [], ["tim U0", "sin V0 U0"])
for method in EVERY:
    out = fresh(f"nostates_{method}.csv")
    r = run("run", nostates, "--method", method, "--finish", "100", "--csv", out, "--quiet")
    what = f"a model without states with {method}"
    check(r.returncode == 0 and r.stderr == "", f"{what}: exits {r.returncode}: {r.stderr}")
    rows = rows_of(out)
    check(rows[-1]["time"] == "100" and abs(float(rows[-1]["y"]) - math.sin(100)) < 1e-12,
          f"{what}: the last row is {rows[-1]}")
    check(len(rows) >= 1001, f"{what}: {len(rows)} rows")

# A frequency event from the start time: two rows at t = 0, the values before
# and after the firing.
event = model("frequency", ONE_STATE + ["#DUnnamed 1", "#real"], ["mov R0 1", "frequencyEvent U0 1 0"], ["mov V0 U0"])
out = fresh("frequency.csv")
r = run("run", event, "--method", "RungeKutta4", "--step", "0.25", "--finish", "2", "--csv", out, "--quiet")
check(r.returncode == 0, f"frequency event: exits {r.returncode}: {r.stderr}")
rows = rows_of(out)
at_start = [row["xo"] for row in rows if float(row["time"]) == 0.0]
check(at_start == ["0", "1"], f"frequency event: the rows at 0 hold the pulse {at_start}")

# An output grid, where the summed fixed steps end a hair short of the
# finish time (0.1 + 900 x 0.011 = 9.999999999999998): the run has ended at
# its finish time, so its last row is there, not at the last grid point.
grid = write("cooling_grid.exp", open(cooling_exp).read().replace(
    "FinishTime\t10\n", "FinishTime\t10\nOutputAfterEach\t1\nOutputAfterEachTime\t0.7\n"))
for method in ["Euler", "AdamsBashforth", "RungeKutta2", "RungeKutta4", "BackwardEuler"]:
    out = fresh(f"grid_{method}.csv")
    r = run("run", model_copy, "--experiment", grid, "--method", method, "--start", "0.1", "--step", "0.011",
            "--csv", out, "--quiet")
    what = f"an output grid with {method} ending short of the finish by rounding"
    rows = rows_of(out)
    check(r.returncode == 0 and abs(float(rows[-1]["time"]) - 10) < 1e-12, f"{what}: exits {r.returncode}, "
          f"the last row is {rows[-1]}")
    check(abs(float(rows[-1]["T"]) - (20 + 70 * math.exp(-0.5 * 9.9))) < 1e-2, f"{what}: the last row is {rows[-1]}")

# NaN has one spelling in the CSV.
nan = model("nan", ["#DVariable 1", "#real y", "#DUnnamed 1", "#real"], [], ["mul U0 1e300 1e300", "sub V0 U0 U0"])
out = fresh("nan.csv")
data = fresh("nan.n")
nan_export = write("nan.exp", '[Export Data]\nWriteAsText\t1\nWriteHeader\t0\nWriteFilename\t"nan.n"\nDoWrite\t1\n'
                   '2\n"time"\n"y"\n0\n')
r = run("run", nan, "--experiment", nan_export, "--finish", "1", "--csv", out, "--quiet")
text = open(out).read()
check(r.returncode == 1 and "infinite or NaN" in r.stderr, f"NaN output: exits {r.returncode}: {r.stderr}")
check(text.splitlines()[1:] and all(line.endswith(",nan") for line in text.splitlines()[1:]),
      f"NaN output: {text[:200]!r}")
# The experiment's data file spells it the same.
rows = open(data).read().split()
check(len(rows) == 4 and rows[1::2] == ["nan", "nan"], f"NaN in the data file: {rows}")

finish()
