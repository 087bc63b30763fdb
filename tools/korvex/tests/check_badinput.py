#!/usr/bin/env python3
"""Slips a new user makes, from README.md and docs/model-files.md: each one
fails with a message that names it and the documented exit code instead of
running to a wrong or empty result; a sampled run records the state at its
finish time; an endless run keeps consecutive rows; FIFOs on the command
line neither hang nor ignore a stop signal.

usage: check_badinput.py KORVEX MODEL_FILE WORKDIR"""
import os
import signal
import subprocess
import sys
import threading

from driverchecks import WatchedRun, check, finish, folder_files, logged_times, rows_of, runner

driver, model, workdir = sys.argv[1:4]
run = runner(driver)
folder = os.path.join(workdir, "badinput")
os.makedirs(folder, exist_ok=True)
good_model = open(model).read()


write, fresh = folder_files(folder)


def run_spec(finish_time="10", method="RungeKutta4\n\t0.01", settings="", endless="0"):
    return (f"[Run Specifications]\nStartTime\t0\nFinishTime\t{finish_time}\n{settings}1\n{method}\n0\n"
            f"EndlessSimulation\t{endless}\n")


# ---- Experiments: whatever the reader refuses fails the run before it runs.
experiments = [
    ("value with a comma", '[Initial Values]\n"x0"\t2,5\n', ["x0", "not a number"]),
    ("value with trailing text", '[Initial Values]\n"v0"\t1.5abc\n', ["v0", "not a number"]),
    ("value that is a word", '[Initial Values]\n"x0"\tfive\n', ["x0", "not a number"]),
    ("value out of range", '[Initial Values]\n"x0"\t1e999\n', ["x0", "not a finite number"]),
    ("run setting that is a word", run_spec(finish_time="ten"), ["Finish Time"]),
    ("unknown method block", run_spec(method="RungeKutta5\n\t0.01"), ["RungeKutta5", "run specifications"]),
    ("name the model lacks", '[Initial Values]\n"mass"\t2\n', ["names 1 parameter", "does not have"]),
    ("line after the empty line that ends a section", '[Initial Values]\n"x0"\t0.5\n\n"v0"\t2\n',
     ["Line 4", "outside every section", "[Initial Values]"]),
    ("header without its bracket", 'Initial Values]\n"x0"\t2\n', ["Line 1", "outside every section"]),
    ("line after the multiple-run settings",
     run_spec() + '\n[Multiple Run Specifications]\nSteps\t10\n\nInitial Values]\n"x0"\t0.5\n',
     ["Line 13", "outside every section", "[Multiple Run Specifications]"]),
]
for label, text, words in experiments:
    exp = write("slip.exp", text)
    for quiet in ([], ["--quiet"]):
        csv = fresh("slip.csv")
        r = run("run", model, "--experiment", exp, "--csv", csv, *quiet)
        said = r.stderr
        check(r.returncode == 1, f"experiment {label} {quiet}: exits {r.returncode}: {said[-300:]!r}")
        check(all(w in said for w in words), f"experiment {label} {quiet}: says {said[-300:]!r}, not {words}")
        check("korvex: " in said, f"experiment {label} {quiet}: the driver gives no reason: {said[-300:]!r}")
        check("Experiment loaded successfully" not in said, f"experiment {label}: called a success: {said!r}")
        check(not os.path.exists(csv), f"experiment {label} {quiet}: a CSV was written")
    # Writing an experiment from a refused one is refused too.
    out = fresh("slip_written.exp")
    r = run("experiment", model, "--experiment", exp, "--write", out)
    check(r.returncode == 1 and not os.path.exists(out), f"experiment --write from {label}: exits {r.returncode}")

# A good value with blanks after it still reads.
r = run("run", model, "--experiment", write("blanks.exp", '[Initial Values]\n"x0"\t0.25  \n'), "--finish", "1",
        "--csv", fresh("blanks.csv"))
check(r.returncode == 0 and "Experiment loaded successfully" in r.stderr, f"blanks after a value: {r.stderr[-300:]!r}")
rows = rows_of(os.path.join(folder, "blanks.csv")) if r.returncode == 0 else []
check(bool(rows) and float(rows[0]["x"]) == 0.25, "blanks after a value: x0 was not read")

# The breakpoints may end with a CheckForNan line, right after the count or
# one empty line after the last breakpoint.
for label, section in [("after the count", "0\nCheckForNan\t1\n"),
                       ("after an empty line", "1\nBreakVariable\t\"x\"\nBreakCondition\t4\nCompareVariable\t\"\"\n"
                        "CompareValue\t50\nSkipNumber\t0\nActive\t1\nBreakWhen\t0\nEndBreakPoint\n\nCheckForNan\t1\n")]:
    text = '[Initial Values]\n"x0"\t0.25\n\n[BreakPoints]\n' + section
    r = run("run", model, "--experiment", write("checkfornan.exp", text), "--finish", "1", "--csv",
            fresh("checkfornan.csv"))
    check(r.returncode == 0 and "Experiment loaded successfully" in r.stderr,
          f"CheckForNan {label}: exits {r.returncode}: {r.stderr[-300:]!r}")

