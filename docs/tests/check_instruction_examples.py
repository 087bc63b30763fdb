#!/usr/bin/env python3
"""The worked examples of docs/instructions.md as a reader runs them: each
model, its table file, its experiment and its command line are written out
as the page gives them and run, and the results compared with the closed
forms: a measured input read from a table file, a time delay, a sampled
controller (where its samples fall) and a short input pulse under a
variable-step method, with the two remedies the page gives.

usage: check_instruction_examples.py KORVEX DOC_FILE WORKDIR"""
import math
import os
import sys
import textwrap

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "korvex", "tests"))
from driverchecks import code_blocks, finish, run_documented  # noqa: E402
import driverchecks  # noqa: E402


def check(condition, what):
    """A failed check is listed; the condition is given back."""
    driverchecks.check(condition, what)
    return condition


driver, doc, workdir = sys.argv[1:4]
driver = os.path.abspath(driver)
folder = os.path.join(workdir, "instruction_examples")
os.makedirs(folder, exist_ok=True)
blocks = code_blocks(open(doc).read())


def example(name):
    """The model block `Model NAME`, the experiment and the command line
    after it on the page, written out; the command, or None."""
    at = next((i for i, b in enumerate(blocks) if b.startswith(f"Model {name} ")), None)
    if not check(at is not None, f"the page has no model {name}"):
        return None
    experiment = next((b for b in blocks[at + 1:] if b.startswith("[")), None)
    command = next((b.strip() for b in blocks[at + 1:] if b.startswith(f"korvex run {name}.l")), None)
    if not check(experiment is not None and command is not None, f"the page has no experiment or command for {name}"):
        return None
    for file, text in ((f"{name}.l", blocks[at]), (f"{name}.exp", experiment)):
        with open(os.path.join(folder, file), "w") as f:
            f.write(text)
    return command


def column(rows, name):
    return [(float(r["time"]), float(r[name])) for r in rows]


def worst(pairs, expected, skip=lambda t: False):
    return max((abs(v - expected(t)) for t, v in pairs if not skip(t)), default=0.0)


# ---- A measured input from a table file ----

def inflow(t):
    return 2 * t if t < 1 else 2.0 if t < 2 else 2 * (3 - t) if t < 3 else 0.0


def volume(t):
    return t * t if t < 1 else 2 * t - 1 if t < 2 else 4 - (3 - t) ** 2 if t < 3 else 4.0


table = next((b for b in blocks if b.startswith("0 0\n1 2\n")), None)
command = example("tank")
if check(table is not None, "the page has no table file flow.txt") and command:
    with open(os.path.join(folder, "flow.txt"), "w") as f:
        f.write(table)
    experiment_text = open(os.path.join(folder, "tank.exp")).read()
    rows = run_documented(driver, command, folder, "tank.csv", "the table look-up example")
    if rows:
        check(abs(float(rows[-1]["time"]) - 4.0) < 1e-9, f"tank: the run ended at {rows[-1]['time']}")
        e = worst(column(rows, "inflow"), inflow)
        check(e < 1e-9, f"tank: inflow deviates from the table's straight lines by {e:g}")
        # Runge-Kutta 4 integrates the piecewise-linear inflow exactly; its
        # corners lie on the step grid.
        e = worst(column(rows, "V"), volume)
        check(e < 1e-9, f"tank: V deviates from the closed form by {e:g}")
        for t, expected in ((1.0, 1.5), (2.0, 1.5)):
            at = [v for s, v in column(rows, "smooth") if abs(s - t) < 1e-9]
            check(at and abs(at[0] - expected) < 1e-9, f"tank: smooth at t = {t} is {at}, expected {expected}")

    # The rows the page's table of what the reader does not use gives: a
    # row whose time falls, and a last row cut short (the warnings they
    # log are the reader's; the values are checked here).
    for name, text, t, expected in (("fall.txt", "0 0\n1 2\n3 0\n2 2\n4 0\n", 2.0, 1.0),
                                    ("cut.txt", "0 0\n1 2\n2 2\n3 0\n4\n", 4.0, -2.0)):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
        with open(os.path.join(folder, "tank.exp"), "w") as f:
            f.write(experiment_text.replace('"flow.txt"', f'"{name}"'))
        rows = run_documented(driver, command, folder, "tank.csv", f"the table look-up of {name}")
        if rows:
            at = [v for s, v in column(rows, "inflow") if abs(s - t) < 1e-9]
            check(at and abs(at[0] - expected) < 1e-9, f"{name}: inflow at t = {t} is {at}, expected {expected}")

# ---- A time delay ----

command = example("lag")
if command:
    rows = run_documented(driver, command, folder, "lag.csv", "the time-delay example")
    if rows:
        def lagged(t):
            tau = t - 0.5
            return (math.sin(tau) - math.cos(tau) + math.exp(-tau)) / 2 if tau > 0 else 0.0

        e = worst(column(rows, "delayed"), lambda t: math.sin(t - 0.5) if t > 0.5 else 0.0)
        # Linear interpolation over steps of 0.01 of a sine errs by up to 1.25e-5.
        check(e < 1.3e-5, f"lag: delayed deviates from sin(t - 0.5) by {e:g}")
        e = worst(column(rows, "x"), lagged)
        check(e < 1.3e-5, f"lag: x deviates from the closed form by {e:g}")
        check(abs(float(rows[-1]["x"]) - -0.377813) < 2e-5, f"lag: x(5) is {rows[-1]['x']}")

