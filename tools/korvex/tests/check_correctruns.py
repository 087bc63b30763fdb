#!/usr/bin/env python3
"""Correct runs finish right through the driver: exit 0, the finish time
reached, the answer (a published reference or a closed form) and no warning
in the driver's last line. Published stiff problems, explicit methods on
stiff states, discontinuities stepped through with a maximum step, an
equilibrium whose rate is rounding noise, crossings closer than the event
epsilon that keep their spacing, long oscillations and two clocks side by
side at a wide event epsilon. Each model is given whole, as a user writes it.

usage: check_correctruns.py KORVEX WORKDIR"""
import os
import sys

from driverchecks import check, finish, folder_files, rows_of, runner

driver, workdir = sys.argv[1:3]
folder = os.path.join(workdir, "correctruns")
os.makedirs(folder, exist_ok=True)
write, fresh = folder_files(folder)
run = runner(driver)

E5 = ("Model e5 version 1|#DParam 0|#DIncond 4|#real y0_0|#real y0_1|#real y0_2|#real y0_3|#DVariable 0|"
      "#Dstate_ind 4|#real y0|#real y1|#real y2|#real y3|#DRate_ind 4|#real dy0|#real dy1|#real dy2|#real dy3|"
      "#DUnnamed 11|#real|#real|#real|#real|#real|#real|#real|#real|#real|#real|#real|#Edynamic 15|"
      "mul U0 s0 7.89e-10|mul U1 s0 s2|mul U2 U1 11000000.0|mul U3 s1 s2|mul U4 U3 1130000000.0|"
      "mul U5 s3 1130.0|sub U6 U0 U4|sub U7 U2 U5|sub U8 0 U0|sub U9 U8 U2|mov R0 U9|mov R1 U6|"
      "sub U10 U6 U7|mov R2 U10|mov R3 U7")
OREGO = ("Model orego version 1|#DIncond 3|#real o10|#real o20|#real o30|#Dstate_ind 3|#real o1|#real o2|"
         "#real o3|#DRate_ind 3|#real do1|#real do2|#real do3|#DUnnamed 1|#real|#Edynamic 12|mul U0 s0 8.375e-6|"
         "sub U0 1 U0|sub U0 U0 s1|mul U0 U0 s0|add U0 U0 s1|mul R0 U0 77.27|add U0 s0 1|mul U0 U0 s1|"
         "sub U0 s2 U0|div R1 U0 77.27|sub U0 s0 s2|mul R2 U0 0.161")
STIFFCOS = ("Model stiffcos version 1|#DParam 1|#real lam|#DIncond 1|#real y0|#Dstate_ind 1|#real y|"
            "#DRate_ind 1|#real dy|#DUnnamed 2|#real|#real|#Edynamic 4|tim U0|cos U1 U0|sub U1 s0 U1|mul R0 U1 P0")
PWM = ("Model pwm version 1|#DParam 2|#real w|#real tau|#DIncond 1|#real x0|#Dstate_ind 1|#real x|#DRate_ind 1|"
       "#real dx|#DUnnamed 4|#real|#real|#real|#real|#Edynamic 6|tim U0|mul U1 U0 P0|sin U1 U1|tge U2 U1 0|"
       "sub U3 U2 s0|div R0 U3 P1")
SQINT = ("Model sqint version 1|#DParam 2|#real w|#real a|#DIncond 1|#real x0|#Dstate_ind 1|#real x|#DRate_ind 1|"
         "#real dx|#DUnnamed 1|#real|#Edynamic 5|tim U0|mul U0 U0 P0|sin U0 U0|sgn U0 U0|mul R0 U0 P1")
BALANCE = ("Model balance version 1|#DParam 3|#real k1|#real k2|#real A|#DIncond 1|#real x0|#Dstate_ind 1|#real x|"
           "#DRate_ind 1|#real dx|#DUnnamed 2|#real|#real|#Edynamic 4|sub U0 P2 s0|mul U0 U0 P0|mul U1 s0 P1|"
           "sub R0 U0 U1")
SINCLK = ("Model sinclk version 1|#DParam 1|#real w|#DIncond 2|#real n0|#real y0|#Dstate_ind 2|#real n|#real y|"
          "#DRate_ind 2|#real dn|#real dy|#DUnnamed 4|#real|#real|#real|#real|#Edynamic 8|mov R0 0|mov R1 1|tim U0|"
          "mul U0 U0 P0|sin U1 U0|ev2 U2 U1|add U3 s0 1|resint s0 U2 U3")
