#!/usr/bin/env python3
"""Events at the edges, run as a user runs them and checked against closed
forms: crossings that fall exactly on a step's end (the bouncing ball of
docs/model-files.md swept over g, h0, step, EventEpsilon and method), a
signal that starts at exactly 0, fixed-step runs after an event off their
grid, a frequency event whose every firing resets a counter, one firing for
each crossing of sin θ, a time event just before the finish time, and a ball
past its Zeno time.

usage: check_event_edges.py KORVEX WORKDIR"""
import math
import os
import re
import sys

from driverchecks import check, finish, folder_files, rows_of, runner

driver, workdir = os.path.abspath(sys.argv[1]), sys.argv[2]
folder = os.path.join(workdir, "event_edges")
os.makedirs(folder, exist_ok=True)
write, fresh = folder_files(folder)
run = runner(driver)

FIXED = ["Euler", "AdamsBashforth", "RungeKutta2", "RungeKutta4", "BackwardEuler"]
VARIABLE = ["RungeKutta8", "RungeKuttaFehlberg", "VodeAdams", "BDFMethod", "MeBDFiMethod"]


def model(name, states, unnamed, dynamic, params=(), outputs=()):
    lines = [f"Model {name} version 1"]
    if params:
        lines += [f"#DParam {len(params)}"] + [f"#real {p}" for p in params]
    lines += [f"#DIncond {len(states)}"] + [f"#real {s}0" for s in states]
    if outputs:
        lines += [f"#DVariable {len(outputs)}"] + [f"#real {o}" for o, _ in outputs]
    lines += [f"#Dstate_ind {len(states)}"] + [f"#real {s}" for s in states]
    lines += [f"#DRate_ind {len(states)}"] + [f"#real d{s}" for s in states]
    lines += [f"#DUnnamed {unnamed}"] + ["#real"] * unnamed
    lines += [f"#Edynamic {len(dynamic)}"] + dynamic
    if outputs:
        lines += [f"#Eoutputs {len(outputs)}"] + [line for _, line in outputs]
    return write(f"{name}.l", "\n".join(lines) + "\n")


def experiment(name, params, initial, finish_time, epsilon=None):
    lines = ["[Parameters]"] + [f'"{k}"\t{v!r}' for k, v in params.items()] + [""]
    lines += ["[Initial Values]"] + [f'"{k}"\t{v!r}' for k, v in initial.items()] + [""]
    lines += ["[Run Specifications]", "StartTime\t0", f"FinishTime\t{finish_time!r}"]
    if epsilon is not None:
        lines.append(f"EventEpsilon\t{epsilon!r}")
    lines += ["1", "RungeKutta4", "\t0.01", "0"]
    return write(f"{name}.exp", "\n".join(lines) + "\n")


def korvex(model_file, exp_file, csv_name, method, step, *extra):
    """The rows of a run, its exit code and its error lines; the step size
    only for a fixed-step method."""
    out = fresh(csv_name)
    steps = ("--step", repr(step)) if method in FIXED else ()
    result = run("run", model_file, "--experiment", exp_file, "--csv", out, "--quiet", "--method", method, *steps,
                 *extra)
    return (rows_of(out) if os.path.exists(out) else []), result.returncode, result.stderr.strip()


def ended_on(rows, finish_time):
    return rows and float(rows[-1]["time"]) == finish_time


# ---- 1. The bouncing ball, crossings on a step's end ----

ball = model("ball", ["h", "v"], 2,
             ["mov R0 s1", "inv R1 P0", "ev1 U0 s0", "mul U1 s1 P1", "inv U1 U1", "resint s1 U0 U1"],
             params=("g", "e"), outputs=[("height", "mov V0 s0")])


def ball_height(g, e, h0, t_end):
    """h(t_end) of the ideal ball dropped from h0 at rest, and its landings."""
    t, h, v, landings = 0.0, h0, 0.0, []
    while True:
        flight = (v + math.sqrt(v * v + 2.0 * g * h)) / g
        if t + flight > t_end:
            dt = t_end - t
            return h + v * dt - 0.5 * g * dt * dt, landings
        t += flight
        v = -e * (v - g * flight)
        h = 0.0
        landings.append(t)


