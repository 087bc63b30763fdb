#!/usr/bin/env python3
"""Experiments on the command line: writing one from options, running with
one (the same results as the same options given directly), options that
override it, the example experiment, and the errors.

usage: check_experiment.py KORVEX MODEL_FILE EXAMPLE_EXP WORKDIR"""
import os
import shutil
import sys

from driverchecks import check, finish, rows_of, runner

driver, model, example, workdir = sys.argv[1:5]


run = runner(driver)


# An experiment written from options runs exactly as those options do.
exp = os.path.join(workdir, "options.exp")
r = run("experiment", model, "--write", exp, "--method", "Euler", "--step", "0.02", "--finish", "3")
check(r.returncode == 0, f"experiment --write exits {r.returncode}: {r.stderr}")
text = open(exp).read() if os.path.exists(exp) else ""
check("[Run Specifications]\nStartTime\t0\nFinishTime\t3\n" in text, "the written run settings")
check("Euler\n\t0.02\n" in text, "the written Euler step")
direct = os.path.join(workdir, "direct.csv")
via = os.path.join(workdir, "via.csv")
r1 = run("run", model, "--method", "Euler", "--step", "0.02", "--finish", "3", "--csv", direct)
r2 = run("run", model, "--experiment", exp, "--csv", via)
check(r1.returncode == 0 and r2.returncode == 0, f"runs exit {r1.returncode}, {r2.returncode}: {r2.stderr}")
if r1.returncode == 0 and r2.returncode == 0:
    check(open(direct).read() == open(via).read(), "the run with the experiment differs from the direct run")

# Every method's settings survive the file and take effect in the run: a
# run with the experiment gives the very numbers of the run with the options.
for name in ["Euler", "AdamsBashforth2", "RungeKutta2", "RungeKutta4", "BackwardEuler", "RungeKutta8",
             "RungeKuttaFehlberg", "VodeAdams", "BDFMethod", "MeBDFiMethod"]:
    m_exp = os.path.join(workdir, f"method_{name}.exp")
    options = ["--method", name, "--step", "0.025", "--finish", "2"]
    r = run("experiment", model, "--write", m_exp, *options)
    check(r.returncode == 0, f"{name}: experiment --write exits {r.returncode}: {r.stderr}")
    a = os.path.join(workdir, f"method_{name}_direct.csv")
    b = os.path.join(workdir, f"method_{name}_via.csv")
    r1 = run("run", model, *options, "--csv", a)
    r2 = run("run", model, "--experiment", m_exp, "--csv", b)
    check(r1.returncode == 0 and r2.returncode == 0, f"{name}: runs exit {r1.returncode}, {r2.returncode}")
    if r1.returncode == 0 and r2.returncode == 0:
        check(open(a).read() == open(b).read(), f"{name}: the run with the experiment differs")

# Options override the experiment.
over = os.path.join(workdir, "over.csv")
r = run("run", model, "--experiment", exp, "--finish", "1", "--csv", over)
check(r.returncode == 0, f"override exits {r.returncode}: {r.stderr}")
if r.returncode == 0:
    times = [float(row["time"]) for row in rows_of(over)]
    check(len(times) == 51 and abs(times[-1] - 1.0) < 1e-12, f"override times end at {times[-1]}, {len(times)} rows")

# The example experiment: its initial state and run times.
ex = os.path.join(workdir, "example.csv")
r = run("run", model, "--experiment", example, "--csv", ex)
check(r.returncode == 0, f"example exits {r.returncode}: {r.stderr}")
if r.returncode == 0:
    rows = rows_of(ex)
    check(abs(float(rows[0]["position"]) - 0.5) < 1e-12, f"example starts at position {rows[0]['position']}")
    check(abs(float(rows[0]["velocity"]) - 1.0) < 1e-12, f"example starts at velocity {rows[0]['velocity']}")

# The older set (.p and .r) of the example runs like the example experiment.
old_set = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testdata", "experiments",
                       "massspring_old.p")
