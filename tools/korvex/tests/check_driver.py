#!/usr/bin/env python3
"""The driver's options, exit codes and output checks, run on the damped
mass-spring example and on variants whose initialisation fails, that stop
themselves and that end in an error at the last step.

usage: check_driver.py KORVEX MODEL_FILE WORKDIR"""
import os
import sys

from driverchecks import check, finish, rows_of, runner

driver, model, workdir = sys.argv[1:4]
FIXED = ["Euler", "AdamsBashforth", "RungeKutta2", "RungeKutta4", "BackwardEuler"]
VARIABLE = ["RungeKutta8", "RungeKuttaFehlberg", "VodeAdams", "BDFMethod", "MeBDFiMethod"]


run = runner(driver)


# --help names every method and what --step sets for it.
r = run("--help")
check(r.returncode == 0, f"--help exits {r.returncode}")
for line in r.stdout.splitlines():
    words = line.split()
    if words and words[0] in FIXED:
        check("--step: step size" in line, f"--help line for {words[0]}: {line!r}")
    if words and words[0] in VARIABLE:
        check("--step: initial step size" in line, f"--help line for {words[0]}: {line!r}")
for name in FIXED + VARIABLE:
    check(any(l.split()[:1] == [name] for l in r.stdout.splitlines()), f"--help does not list {name}")

# --step is the step size of every fixed-step method: 1 / 0.005 steps. The
# class name AdamsBashforth2 names the method too.
for name in FIXED + ["AdamsBashforth2"]:
    out = os.path.join(workdir, f"driver_{name}.csv")
    r = run("run", model, "--method", name, "--finish", "1", "--step", "0.005", "--csv", out)
    check(r.returncode == 0, f"{name} --step 0.005 exits {r.returncode}: {r.stderr}")
    if r.returncode == 0:
        times = [float(row["time"]) for row in rows_of(out)]
        check(len(times) == 201 and abs(times[1] - 0.005) < 1e-12,
              f"{name} --step 0.005 recorded {len(times)} points, second at {times[1:2]}")

# ... and the initial step size of every variable-step method; a run that
# works logs no error.
for name in VARIABLE:
    out = os.path.join(workdir, f"driver_{name}.csv")
    r = run("run", model, "--method", name, "--finish", "1", "--step", "1e-4", "--csv", out)
    check(r.returncode == 0, f"{name} --step 1e-4 exits {r.returncode}: {r.stderr}")
    check("error" not in r.stderr.lower() and "fixed-step methods only" not in r.stderr,
          f"{name}: a working run logs {r.stderr!r}")

# Output that cannot be written is an error, to a file or to stdout.
r = run("run", model, "--finish", "1", "--csv", "/dev/full")
check(r.returncode == 1 and "cannot write" in r.stderr, f"--csv /dev/full exits {r.returncode}: {r.stderr}")
with open("/dev/full", "w") as full:
    r = run("run", model, "--finish", "1", stdout=full)
check(r.returncode == 1 and "cannot write" in r.stderr, f"stdout on /dev/full exits {r.returncode}: {r.stderr}")

# A run that fails to initialise writes no CSV at all.
with open(model) as f:
    text = f.read()
bad = os.path.join(workdir, "driver_badinit.l")
with open(bad, "w") as f:
    f.write(text.replace("mov R0 s1\n", "mov R0 s1\nlog U0 -1\n", 1))
r = run("run", bad, "--finish", "1")
check(r.returncode == 1, f"failed initialisation exits {r.returncode}")
check(r.stdout == "", f"failed initialisation writes {r.stdout[:80]!r}")

# A run that the model stops early, or that ends in an error at its very
# last step (the samples then reach the finish time), is no normal run; its
# CSV is written all the same.
def variant(name, outputs):
    path = os.path.join(workdir, f"driver_{name}.l")
    unnamed = "#DUnnamed 3\n#real\n#real\n#real\n"
    lines = text.replace(unnamed, "#DUnnamed 6\n" + "#real\n" * 6, 1).rstrip("\n").split("\n")
    at = lines.index(next(l for l in lines if l.startswith("#Eoutputs")))
    count = int(lines[at].split()[1])
    lines[at] = f"#Eoutputs {count + len(outputs)}"
    with open(path, "w") as f:
        f.write("\n".join(lines + outputs) + "\n")
    return path

stopping = variant("stop", ["tim U3", "blt 2 U3 0.505", "stop"])
out = os.path.join(workdir, "driver_stop.csv")
r = run("run", stopping, "--finish", "1", "--step", "0.01", "--csv", out)
check(r.returncode == 1 and "the run ended at 0.5" in r.stderr, f"a stopped run exits {r.returncode}: {r.stderr}")
# The point the stop fired at (0.51, the first at or past 0.505) is the last row.
check(os.path.exists(out) and len(rows_of(out)) == 52 and rows_of(out)[-1]["time"] == "0.51",
      "a stopped run writes its 52 rows, the last where it stopped")

last = variant("lastnan", ["tim U3", "tge U4 U3 0.995", "mul U5 U4 1e308", "mul V1 U5 10"])
out = os.path.join(workdir, "driver_lastnan.csv")
r = run("run", last, "--finish", "1", "--step", "0.01", "--csv", out)
check(r.returncode == 1 and "the run ended in an error at the finish time 1" in r.stderr,
      f"an error at the last step exits {r.returncode}: {r.stderr}")
if os.path.exists(out):
    rows = rows_of(out)
    check(len(rows) == 101 and rows[-1]["velocity"] == "inf", f"the last row is {rows[-1:]}")

# A run leaves the profile as it found it: missing stays missing, and a
# profile's bytes stay the same.
profile = os.path.join(workdir, "driver_profile.ini")
if os.path.exists(profile):
    os.remove(profile)
saved = os.environ.get("KORVEX_PROFILE")
os.environ["KORVEX_PROFILE"] = profile
try:
    r = run("run", model, "--finish", "1", "--csv", os.path.join(workdir, "driver_profile.csv"))
    check(r.returncode == 0 and not os.path.exists(profile),
          f"a run writes a profile: {open(profile).read() if os.path.exists(profile) else ''!r}")
    with open(profile, "w") as f:
        f.write("[Other]\nkey=1\n")
    r = run("run", model, "--finish", "1", "--csv", os.path.join(workdir, "driver_profile.csv"))
    check(open(profile).read() == "[Other]\nkey=1\n", f"a run changes the profile: {open(profile).read()!r}")
finally:
    if saved is None:
        del os.environ["KORVEX_PROFILE"]
    else:
        os.environ["KORVEX_PROFILE"] = saved

# Usage errors; the generalized Adams-Moulton method cannot integrate.
for args in (["run", model, "--method", "NoSuchMethod"], ["run", model, "--method", "GeneralizedAdamsMoulton"],
             ["run", model, "--step", "0"], ["walk", model]):
    r = run(*args)
    check(r.returncode == 2, f"{args} exits {r.returncode}")

finish("driver checks passed")