def check_ball(label, g, h0, step, epsilon, method, *extra, finish_time=3.0, tolerance=None):
    e = 0.8
    exp = experiment("ball", {"g": g, "e": e}, {"h0": h0, "v0": 0.0}, finish_time, epsilon)
    rows, code, err = korvex(ball, exp, "ball.csv", method, step, *extra)
    what = f"{label}: g {g}, h0 {h0}, {method} step {step}, EventEpsilon {epsilon} {' '.join(extra)}"
    check(code == 0, f"{what}: exit {code} ({err})")
    if not rows:
        return
    want, landings = ball_height(g, e, h0, finish_time)
    got = float(rows[-1]["h"])
    # Runge-Kutta 2 and 4 integrate the parabolas exactly: what is left is
    # the landing time, located to EventEpsilon.
    allowed = tolerance if tolerance is not None else 1e-9 + 20.0 * g * epsilon * finish_time
    check(abs(got - want) <= allowed, f"{what}: h({finish_time}) = {got!r}, closed form {want!r}")
    check(ended_on(rows, finish_time), f"{what}: the run ends at {rows[-1]['time']}")
    # Every pair of rows at one time is a landing with its reset.
    for before, after in zip(rows, rows[1:]):
        if before["time"] == after["time"]:
            vb, va = float(before["v"]), float(after["v"])
            check(vb < 0.0 and abs(va + e * vb) <= 1e-9 * abs(vb),
                  f"{what}: the rows at {after['time']} go from v = {vb} to {va}, not to {-e * vb}")
    bounces = [float(a["time"]) for b, a in zip(rows, rows[1:]) if b["time"] == a["time"]]
    check(len(bounces) == len(landings), f"{what}: landings {bounces}, closed form {landings}")


# g x h0 x step x EventEpsilon x method; (8, 4) lands on t = 1 and (2, 1)
# on t = 1 and t = 2.6: on step ends of 0.1, 0.2 and 0.25.
for g, h0 in [(8.0, 4.0), (2.0, 1.0), (9.81, 10.0)]:
    for step in [0.1, 0.2, 0.25]:
        for epsilon in [1e-9, 1e-6]:
            for method in ["RungeKutta2", "RungeKutta4"]:
                check_ball("step-end landing", g, h0, step, epsilon, method)
check_ball("step-end landing", 8.0, 4.0, 0.1, 1e-9, "RungeKutta4", "--warp")
check_ball("step-end landing", 8.0, 4.0, 0.01, 1e-9, "RungeKutta2")
# The first-order methods land at the step end too; their parabolas are not
# exact: their error is of the order of g step t.
for method in ["Euler", "AdamsBashforth", "BackwardEuler"]:
    check_ball("step-end landing", 8.0, 4.0, 0.1, 1e-9, method, tolerance=0.5 * 8.0 * 0.1 * 3.0)

# The same without a ball: q = -(t - 2)^2 touches 0 at t = 2, a step's end.
touch = model("touch", ["n"], 3, ["mov R0 0", "tim U1", "sub U1 U1 2", "mul U1 U1 U1", "inv U1 U1",
                                  "ev3 U0 U1", "add U2 s0 1", "resint s0 U0 U2"])
for method in FIXED:
    exp = experiment("touch", {}, {"n0": 0.0}, 3.0)
    rows, code, err = korvex(touch, exp, "touch.csv", method, 0.25)
    pairs = [r["time"] for r, s in zip(rows, rows[1:]) if r["time"] == s["time"]]
    count = float(rows[-1]["n"]) if rows else -1.0
    check(code == 0, f"touch {method}: exit {code} ({err})")
    # Coming up from below to 0 is an upward crossing (as for ev2); going
    # back down from there is none, as 0 keeps the side it came from. So the
    # event fires once, with its reset, and its time gets the two rows.
    check(count == 1.0 and pairs == ["2"], f"touch {method}: counter {count} with event rows at {pairs}")

# ---- 2. A signal that starts at exactly 0 ----

start0 = model("start0", ["x", "n"], 2, ["mov R0 -1", "mov R1 0", "ev1 U0 s0", "add U1 s1 1", "resint s1 U0 U1"])
start0_ev3 = model("start0ev3", ["x", "n"], 2,
                   ["mov R0 -1", "mov R1 0", "ev3 U0 s0", "add U1 s1 1", "resint s1 U0 U1"])
