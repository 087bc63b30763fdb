#!/usr/bin/env python3
"""Runs that cannot go on as asked, through the driver: each gives the right
answer or ends with its message and exit 1, and its last row is where it
ended. The cooling body of docs/model-files.md far from time 0 (closed form
T(t0 + 10) = 20 + 70 e^-5), y' = y^2 growing without bound at t = 1,
chatter at a discontinuity (warned of, not ended), a "stop" once x >= 0.5,
a model without states, a frequency event from the start time, an output
that is NaN and Robertson's y1 running away (warned of, not ended).

usage: check_runends.py KORVEX COOLING_MODEL COOLING_EXPERIMENT WORKDIR"""
import math
import os
import re
import signal
import sys

from driverchecks import WatchedRun, check, finish, folder_files, rows_of, runner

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

# Far from time 0: the right answer at the finish time where a step of 4
# units in the last place of the time (0.0078 at 1e13) meets the method's
# tolerance, else exit 1 with the error that says the time is too far from 0
# and the last row where the run ended, holding the closed form there. (The
# experiment's output data file goes to the folder, not beside the example.)
experiment = write("cooling.exp", open(cooling_exp).read())
model_copy = write("cooling.l", open(cooling).read())
expected = 20 + 70 * math.exp(-5)
ANSWERS_AT_1E13 = {"RungeKutta4", "RungeKutta8", "RungeKuttaFehlberg", "BDFMethod", "MeBDFiMethod"}
for method in ["RungeKutta4"] + VARIABLE:
    for start in ("1e13", "1e15"):
        finish_time = repr(float(start) + 10)
        out = fresh(f"cooling_{method}_{start}.csv")
        r = run("run", model_copy, "--experiment", experiment, "--method", method, "--start", start, "--finish",
                finish_time, "--csv", out, "--quiet")
        what = f"cooling with {method} from {start}"
        # A solver's text that ends in a line break is still one line.
        check("\n\n" not in r.stderr and "\r" not in r.stderr, f"{what}: an empty line or a CR: {r.stderr!r}")
        if start == "1e13" and method in ANSWERS_AT_1E13:
            check(r.returncode == 0, f"{what}: exits {r.returncode}: {r.stderr[-300:]}")
            rows = rows_of(out)
            check(float(rows[-1]["time"]) == float(finish_time), f"{what}: ends at {rows[-1]['time']}")
            check(abs(float(rows[-1]["T"]) - expected) < 2e-4, f"{what}: T = {rows[-1]['T']}, not {expected}")
            continue
        check(r.returncode == 1 and "Error" in r.stderr, f"{what}: exits {r.returncode}: {r.stderr[-300:]}")
        if method != "RungeKutta4":
            check("too far from time 0" in r.stderr and last_word_is_an_error(r.stderr), f"{what}: {r.stderr[-300:]}")
            rows = rows_of(out)
            said = ended_at(r.stderr)
            check(said is not None and float(rows[-1]["time"]) == said,
                  f"{what}: ended at {said}, last row {rows[-1]['time']}")
            # The last row holds the closed form at its time.
            reached = 20 + 70 * math.exp(-0.5 * (float(rows[-1]["time"]) - float(start)))
            check(abs(float(rows[-1]["T"]) - reached) < 1e-3, f"{what}: the last row is {rows[-1]}")

# The communication interval of the BDF method: one call of its solver
# integrates up to the output time, over steps no shorter than the least the
# time resolves.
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
    # At a tolerance of 1e-6 the first steps of the method (order 1) are too
    # coarse at 0.0078 already.
    check(r.returncode == 1 and "too far from time 0" in r.stderr and last_word_is_an_error(r.stderr),
          f"{what}: exits {r.returncode}: {r.stderr[-300:]}")
    check(float(rows[-1]["time"]) == ended_at(r.stderr), f"{what}: ended at {ended_at(r.stderr)}: {rows[-1]}")

# Far from 0 the solver of VodeAdams counts the time from its start, so it
# never steps where t + h = t; its own lines come before the run's error,
# which is the last word before the driver's.
out = fresh("cooling_vode_warning.csv")
r = run("run", model_copy, "--experiment", experiment, "--method", "VodeAdams", "--start", "1e15", "--finish",
        repr(1e15 + 10), "--step", "0.125", "--csv", out, "--quiet")
what = "VodeAdams from 1e15"
check(r.returncode == 1 and "t + h = t" not in r.stderr and "[CVODE" in r.stderr,
      f"{what}: exits {r.returncode}: {r.stderr[-300:]}")