# x'' = -w2 x from x = 1.
OSC = ("Model osc version 1|#DParam 1|#real w2|#DIncond 2|#real x0|#real v0|#Dstate_ind 2|#real x|#real v|"
       "#DRate_ind 2|#real dx|#real dv|#DUnnamed 1|#real|#Edynamic 3|mov R0 s1|mul U0 s0 P0|inv R1 U0")
# The oscillator beside a stiff node z' = K (2 - 3 z), which rests at 2/3.
FIGHT = ("Model fight version 1|#DParam 2|#real w2|#real K|#DIncond 3|#real x0|#real v0|#real z0|#Dstate_ind 3|"
         "#real x|#real v|#real z|#DRate_ind 3|#real dx|#real dv|#real dz|#DUnnamed 2|#real|#real|#Edynamic 6|"
         "mov R0 s1|mul U0 s0 P0|inv R1 U0|mul U1 s2 3|sub U1 2 U1|mul R2 U1 P1")
TWOCLK = ("Model twoclk version 1|#DParam 2|#real q1|#real q2|#DIncond 2|#real c0|#real d0|#DVariable 1|#real co|"
          "#Dstate_ind 2|#real c|#real d|#DRate_ind 2|#real dc|#real dd|#DUnnamed 4|#real|#real|#real|#real|"
          "#Edynamic 8|mov R0 0|mov R1 0|frequencyEvent U0 P0|add U1 s0 1|resint s0 U0 U1|frequencyEvent U2 P1|"
          "add U3 s1 1|resint s1 U2 U3|#Eoutputs 1|mov V0 s0")


def block(method, atol=None, rtol=None, max_step=None, step=None):
    """A method block: the tolerances (absolute, relative), a maximum step."""
    use_max, size = (1, max_step) if max_step else (0, 1)
    if method in ("BDFMethod", "MeBDFiMethod"):
        return f"\t{atol}\t{rtol}\t{atol}\t{rtol}\t0\t0.001\t{use_max}\t{size}\t0\t0\t0\t1"
    if method in ("RungeKuttaFehlberg", "VodeAdams", "RungeKutta8"):
        line = f"\t0\t0.001\t{use_max}\t{size}\t{atol}\t{rtol}"
        return line + ("\nEndRungeKutta8" if method == "RungeKutta8" else "")
    return f"\t{step}"


def experiment(name, values, method, line, finish_time, grid=None, epsilon=None):
    text = ""
    for section, pairs in values.items():
        text += f"[{section}]\n" + "".join(f'"{k}"\t{v!r}\n' for k, v in pairs) + "\n"
    text += f"[Run Specifications]\nStartTime\t0\nFinishTime\t{finish_time!r}\n"
    if grid:
        text += f"OutputAfterEach\t1\nOutputAfterEachTime\t{grid!r}\n"
    if epsilon:
        text += f"EventEpsilon\t{epsilon!r}\n"
    return write(name, text + f"1\n{method}\n{line}\n0\n")


# The correct runs that gave a warning: none may.
warned = []


def finishes_right(what, model_text, values, method, line, finish_time, answers, grid=None, epsilon=None,
                   start=None, warns=None):
    """Runs the case; exit 0 at the finish time, each column within its
    bound of its answer (a pair (low, high) of bounds where the answer is
    None), no warning in the last line; or, where `warns` names one, that
    warning once and the last line saying so."""
    name = what.replace(" ", "_").replace("/", "_")
    model = write(f"{name}.l", model_text.replace("|", "\n") + "\n")
    exp = experiment(f"{name}.exp", values, method, line, finish_time, grid, epsilon)
    out = fresh(f"{name}.csv")
    extra = ["--start", repr(start)] if start is not None else []
    r = run("run", model, "--experiment", exp, "--csv", out, "--quiet", *extra)
    lines = r.stderr.strip().splitlines()
    driver_lines = [line for line in lines if line.startswith("korvex:")]
    if warns is None:
        check(r.returncode == 0 and not driver_lines, f"{what}: exits {r.returncode}: {r.stderr[-400:]}")
        if any("arning" in line for line in lines):
            warned.append(what)
    else:
        check(r.returncode == 0 and len(driver_lines) == 1 and "with a warning; " + warns in driver_lines[0] and
              sum(("Warning: " + warns) in line for line in lines) == 1,
              f"{what}: exits {r.returncode}, not one warning {warns!r}: {r.stderr[-400:]}")
    if r.returncode != 0:
        return
    last = rows_of(out)[-1]
    check(float(last["time"]) == finish_time, f"{what}: the last row is at {last['time']}")
    for column, (answer, within) in answers.items():
        if answer is None:
            low, high = within
            check(low <= float(last[column]) <= high, f"{what}: {column} = {last[column]}, not in [{low}, {high}]")
            continue
        check(abs(float(last[column]) - answer) <= within,
              f"{what}: {column} = {last[column]}, not {answer} within {within}")