for model_file in [start0, start0_ev3]:
    for method in ["Euler", "RungeKutta4", "RungeKuttaFehlberg", "BDFMethod", "VodeAdams"]:
        exp = experiment("start0", {}, {"x0": 0.0, "n0": 0.0}, 1.0)
        rows, code, err = korvex(model_file, exp, "start0.csv", method, 0.01)
        what = f"{os.path.basename(model_file)} {method}"
        check(code == 0, f"{what}: exit {code} ({err})")
        times = [r["time"] for r in rows]
        check(len(times) == len(set(times)), f"{what}: event rows at {sorted(t for t in set(times) if times.count(t) > 1)}")
        check(rows and float(rows[-1]["n"]) == 0.0, f"{what}: the counter ends at {rows[-1]['n'] if rows else None}")
        if method in FIXED:
            # The steps stay on their grid: x = -t exactly where t = k 0.01.
            off = [r["time"] for k, r in enumerate(rows) if abs(float(r["time"]) - 0.01 * k) > 1e-12]
            check(not off, f"{what}: rows off the grid of 0.01 at {off[:3]}")

# ---- 3. Fixed-step runs after an event off their grid end on the finish time ----

two = model("twoevents", ["a", "b"], 4, ["mov R0 0", "mov R1 0", "timeEvent U0 P0", "timeEvent U1 P1",
                                        "add U2 s0 1", "add U3 s1 1", "resint s0 U0 U2", "resint s1 U1 U3"],
            params=("te1", "te2"))
for te1 in [5.0000001, 5.2499999]:
    for method in FIXED:
        for extra in [(), ("--warp",)]:
            exp = experiment("twoevents", {"te1": te1, "te2": 100.0}, {"a0": 0.0, "b0": 0.0}, 10.0)
            rows, code, err = korvex(two, exp, "two.csv", method, 0.25, *extra)
            what = f"time event at {te1}, {method} {' '.join(extra)}"
            check(code == 0, f"{what}: exit {code} ({err})")
            check(ended_on(rows, 10.0), f"{what}: the run ends at {rows[-1]['time'] if rows else None}")
            check(rows and float(rows[-1]["a"]) == 1.0 and float(rows[-1]["b"]) == 0.0,
                  f"{what}: counters {rows[-1] if rows else None}")
for method in FIXED:
    check_ball("ends after an event", 2.0, 4.0, 0.25, 1e-6, method, finish_time=4.0,
               tolerance=1e-5 if method.startswith("RungeKutta") else 2.0 * 0.25 * 4.0)

# ---- 4. A frequency event resets a counter at every firing ----

freq = model("frequency", ["n", "x"], 2, ["mov R0 0", "mov R1 1", "frequencyEvent U0 P0 P1", "add U1 s0 1",
                                         "resint s0 U0 U1", "resint s1 U0 s1"], params=("interval", "offset"))
# Vode Adams lost them once its steps had grown to the interval, from t = 193
# of a run of 1000 (its steps are at most a thousandth of the run).
for finish_time, count, methods in [(0.1, 11, FIXED + VARIABLE), (250.0, 25001, ["Euler"] + VARIABLE),
                                    (1000.0, 100001, ["VodeAdams"])]:
    for method in methods:
        exp = experiment("frequency", {"interval": 0.01, "offset": 0.0}, {"n0": 0.0, "x0": 0.0}, finish_time)
        rows, code, err = korvex(freq, exp, "frequency.csv", method, 0.01)
        what = f"frequency event over 0..{finish_time}, {method}"
        check(code == 0, f"{what}: exit {code} ({err})")
        check(rows and float(rows[-1]["n"]) == count, f"{what}: {rows[-1]['n'] if rows else None} events, not {count}")
        check(rows and abs(float(rows[-1]["x"]) - finish_time) <= 1e-9 * finish_time, f"{what}: x ends at {rows[-1]['x'] if rows else None}")

# ---- 5. Several crossings in one step: the maximum step is the remedy ----

sinev = model("sinev", ["th", "n"], 3, ["mov R0 1", "mov R1 0", "sin U1 s0", "ev3 U0 U1", "add U2 s1 1",
                                       "resint s1 U0 U2"])