check(r.stderr.find("[CVODE") < r.stderr.find("Error: Integration error: Vode Adams ended the run at "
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

# Chatter is told, not ended: x' = -sign x from 1 chatters at t = 1, and a
# sliding mode (a' = b, b' = -sign(a + b)) from t = 6.35. The run goes on; the
# log has one warning, and the driver repeats it in its last line, so the
# result is never a plain success. Runge-Kutta-Fehlberg steps across 0 to
# its finish; Vode Adams slides to t = 100 with a = -1.27 (the truth is near
# 0); BDF, whose steps there are some 1e-9 long, answers SIGTERM at once.
chat = model("chat", ONE_STATE + ["#DUnnamed 2", "#real", "#real"], ["sgn U0 s0", "inv R0 U0"], ["mov V0 s0"])
chat_initial = write("chat.exp", '[Initial Values]\n"x0"\t1\n')
slide = model("slide", ["#DIncond 2", "#real a0", "#real b0", "#DVariable 1", "#real ao", "#Dstate_ind 2", "#real a",
                        "#real b", "#DRate_ind 2", "#real da", "#real db", "#DUnnamed 2", "#real", "#real"],
              ["mov R0 s1", "add U0 s0 s1", "sgn U1 U0", "inv R1 U1"], ["mov V0 s0"])
slide_initial = write("slide.exp", '[Initial Values]\n"a0"\t1\n"b0"\t0\n')
WARNED = re.compile(r"^korvex: the run finished at the finish time (\S+) with a warning; Simulation warning: "
                    r"chatter at time (\S+): .* the rate of (s\d) flips its sign .*an event with hysteresis.*"
                    r"a maximum step.*a fixed-step method$")
for what, model_file, initial, method, finish_time, state, begins, column, answer in (
        ("x' = -sign x", chat, chat_initial, "RungeKuttaFehlberg", "1.2", "s0", 1.0, "x", 0.0),
        ("a sliding mode", slide, slide_initial, "VodeAdams", "100", "s1", 6.3, "a", -1.2689604557442766)):
    out = fresh(f"chatter_{method}.csv")
    r = run("run", model_file, "--experiment", initial, "--method", method, "--finish", finish_time, "--csv", out,
            "--quiet")
    lines = r.stderr.strip().splitlines()
    said = WARNED.match(lines[-1]) if lines else None
    check(r.returncode == 0 and said and said.group(1) == finish_time and said.group(3) == state and
          begins < float(said.group(2)) < begins + 0.1, f"{what} with {method}: exits {r.returncode}: {r.stderr[-500:]}")
    check(sum("Warning: Simulation warning: chatter" in line for line in lines) == 1,
          f"{what} with {method}: the log's warnings: {r.stderr[-500:]}")
    rows = rows_of(out)
    check(rows[-1]["time"] == finish_time and abs(float(rows[-1][column]) - answer) < 1e-3,
          f"{what} with {method}: the last row is {rows[-1]}")
# The signal goes once the chatter is seen warned of, however slowly a busy
# machine gets there.
stopped = WatchedRun([driver, "run", chat, "--experiment", chat_initial, "--method", "BDFMethod", "--finish", "100",
                      "--csv", fresh("chatter_stopped.csv"), "--quiet"], fresh("chatter_stopped.log"),
                     trigger=("Simulation warning: chatter", signal.SIGTERM))
code = stopped.finish(120)
answered = stopped.answered()  # less what the driver waited for a processor
err = stopped.said()
check(code == 128 + signal.SIGTERM and answered < 10 and
      re.search(r"^korvex: stopped by SIGTERM at time 1\.\d+; Simulation warning: chatter at time 1\.", err, re.M),
      f"chatter with BDFMethod stopped by SIGTERM: exit {code} after {answered:.2f} s: {err[-400:]}")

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

# Correct runs finish with the right answer: a burst inside a long run (many
# short steps, no events), Robertson's kinetics from a time in Unix seconds,
# the cooling body from 1e11, the ball of docs/model-files.md bouncing far
# from 0, and a decay into subnormal numbers with Backward Euler.
# Each block gives the absolute tolerance before the relative one.
BLOCKS = {
    "RungeKuttaFehlberg": "\t0\t0.001\t0\t1\t{a}\t{r}",
    "VodeAdams": "\t0\t0.001\t0\t1\t{a}\t{r}",
    "BDFMethod": "\t{a}\t{r}\t{a}\t{r}\t0\t0.001\t0\t1\t0\t0\t0\t1",
    "MeBDFiMethod": "\t{a}\t{r}\t{a}\t{r}\t0\t0.001\t0\t1\t0\t0\t0\t1",
    "BackwardEuler": "\t{a}\t{r}\t{a}\t{r}\t0.05\t1",
}


def experiment_for(name, values, method, rtol, atol, start, finish_time, grid=None, epsilon=None):
    lines = []
    for section, pairs in values.items():
        lines += [f"[{section}]"] + [f'"{k}"\t{v}' for k, v in pairs] + [""]
    lines += ["[Run Specifications]", f"StartTime\t{start!r}", f"FinishTime\t{finish_time!r}"]
    if grid:
        lines += ["OutputAfterEach\t1", f"OutputAfterEachTime\t{grid!r}"]
    if epsilon:
        lines += [f"EventEpsilon\t{epsilon!r}"]
    lines += ["1", method, BLOCKS[method].format(r=rtol, a=atol), "0", ""]
    return write(name, "\n".join(lines))


def finishes(what, model_file, experiment_file, column, answer, within):
    out = fresh(what.replace(" ", "_") + ".csv")
    r = run("run", model_file, "--experiment", experiment_file, "--csv", out, "--quiet")
    check(r.returncode == 0 and "Error" not in r.stderr, f"{what}: exits {r.returncode}: {r.stderr[-300:]}")
    if r.returncode == 0:
        last = rows_of(out)[-1]
        check(abs(float(last[column]) - answer) < within, f"{what}: the last row is {last}, not {column} = {answer}")


burst = model("burst", ["#DParam 2", "#real w", "#real tau", "#DIncond 1", "#real y0", "#DVariable 1", "#real out",
                        "#Dstate_ind 1", "#real y", "#DRate_ind 1", "#real dy", "#DUnnamed 3", "#real", "#real",
                        "#real"],
              ["tim U0", "mul U1 U0 P0", "cos U1 U1", "div U2 U0 P1", "inv U2 U2", "exp U2 U2", "mul U1 U1 U2",
               "mul R0 U1 P0"], ["mov V0 s0"])
for method in ("RungeKuttaFehlberg", "VodeAdams", "BDFMethod", "MeBDFiMethod"):
    exp = experiment_for(f"burst_{method}.exp", {"Parameters": [("w", 1000), ("tau", 10)]}, method, 1e-8, 1e-8,
                         0.0, 1e6, grid=1000.0)
    # y tends to w (1/tau) / ((1/tau)^2 + w^2) = 1e-4; during the burst it
    # swings by 1, and its error is a share of that.
    finishes(f"burst with {method}", burst, exp, "out", 1000 * 0.1 / (0.01 + 1e6), 1e-3)

rober = model("rober", ["#DIncond 3", "#real y10", "#real y20", "#real y30", "#DVariable 3", "#real o1", "#real o2",
                        "#real o3", "#Dstate_ind 3", "#real y1", "#real y2", "#real y3", "#DRate_ind 3", "#real d1",
                        "#real d2", "#real d3", "#DUnnamed 4", "#real", "#real", "#real", "#real"],
              ["mul U0 s1 s2", "mul U0 U0 10000", "mul U1 s0 0.04", "pw2 U2 s1", "mul U2 U2 30000000",
               "sub R0 U0 U1", "sub U3 U1 U0", "sub R1 U3 U2", "mov R2 U2"], ["mov V0 s0", "mov V1 s1", "mov V2 s2"])
for method in ("BDFMethod", "MeBDFiMethod"):
    for start in (1e9, 1.7e9):
        exp = experiment_for(f"rober_{method}_{start}.exp", {"Initial Values": [("y10", 1)]}, method, 1e-6, 1e-8,
                             start, start + 400)
        # y1(400) of the published reference solution.
        finishes(f"Robertson with {method} from {start}", rober, exp, "o1", 0.4505186, 2e-5)
    exp = experiment_for(f"cooling_{method}_1e11.exp", {"Parameters": [("k", 0.5), ("Ta", 20)],
                                                        "Initial Values": [("T0", 90)]}, method, 1e-5, 1e-5,
                         1e11, 1e11 + 10)
    finishes(f"cooling with {method} from 1e11", model_copy, exp, "T", expected, 1e-3)

# Robertson to 4e10 with Vode Adams at its default tolerances (1e-6): y1,
# let below 0 within its absolute tolerance near 7.4e8, is carried off to
# -1.9e7 by the equations while every step meets its error test. The run
# finishes with exit 0 and one warning that names y1 (s0) and the remedy,
# which the driver repeats in its last line; at an absolute tolerance of
# 1e-10 it gives the published y1(4e10) = 5.2e-8 without a warning.
RAN_AWAY = re.compile(r"^korvex: the run finished at the finish time 40000000000 with a warning; .*Simulation "
                      r"warning: s0 ran away at time 7\d{8}\.\d+: .*Remedy: a tighter absolute tolerance$")
for atol, warns in ((1e-6, True), (1e-10, False)):
    what = f"Robertson to 4e10 with VodeAdams at an absolute tolerance of {atol}"
    exp = experiment_for(f"rober_VodeAdams_{atol}.exp", {"Initial Values": [("y10", 1)]}, "VodeAdams", 1e-6, atol,
                         0.0, 4e10)
    out = fresh(f"rober_VodeAdams_{atol}.csv")
    r = run("run", rober, "--experiment", exp, "--csv", out, "--quiet")
    lines = r.stderr.strip().splitlines()
    y1 = float(rows_of(out)[-1]["o1"]) if r.returncode == 0 else math.nan
    ran_away = sum("Warning: Simulation warning: s0 ran away" in line for line in lines)
    if warns:
        check(r.returncode == 0 and lines and RAN_AWAY.match(lines[-1]) and ran_away == 1 and y1 < -1e3,
              f"{what}: exits {r.returncode}, y1 = {y1}: {r.stderr[-600:]}")
    else:
        check(r.returncode == 0 and "warning" not in r.stderr.lower() and abs(y1 - 5.2e-8) < 1e-9,
              f"{what}: exits {r.returncode}, y1 = {y1}: {r.stderr[-600:]}")

ball = model("ball", ["#DParam 2", "#real g", "#real e", "#DIncond 2", "#real h0", "#real v0", "#DVariable 1",
                      "#real height", "#Dstate_ind 2", "#real h", "#real v", "#DRate_ind 2", "#real dh", "#real dv",
                      "#DUnnamed 2", "#real", "#real"],
             ["mov R0 s1", "inv R1 P0", "ev1 U0 s0", "mul U1 s1 P1", "inv U1 U1", "resint s1 U0 U1"], ["mov V0 s0"])
BALL = {"Parameters": [("g", 9.81), ("e", 0.8)], "Initial Values": [("h0", 10), ("v0", 0)]}
# h(8) after three bounces, from the closed form of the guide.
for method, start, epsilon in (("BDFMethod", 1e4, None), ("MeBDFiMethod", 1e4, None),
                               ("RungeKuttaFehlberg", 1e5, 1e-9)):
    exp = experiment_for(f"ball_{method}_{start}.exp", BALL, method, 1e-10, 1e-10, start, start + 8,
                         epsilon=epsilon)
    finishes(f"the ball with {method} from {start}", ball, exp, "height", 0.84102886748, 1e-4)

decay = model("decay", ONE_STATE, ["inv R0 s0"], ["mov V0 s0"])
# Vode Adams far from 0, as the other methods: the ball from starts where it
# ended at the start or at a bounce, and y' = -y from a start where its
# least step is 7.6e-6.
for start in (5e8, 2e9, 79345918.0, 29305461565.0):
    exp = experiment_for(f"ball_VodeAdams_{start}.exp", BALL, "VodeAdams", 1e-8, 1e-8, start, start + 8,
                         epsilon=1e-9)
    finishes(f"the ball with VodeAdams from {start}", ball, exp, "height", 0.84102886748, 3e-5)
exp = experiment_for("decay_VodeAdams_far.exp", {"Initial Values": [("x0", 1)]}, "VodeAdams", 1e-10, 1e-10,
                     11387373336.0, 11387373344.0)
finishes("y' = -y with VodeAdams from 11387373336", decay, exp, "xo", math.exp(-8.0), 1e-9)
exp = experiment_for("decay.exp", {"Initial Values": [("x0", 1)]}, "BackwardEuler", 1e-5, 1e-5, 0.0, 800.0)
finishes("a decay into subnormal numbers with BackwardEuler", decay, exp, "xo", 0.0, 1e-300)

# An output that becomes infinite (or NaN) before the finish time of an output
# grid: the finish row is checked as every other row, and the run fails.
for variant, last_op in (("inf", "mul V0 U1 1e300"), ("nan", "sub V0 U1 U1")):
    pole = model(f"pole_{variant}", ["#DIncond 1", "#real x0", "#DVariable 1", "#real p", "#Dstate_ind 1", "#real x",
                                     "#DRate_ind 1", "#real dx", "#DUnnamed 3", "#real", "#real", "#real"],
                 ["mov R0 1"], ["tim U0", "sub U1 U0 9.995", "abs U2 U1", "add U1 U1 U2", "mul U1 U1 1e300",
                                "mul U1 U1 1e300", last_op])
    grid_exp = write(f"pole_{variant}.exp", "[Run Specifications]\nStartTime\t0\nFinishTime\t10\n"
                     "OutputAfterEach\t1\nOutputAfterEachTime\t0.7\n1\nRungeKutta4\n\t0.01\n0\n")
    for method in ("RungeKutta4", "RungeKuttaFehlberg"):
        for warp in ([], ["--warp"]):
            out = fresh(f"pole_{variant}_{method}_{bool(warp)}.csv")
            r = run("run", pole, "--experiment", grid_exp, "--method", method, "--csv", out, "--quiet", *warp)
            what = f"an output that becomes {variant} at the finish row, {method}{' compiled' if warp else ''}"
            check(r.returncode == 1 and 'Variable "p" has become infinite or NaN' in r.stderr,
                  f"{what}: exits {r.returncode}: {r.stderr[-300:]}")

finish()