# ---- Model files: a slip that leaves words unread fails the load.
incond = "#DIncond 2\n#real x0\n#real v0\n"
models = [
    ("count one too small", good_model.replace(incond, "#DIncond 1\n#real x0\n#real v0\n"),
     ["line 5", '"#real v0 #DVariable 2"', "#DIncond section"]),
    ("header short of a word", good_model.replace("Model massspring version 1", "Modl massspring"),
     ["header", "Modl massspring #DParam 0"]),
    ("misspelt header", good_model.replace("#Dstate_ind", "#Dstate_Ind"),
     ["line 9", '"#Dstate_Ind 2 #real x"', "#DVariable section"]),
    ("fewer initial values than states", good_model.replace(incond, "#DIncond 1\n#real x0\n"),
     ["Initial Value section at line 3", "1 initial value for 2 states"]),
    ("operand beyond its section", good_model.replace("mov V1 s1", "mov V1 s2"),
     ["s2 at line 27 of the #Eoutputs section"]),
]
for label, text, words in models:
    path = write("slip.l", text)
    for quiet in ([], ["--quiet"]):
        csv = fresh("slip.csv")
        r = run("run", path, "--csv", csv, *quiet)
        said = r.stderr
        check(r.returncode == 1, f"model {label} {quiet}: exits {r.returncode}: {said[-300:]!r}")
        check(all(w in said for w in words), f"model {label} {quiet}: says {said[-400:]!r}, not {words}")
        check(f'korvex: cannot load the model "{path}": ' in said, f"model {label} {quiet}: no reason: {said!r}")
        check("Model loaded successfully" not in said, f"model {label}: called a success")
        check(not os.path.exists(csv), f"model {label}: a CSV was written")
r = run("run", os.path.join(folder, "nosuch.l"), "--quiet")
check(r.returncode == 1 and "nosuch.l" in r.stderr and "cannot load the model" in r.stderr,
      f"a missing model with --quiet: {r.returncode} {r.stderr!r}")

# ---- Arguments and output.
stop_model = write("stops.l", good_model.replace("#Eoutputs 2\nmov V0 s0\nmov V1 s1",
                                                 "#Eoutputs 5\nmov V0 s0\nmov V1 s1\ntim U0\nblt 2 U0 0.5\nstop"))
no_folder = os.path.join(folder, "no", "such", "folder")
arguments = [
    (["run", model, "--start", "2", "--finish", "2"], 2, ["finish time 2 equals the start time 2"]),
    (["run", model, "--plot-size", "800x600"], 2, ["--plot-size needs --plot"]),
    (["run", model, "--finish", "1", "--csv", no_folder + ".csv"], 1, ["cannot write", "No such file or directory"]),
    (["run", model, "--finish", "1", "--csv", fresh("p.csv"), "--plot", no_folder + ".png"], 1,
     ["cannot write the plot", "No such file or directory"]),
    (["experiment", model, "--write", no_folder + ".exp"], 1,
     ["cannot write the experiment", "No such file or directory"]),
    (["run", stop_model, "--csv", fresh("stops.csv")], 1, ["Stop Simulation Reached\n", "not at the finish time"]),
    (["run", model, "--experiment", write("zero.exp", run_spec("1", "RungeKutta4\n\t0")), "--csv", fresh("zero.csv")],
     1, ["the step size 0 must be positive", "cannot start a run"]),
    (["experiment", model, "--experiment", os.path.join(folder, "zero.exp"), "--write", fresh("zero_written.exp")],
     1, ["the step size 0 must be positive", "cannot start a run"]),
]
for args, code, words in arguments:
    r = run(*args)
    check(r.returncode == code, f"{args}: exits {r.returncode}, not {code}: {r.stderr[-300:]!r}")
    check(all(w in r.stderr for w in words), f"{args}: says {r.stderr[-300:]!r}, not {words}")
    check("Reached:\n" not in r.stderr, f"{args}: a dangling colon")
check(not os.path.exists(os.path.join(folder, "zero_written.exp")), "an experiment that cannot run was written")