# E5 and the Oregonator of the published test set: its reference values.
E5_REF = {"y1": 8.867655517642120e-23, "y2": 8.854814626268838e-23}
for rtol, atol, digits in ((1e-8, 1e-28, 2.5), (1e-10, 1e-28, 2.5), (1e-8, 1e-20, 0.0)):
    answers = {k: (v, max(v * 10 ** -digits, 10 * atol if digits == 0 else 0)) for k, v in E5_REF.items()}
    finishes_right(f"E5 BDFMethod {rtol}/{atol}", E5, {"Initial Values": [("y0_0", 0.00176)]}, "BDFMethod",
                   block("BDFMethod", atol, rtol), 1e13, answers)
OREGO_REF = {"o1": 1.000814870318523, "o2": 1228.178521549917, "o3": 132.0554942846706}
finishes_right("Oregonator RungeKutta8 1e-8", OREGO, {"Initial Values": [("o10", 1), ("o20", 2), ("o30", 3)]},
               "RungeKutta8", block("RungeKutta8", 1e-8, 1e-8), 360.0,
               {k: (v, 1e-6 * v) for k, v in OREGO_REF.items()}, grid=1.0)
# y' = -1e6 (y - cos t) from 0 under RungeKutta8, at the edge of its
# stability (a million steps to t = 3.3, past where a rule ended it at
# 3.146): y = A cos t + B sin t - A e^(-1e6 t), A = 1e12 / (1 + 1e12),
# B = 1e6 / (1 + 1e12).
finishes_right("stiff cosine RungeKutta8 1e-6", STIFFCOS, {"Parameters": [("lam", -1e6)],
                                                           "Initial Values": [("y0", 0)]},
               "RungeKutta8", block("RungeKutta8", 1e-6, 1e-6), 3.3, {"y": (-0.9874799276535716, 1e-5)}, grid=1.0)
# An RC filter on a 20 kHz square wave of mean 1/2, from 1/2: it keeps there
# within its ripple (the period over tau, 5e-4).
finishes_right("filter on a square wave BDFMethod", PWM, {"Parameters": [("w", 125663.70614359173), ("tau", 0.1)],
                                                          "Initial Values": [("x0", 0.5)]},
               "BDFMethod", "\t0.001\t0.001\t0.001\t0.001\t0\t0.001\t1\t2.5e-05\t0\t0\t0\t1", 0.2,
               {"x": (0.5, 1e-3)})
# x' = sign(sin(2 pi 1e4 t)) over 500 periods and a quarter: x = 2.5e-5.
finishes_right("square wave integrated RungeKuttaFehlberg", SQINT,
               {"Parameters": [("w", 62831.853071795864), ("a", 1)], "Initial Values": [("x0", 0)]},
               "RungeKuttaFehlberg", block("RungeKuttaFehlberg", 1e-6, 1e-6, max_step=5e-5), 0.050025,
               {"x": (2.5e-5, 2.5e-5)})
# k1 (A - x) = k2 x at x0: the rate is rounding noise, and x stays.
x_eq = 0.5361194447447228
finishes_right("equilibrium of rounding noise BDFMethod", BALANCE,
               {"Parameters": [("k1", 3141592653.589793), ("k2", 2718281828.459045), ("A", 1)],
                "Initial Values": [("x0", x_eq)]},
               "BDFMethod", "\t1e-05\t1e-05\t1e-05\t1e-05\t0\t0.001\t1\t10.0\t0\t0\t0\t1", 1e4, {"x": (x_eq, 1e-9)})