# ---- A sampled controller ----

command = example("sampled")
if command:
    rows = run_documented(driver, command, folder, "sampled.csv", "the sampled-controller example")
    if rows:
        K, r, T, a = 2.0, 1.0, 0.5, math.exp(-0.5)
        xs, us = [0.0], []
        for k in range(12):
            us.append(K * (r - xs[k]))
            xs.append(us[k] + (xs[k] - us[k]) * a)

        def between(t):
            k = int(math.floor(t / T + 1e-9))
            return k, t - k * T

        for row in rows:
            t, x, u = float(row["time"]), float(row["x"]), float(row["u"])
            k, since = between(t)
            if since < 1e-9 and k > 0:
                # A sample: the row before its firing holds the old u, the
                # row after it the new one.
                check(abs(x - xs[k]) < 1e-8, f"sampled: x at the sample t = {t} is {x}, expected {xs[k]}")
                check(min(abs(u - us[k - 1]), abs(u - us[k])) < 1e-8, f"sampled: u at the sample t = {t} is {u}")
            else:
                expected = us[k] + (xs[k] - us[k]) * math.exp(-since)
                # Runge-Kutta 4 at 0.01 on x' = u - x errs by about 1e-10.
                check(abs(x - expected) < 1e-8, f"sampled: x at t = {t} is {x}, expected {expected}")
                check(abs(u - us[k]) < 1e-8, f"sampled: u at t = {t} is {u}, expected {us[k]}")
            check(abs(float(row["interval"]) - T) < 1e-15, f"sampled: interval at t = {t} is {row['interval']}")
        times = [float(row["time"]) for row in rows]
        for k in range(1, 11):
            check(sum(1 for t in times if abs(t - k * T) < 1e-9) == 2,
                  f"sampled: the sample at t = {k * T} has not its two rows")
        check(abs(us[1] - 0.426123) < 1e-6 and abs(us[2] - 0.710063) < 1e-6,
              f"sampled: the page's first samples are not those of the closed form: {us[:3]}")

# ---- A short input pulse and a variable-step method ----

command = example("pulse")
if command:
    original = open(os.path.join(folder, "pulse.exp")).read()
    x_end = lambda rows: float(rows[-1]["x"])  # noqa: E731
    rows = run_documented(driver, command, folder, "pulse.csv", "the pulse example as written")
    if rows:
        check(abs(float(rows[-1]["time"]) - 3.0) < 1e-9, f"pulse: the run ended at {rows[-1]['time']}")
        check(x_end(rows) == 0.0, f"pulse: the variable-step run saw the pulse after all: x(3) = {x_end(rows)}")
    # Every method that chooses its steps steps over the pulse at its defaults.
    variable_step = ["RungeKuttaFehlberg", "RungeKutta8", "VodeAdams", "BDFMethod", "MeBDFiMethod"]
    for method in variable_step[1:]:
        what = f"the pulse example with {method}"
        rows = run_documented(driver, f"{command} --method {method}", folder, "pulse.csv", what)
        if rows:
            check(x_end(rows) == 0.0, f"{what}: the run saw the pulse after all: x(3) = {x_end(rows)}")
    limited = original.replace("0\t0.001\t0\t1\t1e-06\t1e-06", "0\t0.001\t1\t0.1\t1e-06\t1e-06")
    check(limited != original, "pulse: the experiment has not the block the page changes")
    with open(os.path.join(folder, "pulse.exp"), "w") as f:
        f.write(limited)
    rows = run_documented(driver, command, folder, "pulse.csv", "the pulse example with a maximum step")
    if rows:
        # The steps straddle the edges: x comes within 1e-4 of the area.
        check(abs(x_end(rows) - 0.2) < 1e-4, f"pulse: with a maximum step of 0.1, x(3) = {x_end(rows)}")
    # The list stands in a list item of the page, two blanks further in.
    events = next((textwrap.dedent(b) for b in blocks
                   if textwrap.dedent(b).startswith("#Edynamic 5\n") and "timeEvent" in b), None)
    if check(events is not None, "the page has no #Edynamic list with the pulse's time events"):
        model = open(os.path.join(folder, "pulse.l")).read()
        start = model.index("#Edynamic")
        with open(os.path.join(folder, "pulse.l"), "w") as f:
            f.write(model[:start] + events + model[model.index("#Eoutputs"):])
        with open(os.path.join(folder, "pulse.exp"), "w") as f:
            f.write(original)
        for method in variable_step:
            what = f"the pulse example with time events and {method}"
            rows = run_documented(driver, f"{command} --method {method}", folder, "pulse.csv", what)
            if rows:
                check(abs(x_end(rows) - 0.2) < 2e-5, f"{what}: x(3) = {x_end(rows)}")

finish("the worked examples of docs/instructions.md run as the page says")