# ---- Sampled runs: the rows are the first steps after the grid points, and
# the state at the finish time is recorded.
grid = "OutputAfterEach\t1\nOutputAfterEachTime\t1\n"
sampled = [
    ("RungeKutta4\n\t0.01", "10", [0.0] + [k + 0.01 for k in range(1, 10)] + [10.0]),
]
for method, finish_time, expected in sampled:
    csv = fresh("sampled.csv")
    r = run("run", model, "--experiment", write("sampled.exp", run_spec(finish_time, method, grid)), "--csv", csv)
    check(r.returncode == 0, f"sampled run exits {r.returncode}: {r.stderr[-300:]!r}")
    times = [float(row["time"]) for row in rows_of(csv)] if r.returncode == 0 else []
    check(len(times) == len(expected) and all(abs(a - b) < 1e-9 for a, b in zip(times, expected)),
          f"sampled rows at {times}, not {expected}")
csv = fresh("sampled_bdf.csv")
r = run("run", model, "--experiment", write("sampled_bdf.exp", run_spec("5", "RungeKutta4\n\t0.01", grid)),
        "--method", "BDFMethod", "--csv", csv)
times = [float(row["time"]) for row in rows_of(csv)] if r.returncode == 0 else []
check(r.returncode == 0 and times and abs(times[-1] - 5.0) < 1e-9 and times[-2] < 5.0,
      f"a sampled BDF run to 5 ends its rows at {times[-2:]}: {r.stderr[-300:]!r}")

# ---- An endless run stopped by SIGINT: consecutive rows of every step, from
# the end of the span before the last one ended up to the stop.
span = 1.0
out = fresh("endless.csv")
log_path = os.path.join(folder, "endless.log")
with open(log_path, "w") as log:
    p = subprocess.Popen([driver, "run", model, "--experiment",
                          write("endless.exp", run_spec(str(span), endless="1")), "--csv", out],
                         stdout=subprocess.DEVNULL, stderr=log)
    # Seen past two spans (the log's line of each span ended), however
    # slowly a busy machine runs it.
    check(logged_times(log_path, "Simulation stopped after", 2, 120, p), "the endless run was not seen past two spans")
    p.send_signal(signal.SIGINT)
    rc = p.wait(timeout=60)
check(rc == 130, f"the endless run exits {rc}")
times = [float(row["time"]) for row in rows_of(out)] if os.path.exists(out) else []
check(len(times) > 10, f"the endless run kept {len(times)} rows")
if times:
    steps = [b - a for a, b in zip(times, times[1:])]
    check(all(abs(s - 0.01) < 1e-6 for s in steps),
          f"the endless run's rows are not consecutive steps: gaps {sorted(set(round(s, 6) for s in steps))[-3:]}")
    kept = times[-1] - times[0]
    check(abs(times[0] / span - round(times[0] / span)) < 1e-6,
          f"the endless run's rows begin at {times[0]}, not at the end of a span")
    check((span - 1e-6 <= kept or times[0] == 0.0) and kept <= 2 * span + 1e-6,
          f"the endless run kept {kept} of a span of {span}")

# ---- FIFOs: refused as inputs at once; as the CSV, waited for until a stop
# signal ends the wait, and written when read.
fifo = fresh("pipe.p")
os.mkfifo(fifo)
try:
    r = subprocess.run([driver, "run", model, "--experiment", fifo], capture_output=True, text=True, timeout=30)
    check(r.returncode == 1 and "not a regular file" in r.stderr, f"--experiment FIFO: {r.returncode} {r.stderr!r}")
except subprocess.TimeoutExpired:
    check(False, "--experiment FIFO hangs")
out_fifo = fresh("pipe.csv")
os.mkfifo(out_fifo)
# The signal goes when the driver says (on its trace) that it waits for the
# reader, however long a busy machine takes to get there.
waiting = WatchedRun([driver, "run", model, "--finish", "1", "--quiet", "--csv", out_fifo], fresh("pipe.log"),
                     trigger=("output: waiting for the reader of a FIFO", signal.SIGTERM),
                     env=dict(os.environ, KORVEX_TRACE="1"))
rc = waiting.finish(120)
check(waiting.sent is not None, "--csv FIFO without a reader: the driver never said it waits for the reader")
check(rc == 143, f"--csv FIFO without a reader, SIGTERM: exits {rc}")
read = []
reader = threading.Thread(target=lambda: read.append(open(out_fifo).read()))
read_later = WatchedRun([driver, "run", model, "--finish", "1", "--quiet", "--csv", out_fifo], fresh("pipe2.log"),
                        env=dict(os.environ, KORVEX_TRACE="1"))
check(read_later.seen("output: waiting for the reader of a FIFO", 120) is not None,
      "--csv FIFO read later: the driver never said it waits for the reader")
reader.start()
rc = read_later.finish(60)
reader.join(timeout=30)
check(rc == 0 and read and read[0].count("\n") == 102, f"--csv FIFO with a reader: exits {rc}, "
      f"{read[0].count(chr(10)) if read else 0} lines")

finish("each slip fails with its reason and exit code; sampled and endless runs keep what they computed")