old_csv = os.path.join(workdir, "old.csv")
r = run("run", model, "--experiment", old_set, "--csv", old_csv)
check(r.returncode == 0, f"older set exits {r.returncode}: {r.stderr}")
if r.returncode == 0 and os.path.exists(ex):
    check(open(old_csv).read() == open(ex).read(), "the older set runs differently from its .exp twin")

# Older sets often name the states, not their initial values: the k-th
# entry may name the k-th state. The set runs as its twin naming x0 and v0.
for ext in ("u", "r"):
    shutil.copy(old_set[:-1] + ext, os.path.join(workdir, "by_states." + ext))
by_states = os.path.join(workdir, "by_states.p")
with open(by_states, "w") as f:
    f.write(open(old_set).read().replace("x0 0.5", "x 0.5").replace("v0 1", "v 1"))
by_states_csv = os.path.join(workdir, "by_states.csv")
r = run("run", model, "--experiment", by_states, "--csv", by_states_csv)
check(r.returncode == 0, f"an older set naming the states exits {r.returncode}: {r.stderr}")
if r.returncode == 0 and os.path.exists(old_csv):
    check(open(by_states_csv).read() == open(old_csv).read(), "the older set naming the states runs differently")
with open(by_states, "w") as f:
    f.write(open(old_set).read().replace("x0 0.5\nv0 1", "v 1\nx 0.5"))
r = run("run", model, "--experiment", by_states, "--csv", by_states_csv)
check(r.returncode == 1 and "The initial value 'v' at line 4 of the parameter file is entry 1 of #DIncond" in r.stderr,
      f"states out of their places exit {r.returncode}: {r.stderr}")

# An output grid: the engine records the first step after each grid point,
# and the state at the finish time, where the run ended, last.
example_text = open(example).read()
grid = os.path.join(workdir, "grid.exp")
with open(grid, "w") as f:
    f.write(example_text.replace("OutputAfterEach\t0\n", "OutputAfterEach\t1\n", 1))
grid_csv = os.path.join(workdir, "grid.csv")
r = run("run", model, "--experiment", grid, "--csv", grid_csv)
check(r.returncode == 0, f"a run with an output grid exits {r.returncode}: {r.stderr}")
if r.returncode == 0:
    times = [float(row["time"]) for row in rows_of(grid_csv)]
    check(len(times) > 50 and abs(times[-1] - 10.0) < 1e-9 and 9.9 < times[-2] < 10.0,
          f"the grid run recorded {len(times)} rows up to {times[-2:]}")

# Names the model does not have: the library logs them and runs on with its
# own values; the driver fails the run.
for section, entry, message in [("[Parameters]\n", '"kk"\t4\n', "Parameter 'kk' not found"),
                                ("[Initial Values]\n", '"x00"\t0.7\n', "Initial Value 'x00' not found")]:
    misspelt = os.path.join(workdir, "misspelt.exp")
    with open(misspelt, "w") as f:
        f.write(example_text.replace(section, section + entry, 1))
    r = run("run", model, "--experiment", misspelt, "--csv", os.path.join(workdir, "misspelt.csv"))
    check(r.returncode == 1 and message in r.stderr and "does not have" in r.stderr,
          f"a misspelt name ({message}) exits {r.returncode}: {r.stderr}")

# A file not named .exp is read as the .p file of an older set: the driver
# says so and names each file of the set it could not open.
renamed = os.path.join(workdir, "renamed.txt")
with open(renamed, "w") as f:
    f.write(example_text)
r = run("run", model, "--experiment", renamed)
base = os.path.join(workdir, "renamed.")
check(r.returncode == 1 and "is not named .exp" in r.stderr and "name it .exp" in r.stderr,
      f"an experiment named .txt exits {r.returncode}: {r.stderr}")
for name in ("u", "r", "mr"):
    check(f'cannot open "{base}{name}"' in r.stderr, f"the missing {base}{name} is not named: {r.stderr}")