# Upward crossings of sin(2 pi 6e5 t), 1.67 us apart, counted with an event
# epsilon of 1e-6: 600 of them in 600 periods and a quarter (a rule ended
# the run at the first).
finishes_right("fast counter RungeKutta4", SINCLK, {"Parameters": [("w", 3769911.1843077517)]}, "RungeKutta4",
               "\t1e-08", 0.0010004166666666666, {"n": (600, 0.5)}, epsilon=1e-6)
# x'' = -x over 1e6 at a loose tolerance: runs to its finish on the circle.
for method, tolerance in (("RungeKutta8", 1e-3),):
    name = f"oscillator {method} {tolerance}"
    finishes_right(name, OSC, {"Parameters": [("w2", 1)], "Initial Values": [("x0", 1)]}, method,
                   block(method, tolerance, tolerance), 1e6, {}, grid=1000.0)
# The oscillator beside a stiff node at rest: z = 2/3 (to 2e5, past where
# a rule ended it at 142601.9 at the default tolerances; to 1e6 at 1e-4
# and 1e-3).
for tolerance, finish_time in ((1e-5, 2e5), (1e-4, 1e6), (1e-3, 1e6)):
    finishes_right(f"oscillator beside a stiff node BDFMethod {tolerance}", FIGHT,
                   {"Parameters": [("w2", 1), ("K", 1e6)], "Initial Values": [("x0", 1), ("z0", 2.0 / 3.0)]},
                   "BDFMethod", block("BDFMethod", tolerance, tolerance), finish_time, {"z": (2.0 / 3.0, 1e-6)},
                   grid=1000.0)
# Two clocks of 0.01 and 0.0137 at an event epsilon of 0.02 each keep their
# own spacing (a rule ended them at 580.43): ticks at 0, q, 2q, ... up to a
# finish between ticks.
for method in ("RungeKuttaFehlberg", "BDFMethod", "VodeAdams", "RungeKutta8", "MeBDFiMethod"):
    finishes_right(f"two clocks {method}", TWOCLK, {"Parameters": [("q1", 0.01), ("q2", 0.0137)]}, method,
                   block(method, 1e-6, 1e-6), 600.005, {"c": (60001, 0.5), "d": (43796, 0.5)}, grid=100.0,
                   epsilon=0.02)

# Crossings of sin p, p' = w, at a steady spacing pi / w: never a pile-up,
# however dense, where a maximum step below the spacing counts them all.
DENSE = ("Model dense version 1|#DParam 1|#real w|#DIncond 2|#real p0|#real n0|#Dstate_ind 2|#real p|#real n|"
         "#DRate_ind 2|#real dp|#real dn|#DUnnamed 3|#real|#real|#real|#Edynamic 6|mov R0 P0|mov R1 0|sin U0 s0|"
         "ev3 U1 U0|add U2 s1 1|resint s1 U1 U2")
for method in ("BDFMethod", "MeBDFiMethod"):
    finishes_right(f"dense crossings {method}", DENSE, {"Parameters": [("w", 2e6)]}, method,
                   "\t1e-05\t1e-05\t1e-05\t1e-05\t0\t0.001\t1\t1e-07\t0\t0\t0\t1", 3e-4, {"n": (190, 0.5)},
                   epsilon=1e-6)
# 159 crossings 3.1e-4 apart, closer than the event epsilon of 1e-3: a
# method that chooses its steps counts those its steps see.
for method in ("RungeKutta8", "VodeAdams"):
    finishes_right(f"crossings closer than the epsilon {method}", DENSE,
                   {"Parameters": [("w", 1e4)], "Initial Values": [("p0", 0.1)]}, method,
                   block(method, 1e-6, 1e-6), 0.05, {"n": (None, (0, 159))}, epsilon=1e-3)
# A peak that rises past 0 and back within the event epsilon on a step's end
# (q = 1e-14 - (x - 2)^2, crossings at 2 -+ 1e-7): one firing or none.
LIN = ("Model lin version 1|#DParam 2|#real c|#real w|#DIncond 2|#real x0|#real n0|#Dstate_ind 2|#real x|#real n|"
       "#DRate_ind 2|#real dx|#real dn|#DUnnamed 6|#real|#real|#real|#real|#real|#real|#Edynamic {count}|mov R0 1|"
       "mov R1 0|sub U1 s0 P1|pw2 U1 U1|sub U1 U1 P0|inv U1 U1|{mirror}{kind} U0 U1|add U2 s1 1|resint s1 U0 U2")