bounded = write("sinev.exp", "\n".join([
    "[Initial Values]", '"th0"\t1', '"n0"\t0', "", "[Run Specifications]", "StartTime\t0", "FinishTime\t10",
    "5", "RungeKutta8", "\t0\t0.001\t1\t1\t1e-10\t1e-10", "EndRungeKutta8",
    "RungeKuttaFehlberg", "\t0\t0.001\t1\t1\t1e-06\t1e-06", "VodeAdams", "\t0\t0.001\t1\t1\t1e-06\t1e-06",
    "BDFMethod", "\t1e-05\t1e-05\t1e-05\t1e-05\t0\t0.001\t1\t1\t0\t0\t0\t1",
    "MeBDFiMethod", "\t1e-05\t1e-05\t1e-05\t1e-05\t0\t0.001\t1\t1\t0\t0\t0\t1", "0"]) + "\n")
for method in VARIABLE:
    rows, code, err = korvex(sinev, bounded, "sinev.csv", method, None)
    fired = [float(a["time"]) for a, b in zip(rows, rows[1:]) if a["time"] == b["time"]]
    want = [k * math.pi - 1.0 for k in (1, 2, 3)]
    check(code == 0, f"sin events, {method} with a maximum step of 1: exit {code} ({err})")
    check(len(fired) == 3 and all(abs(f - w) < 1e-5 for f, w in zip(fired, want)),
          f"sin events, {method} with a maximum step of 1: fired at {fired}, not at {want}")

# Without it a step of Runge-Kutta 8 holds all three; the search must not take
# a later one for the first.
unbounded = write("sinev_default.exp", open(bounded).read().replace("\t0\t0.001\t1\t1\t1e-10", "\t0\t0.001\t0\t1\t1e-10"))
rows, code, err = korvex(sinev, unbounded, "sinev.csv", "RungeKutta8", None)
fired = [float(a["time"]) for a, b in zip(rows, rows[1:]) if a["time"] == b["time"]]
check(code == 0 and fired and abs(fired[0] - (math.pi - 1.0)) < 1e-5,
      f"sin events, RungeKutta8 in one step: the first fired at {fired[:1]}, not at {math.pi - 1.0} (exit {code})")

# ---- 6. One firing for each change of sign, whichever side the location left ----

# The firings of the sinev model's event (ev1 downward at (2k+1)π − 1, ev2
# upward at 2kπ − 1, ev3 at both) from 0 to `finish_time`, against the closed
# form: exact with a maximum step of 1, never more without it.
for kind, ks in [("ev1", range(1, 400, 2)), ("ev2", range(2, 400, 2)), ("ev3", range(1, 400))]:
    kind_model = model(f"sinev_{kind}", ["th", "n"], 3, ["mov R0 1", "mov R1 0", "sin U1 s0", f"{kind} U0 U1",
                                                        "add U2 s1 1", "resint s1 U0 U2"])
    for finish_time in [10.0, 100.0]:
        want = [k * math.pi - 1.0 for k in ks if k * math.pi - 1.0 <= finish_time]
        for limit, block in [(1, "\t0\t0.001\t1\t1\t1e-06\t1e-06"), (0, "\t0\t0.001\t0\t1\t1e-06\t1e-06")]:
            exp = write(f"sinev_{kind}.exp", "\n".join([
                "[Initial Values]", '"th0"\t1', '"n0"\t0', "", "[Run Specifications]", "StartTime\t0",
                f"FinishTime\t{finish_time!r}", "2", "RungeKutta8", block, "EndRungeKutta8", "RungeKuttaFehlberg",
                block, "0"]) + "\n")
            for method in ["RungeKutta8", "RungeKuttaFehlberg"]:
                rows, code, err = korvex(kind_model, exp, "sinev.csv", method, None)
                fired = [float(a["time"]) for a, b in zip(rows, rows[1:]) if a["time"] == b["time"]]
                what = f"{kind} on sin, {method} to {finish_time}, maximum step flag {limit}"
                check(code == 0, f"{what}: exit {code} ({err})")
                count = float(rows[-1]["n"]) if rows else -1.0
                check(count == len(fired) and (len(fired) == len(want) if limit else len(fired) <= len(want)),
                      f"{what}: {count} firings at {fired[:6]}, the crossings are {want[:6]} ({len(want)})")
                check(all(min(abs(f - w) for w in want) < 1e-5 for f in fired), f"{what}: fired at {fired}")