# Names without quotes are the line's first word.
bare = os.path.join(workdir, "bare.exp")
with open(bare, "w") as f:
    f.write('[Initial Values]\nx0 2\nv0\t-0.5\n')
r = run("run", model, "--experiment", bare, "--finish", "1", "--csv", os.path.join(workdir, "bare.csv"))
check(r.returncode == 0, f"names without quotes: exits {r.returncode}: {r.stderr}")
if r.returncode == 0:
    first = rows_of(os.path.join(workdir, "bare.csv"))[0]
    check(float(first["x"]) == 2 and float(first["v"]) == -0.5, f"names without quotes set x, v = {first}")

# A written experiment keeps the user's numbers bit for bit, so a run from
# it is the run it was written from.
exact = os.path.join(workdir, "exact.exp")
with open(exact, "w") as f:
    f.write(example_text.replace('"x0"\t0.5', '"x0"\t0.30000000000000004', 1)
            .replace('"v0"\t1', '"v0"\t3.141592653589793', 1))
rewritten = os.path.join(workdir, "exact_written.exp")
r = run("experiment", model, "--experiment", exact, "--write", rewritten)
check(r.returncode == 0, f"writing an exact experiment exits {r.returncode}: {r.stderr}")
written_text = open(rewritten).read() if r.returncode == 0 else ""
check('"x0"\t0.30000000000000004\n' in written_text and '"v0"\t3.141592653589793\n' in written_text,
      f"the written values: {written_text[:400]!r}")
runs = []
for source in (exact, rewritten):
    out = source + ".csv"
    r = run("run", model, "--experiment", source, "--csv", out)
    check(r.returncode == 0, f"run from {source}: exits {r.returncode}: {r.stderr}")
    runs.append(open(out).read() if r.returncode == 0 else None)
check(runs[0] is not None and runs[0] == runs[1], "the run from the written experiment differs")

# Older parameter sets: what would set a wrong value, or none, fails the run.
old_dir = os.path.dirname(old_set)
for label, entries, words in [
        ("initial values out of their places", "#DIncond\nv0 1\nx0 0.5\n", ["go by their place", "line 4"]),
        ("a value given twice", "#DIncond\nx0 0.5\nx0 0.7\nv0 1\n", ["given twice", "lines 4 and 5"]),
        ("a parameter the model lacks", "mass 3\n#DIncond\nx0 0.5\nv0 1\n",
         ["Parameter 'mass' not found", "does not have"]),
        ("an initial value the model lacks", "#DIncond\nx0 0.5\nvzero 1\n",
         ["Initial Value 'vzero' not found", "does not have"])]:
    base = os.path.join(workdir, "slip_old")
    with open(base + ".p", "w") as f:
        f.write("Korvex parameters version 2\n#DParam\n" + entries)
    for ext in ("u", "r"):
        with open(base + "." + ext, "w") as f:
            f.write(open(old_set[:-1] + ext).read())
    r = run("run", model, "--experiment", base + ".p", "--csv", os.path.join(workdir, "slip_old.csv"))
    check(r.returncode == 1 and all(w in r.stderr for w in words), f"older set, {label}: exits {r.returncode}: "
          f"{r.stderr[-400:]}")
check(os.path.isdir(old_dir), old_dir)

# Errors.
r = run("run", model, "--experiment", os.path.join(workdir, "missing.exp"))
check(r.returncode == 1, f"a missing experiment exits {r.returncode}")
r = run("experiment", model)
check(r.returncode == 2, f"experiment without --write exits {r.returncode}")
r = run("experiment", model, "--write", exp, "--csv", "x.csv")
check(r.returncode == 2 and "usage:" in r.stderr, f"experiment with --csv exits {r.returncode}")
r = run("run", model, "--write", exp)
check(r.returncode == 2, f"run with --write exits {r.returncode}")

finish()