for kind, mirror in (("ev2", ""), ("ev3", ""), ("ev1", "inv U1 U1|")):
    text = LIN.format(count=10 if mirror else 9, mirror=mirror, kind=kind)
    for method, line in (("Euler", "\t0.015625"), ("AdamsBashforth", "\t0.015625"), ("RungeKutta2", "\t0.015625"),
                         ("RungeKutta4", "\t0.015625"), ("RungeKutta4", "\t0.01"),
                         ("RungeKuttaFehlberg", block("RungeKuttaFehlberg", 1e-6, 1e-6, max_step=0.015625))):
        finishes_right(f"peak within the epsilon {kind} {method}{line.strip()[:6]}", text,
                       {"Parameters": [("c", 1e-14), ("w", 2)]}, method, line, 4.0, {"n": (None, (0, 1))})
# A wheel spun up as 30 / (1 - t) from 0.99 to 1e7 rad/s past a mark: its
# crossings come closer for hundreds of turns, then keep their spacing.
SPIN = ("Model spin2 version 1|#DParam 2|#real c|#real wmax|#DIncond 3|#real p0|#real w0|#real n0|#Dstate_ind 3|"
        "#real p|#real w|#real n|#DRate_ind 3|#real dp|#real dw|#real dn|#DUnnamed 5|#real|#real|#real|#real|#real|"
        "#Edynamic 10|mov R0 s1|tlt U0 s1 P1|mul U1 s1 s1|div U1 U1 P0|mul R1 U1 U0|mov R2 0|sin U2 s0|ev3 U3 U2|"
        "add U4 s2 1|resint s2 U3 U4")
finishes_right("wheel spun up RungeKutta4", SPIN, {"Parameters": [("c", 30), ("wmax", 1e7)],
                                                  "Initial Values": [("w0", 3000)]},
               "RungeKutta4", "\t2e-08", 1.0005, {"n": (1678, 5)}, grid=1e-5, start=0.99)
# A state driven up again after it came within its tolerance of 0:
# x' = e^(t - 20) - x from 0.01, x(25) = e^5 / 2 + (0.01 - e^-20 / 2) e^-25.
GROW = ("Model grow version 1|#DIncond 1|#real x0|#Dstate_ind 1|#real x|#DRate_ind 1|#real dx|#DUnnamed 1|#real|"
        "#Edynamic 4|tim U0|sub U0 U0 20|exp U0 U0|sub R0 U0 s0")
for method in ("BDFMethod", "RungeKuttaFehlberg", "VodeAdams", "MeBDFiMethod"):
    finishes_right(f"driven up from near 0 {method}", GROW, {"Initial Values": [("x0", 0.01)]}, method,
                   block(method, 1e-6, 1e-6), 25.0, {"x": (74.20657955128844, 1e-2)})
# Driven across 0 by its rates instead, x' = -e^(t - 20) - x from 0.01:
# x(25) = -e^5 / 2 + (0.01 + e^-20 / 2) e^-25.
SINK = ("Model sink version 1|#DIncond 1|#real x0|#Dstate_ind 1|#real x|#DRate_ind 1|#real dx|#DUnnamed 1|#real|"
        "#Edynamic 5|tim U0|sub U0 U0 20|exp U0 U0|inv U0 U0|sub R0 U0 s0")
for method in ("BDFMethod", "RungeKuttaFehlberg", "VodeAdams", "MeBDFiMethod"):
    finishes_right(f"driven down across 0 {method}", SINK, {"Initial Values": [("x0", 0.01)]}, method,
                   block(method, 1e-6, 1e-6), 25.0, {"x": (-74.20657955128844, 1e-2)})

# A tank drained nearly dry and filled by a ramp squared, x' = (t - 10)^2 / 2
# from t = 10, less x, from 0.001: x(30) = 181 within 1e-8; every
# variable-step method at its default block.
TANK = ("Model tank version 1|#DIncond 1|#real x0|#Dstate_ind 1|#real x|#DRate_ind 1|#real dx|#DUnnamed 2|#real|"
        "#real|#Edynamic 7|tim U0|sub U0 U0 10|tgt U1 U0 0|mul U0 U0 U1|pw2 U0 U0|mul U0 U0 0.5|sub R0 U0 s0")