# ---- 7. A time event just before the finish time: the run still ends there ----

tev = model("tev", ["x", "y"], 4, ["mov R0 1", "mov R1 1", "timeEvent U0 P0", "timeEvent U1 P1", "add U2 s0 100",
                                  "add U3 s1 200", "resint s0 U0 U2", "resint s1 U1 U3"], params=("te1", "te2"))
for te1 in [9.9999999, 9.99999999]:
    for method in FIXED + VARIABLE:
        exp = experiment("tev", {"te1": te1, "te2": 100.0}, {"x0": 0.0, "y0": 0.0}, 10.0)
        rows, code, err = korvex(tev, exp, "tev.csv", method, 0.3)
        what = f"a time event at {te1}, {method}"
        check(code == 0, f"{what}: exit {code} ({err})")
        check(ended_on(rows, 10.0), f"{what}: the last row is at {rows[-1]['time'] if rows else None}")
        check(rows and abs(float(rows[-1]["x"]) - 110.0) <= 1e-6, f"{what}: x ends at {rows[-1]['x'] if rows else None}")

# The driver takes the run loop's word for the finish: a run that a stop
# ends a hair before the finish time (at the step's end 9.9 of a run to
# 9.9 + 5e-9 in steps of 0.001, more than the millionth of a step that
# lands a step on the finish) is no success, and says where it ended; one
# that the run loop counts as finished a hair short (a time event 2 units in
# the last place before the finish leaves no step the time can resolve) is
# one.
stop_near = model("stopnear", ["x"], 1, ["mov R0 1", "tim U0", "blt 2 U0 P0", "stop"], params=("ts",))
for method in FIXED:
    exp = experiment("stopnear", {"ts": 9.8995}, {"x0": 0.0}, 9.9 + 5e-9)
    rows, code, err = korvex(stop_near, exp, "stopnear.csv", method, 0.001)
    last = float(rows[-1]["time"]) if rows else None
    said = re.search(r"the run ended at (\S+), not at the finish time (\S+)$", err, re.M)
    check(code == 1 and last is not None and last < 9.9 + 5e-9 and said and float(said.group(1)) == last and
          float(said.group(2)) == 9.9 + 5e-9,
          f"a stop a hair before the finish, {method}: exit {code}, last row at {last} ({err})")
for method in FIXED + VARIABLE:
    te1 = 10.0 - 2 * math.ulp(10.0)
    exp = experiment("tev", {"te1": te1, "te2": 100.0}, {"x0": 0.0, "y0": 0.0}, 10.0)
    rows, code, err = korvex(tev, exp, "tev.csv", method, 0.3)
    check(code == 0 and "korvex:" not in err and rows and float(rows[-1]["x"]) == 110.0,
          f"a time event at {te1!r}, {method}: exit {code}, last row {rows[-1] if rows else None} ({err})")

# ---- 8. A ball past its Zeno time: an error where the bounces pile up ----

# g 1.62, e 0.5, h0 2: the landings pile up at 3 sqrt(2 h0 / g) = 4.714. A
# run either ends there with an error or keeps the ball on the ground
# (Backward Euler's bounces lose energy and pile up sooner), with every method.
for method in FIXED + VARIABLE:
    exp = experiment("zeno", {"g": 1.62, "e": 0.5}, {"h0": 2.0, "v0": 0.0}, 6.0, 1e-9)
    rows, code, err = korvex(ball, exp, "zeno.csv", method, 0.02)
    what = f"Zeno ball, {method}"
    last = rows[-1] if rows else None
    if code == 0:
        check(ended_on(rows, 6.0) and abs(float(last["h"])) <= 1e-3, f"{what}: exit 0 with h = {last and last['h']}")
    else:
        check(code == 1 and ("pile up" in err or "no progress" in err), f"{what}: exit {code} ({err})")
        check(last and float(last["h"]) > -0.02 and 4.0 < float(last["time"]) < 4.714 + 0.2,
              f"{what}: the last row at {last and last['time']} with h = {last and last['h']}")

finish("events on step ends, from 0, off the grid, at every interval, once per crossing and just before the finish give the closed form; a Zeno ball ends with an error")