for method, line in (("RungeKutta8", block("RungeKutta8", 1e-6, 1e-6)),
                     ("RungeKuttaFehlberg", block("RungeKuttaFehlberg", 1e-6, 1e-6)),
                     ("VodeAdams", block("VodeAdams", 1e-6, 1e-6)), ("BDFMethod", block("BDFMethod", 1e-5, 1e-5)),
                     ("MeBDFiMethod", block("MeBDFiMethod", 1e-5, 1e-5))):
    finishes_right(f"tank filled by a ramp squared {method}", TANK, {"Initial Values": [("x0", 0.001)]}, method, line,
                   30.0, {"x": (181.0, 1e-4)})
# A chirp x' = cos p, p' = w, w' = k w (k = 1, w0 = 1) to 2981 rad/s: Runge-
# Kutta 8 at 1e-6 takes it at fewer than two steps a period, the rate of x
# flipping at nearly every step. x(8) = the integral of cos(e^t - 1) from 0
# to 8.
CHIRP = ("Model chirp version 1|#DParam 1|#real k|#DIncond 3|#real x0|#real p0|#real w0|#Dstate_ind 3|#real x|"
         "#real p|#real w|#DRate_ind 3|#real dx|#real dp|#real dw|#DUnnamed 1|#real|#Edynamic 4|cos R0 s1|mov R1 s2|"
         "mul U0 s2 P0|mov R2 U0")
finishes_right("chirp RungeKutta8 1e-6", CHIRP, {"Parameters": [("k", 1)], "Initial Values": [("w0", 1)]},
               "RungeKutta8", block("RungeKutta8", 1e-6, 1e-6), 8.0, {"x": (0.34370929717402, 1e-5)})
# A 100 kHz ripple x' = A w cos(w t), A = 5e-7, under MeBDFi at six steps a
# period (its maximum step): x(0.2) = 0 within the tolerance.
RIPPLE = ("Model ripple version 1|#DParam 2|#real w|#real A|#DIncond 1|#real x0|#Dstate_ind 1|#real x|#DRate_ind 1|"
          "#real dx|#DUnnamed 1|#real|#Edynamic 5|tim U0|mul U0 U0 P0|cos U0 U0|mul U0 U0 P0|mul R0 U0 P1")
for tolerance in (1e-3, 1e-4):
    finishes_right(f"100 kHz ripple MeBDFiMethod {tolerance}", RIPPLE,
                   {"Parameters": [("w", 628318.5307179586), ("A", 5e-7)]}, "MeBDFiMethod",
                   block("MeBDFiMethod", tolerance, tolerance, max_step=1.67e-6), 0.2, {"x": (0.0, tolerance)})
check(not warned, f"correct runs that warned: {warned}")

# The true cases beside them warn.
# A sliding mode with an event on it, x' = -2 sign x + sin t from 1: x
# reaches 0 at about 0.6 and slides there; the crossings turn back at once.
# The run finishes with x(5) at 0 and one chatter warning.
SMCEV = ("Model smcev version 1|#DIncond 1|#real x0|#Dstate_ind 1|#real x|#DRate_ind 1|#real dx|#DUnnamed 3|#real|"
         "#real|#real|#Edynamic 6|sgn U0 s0|mul U0 U0 -2|tim U1|sin U1 U1|add R0 U0 U1|ev3 U2 s0")
for method, line in (("RungeKutta4", "\t0.01"), ("RungeKutta4", "\t0.001"),
                     ("VodeAdams", block("VodeAdams", 1e-3, 1e-3)), ("BDFMethod", block("BDFMethod", 1e-3, 1e-3)),
                     ("MeBDFiMethod", block("MeBDFiMethod", 1e-3, 1e-3)), ("MeBDFiMethod", block("MeBDFiMethod", 1e-4, 1e-4)),
                     ("MeBDFiMethod", block("MeBDFiMethod", 1e-3, 1e-3, max_step=0.01))):
    label = "_".join(line.split()[:7]) if method == "MeBDFiMethod" else line.split()[-1]
    finishes_right(f"sliding mode with an event {method} {label}", SMCEV,
                   {"Initial Values": [("x0", 1)]}, method, line, 5.0, {"x": (0.0, 6e-4)},
                   warns="Simulation warning: chatter at time")

finish("correct runs finish right: published stiff problems, explicit methods on stiff states, discontinuities "
       "with a maximum step, rounding noise, dense crossings and two clocks")
