#!/usr/bin/env python3
"""The command line as a user meets it: --version and the help of each
command, argument errors that name the argument, --quiet, --warp, progress
on a terminal, and runs stopped by SIGINT and SIGTERM.

usage: check_commandline.py KORVEX MODEL_FILE EXAMPLE_EXP WORKDIR [--without-large-model]
(the last leaves out the stops of a large model's load and set-up)"""
import os
import pty
import select
import signal
import subprocess
import sys
import time

from driverchecks import WatchedRun, check, finish, logged_times, rows_of, runner

driver, model, example, workdir = sys.argv[1:5]
run = runner(driver)

r = run("--version")
check(r.returncode == 0 and r.stdout.startswith("korvex ") and r.stdout.split()[1][0].isdigit(),
      f"--version: {r.returncode} {r.stdout!r}")
for command in ("run", "experiment"):
    r = run(command, "--help")
    check(r.returncode == 0 and "usage:" in r.stdout and "--plot-vars" in r.stdout,
          f"{command} --help exits {r.returncode}: {r.stdout[:80]!r}")

# Each argument error exits 2 naming the argument and what is wrong with it.
errors = [
    (["run", model, "--step", "-1"], ["--step", "positive"]),
    (["run", model, "--step", "0x1p-4"], ["--step", "0x1p-4", "decimal"]),
    (["run", model, "--plot", "x.jpg"], ["--plot", "x.jpg", ".png"]),
    (["run", model, "--method", ""], ["--method", "empty"]),
    (["run", model, "--method", "NoSuchMethod"], ["--method", "NoSuchMethod"]),
    (["run", model, "--frobnicate"], ["unknown option", "--frobnicate"]),
    (["run", model, "--finish"], ["--finish", "needs a value"]),
    (["run", model, "--plot-size", "640"], ["--plot-size", "640"]),
    (["run", model, "--plot-vars", "position"], ["--plot-vars", "--plot"]),
    (["experiment", model, "--write", "x.exp", "--csv", "x.csv"], ["--csv", "korvex run"]),
    (["walk", model], ["unknown command", "walk"]),
    (["run"], ["model file"]),
    # A run whose finish lies before its start would record nothing.
    (["run", model, "--finish", "-1"], ["finish time -1", "before the start time 0"]),
]
for args, words in errors:
    r = run(*args)
    check(r.returncode == 2, f"{args} exits {r.returncode}")
    check(all(w in r.stderr for w in words), f"{args} says {r.stderr!r}, not {words}")

# --quiet leaves out the model's log lines, and only them.
csv = os.path.join(workdir, "cl_quiet.csv")
r = run("run", model, "--finish", "1", "--quiet", "--csv", csv)
check(r.returncode == 0 and r.stderr == "", f"--quiet exits {r.returncode} writing {r.stderr!r}")
r = run("run", model, "--finish", "1", "--csv", os.path.join(workdir, "cl_loud.csv"))
check("Model loaded successfully" in r.stderr, f"without --quiet the log is {r.stderr[:80]!r}")
r = run("run", model, "--finish", "1", "--quiet", "--method", "Nope")
check(r.returncode == 2 and "--method" in r.stderr, "--quiet keeps the driver's own errors")

# --warp switches the compiled lists on (the written experiment says so)
# and gives the interpreter's numbers.
exp = os.path.join(workdir, "cl_warp.exp")
r = run("experiment", model, "--write", exp, "--warp")
check(r.returncode == 0 and "\nWarp\t1\n" in open(exp).read(), f"--warp is not written: {r.stderr}")
r = run("experiment", model, "--write", exp)
check(r.returncode == 0 and "\nWarp\t0\n" in open(exp).read(), "without --warp the experiment says Warp 1")
warped = os.path.join(workdir, "cl_warp.csv")
r = run("run", model, "--finish", "2", "--warp", "--csv", warped)
check(r.returncode == 0,
      f"--warp exits {r.returncode}")
plain = os.path.join(workdir, "cl_plain.csv")
run("run", model, "--finish", "2", "--csv", plain)
check(open(warped).read() == open(plain).read(), "--warp gives other numbers than the interpreter")


def started(args, stderr):
    return subprocess.Popen([driver, *args], stdout=subprocess.DEVNULL, stderr=stderr)


def wait_for_file(path, seconds):
    """Waits until the driver has logged that the run began."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if os.path.exists(path) and "Model loaded successfully" in open(path, errors="replace").read():
            return True
        time.sleep(0.05)
    return False


# An endless experiment runs until it is stopped; SIGINT, SIGTERM and SIGHUP
# (the terminal closed) stop it as a stop request does, and the CSV, the
# plot and the experiment's data file hold what was recorded, each whole and
# under its name, with no temporary file left beside it.
example_text = open(example).read()
check("EndlessSimulation\t0" in example_text, "the example experiment has no EndlessSimulation line")
EXPORT = '\nWriteFilename\t""\nDoWrite\t0\n1\n"time"\n'
check(EXPORT in example_text, "the example experiment's [Export Data] section is not the one expected")
for sig, code in ((signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129)):
    endless = os.path.join(workdir, f"cl_endless_{code}.exp")
    data = os.path.join(workdir, f"cl_endless_{code}.n")
    with open(endless, "w") as f:
        f.write(example_text.replace("EndlessSimulation\t0", "EndlessSimulation\t1").replace(
            EXPORT, f'\nWriteFilename\t"{os.path.basename(data)}"\nDoWrite\t1\n2\n"time"\n"position"\n'))
    out = os.path.join(workdir, f"cl_endless_{code}.csv")
    png = os.path.join(workdir, f"cl_endless_{code}.png")
    log = os.path.join(workdir, f"cl_endless_{code}.log")
    for path in (out, png, data):
        if os.path.exists(path):
            os.remove(path)
    with open(log, "w") as err:
        p = started(["run", model, "--experiment", endless, "--csv", out, "--plot", png], err)
        check(wait_for_file(log, 60), "the endless run did not begin")
        # Seen past eight spans of 10 (the log's line of each span ended),
        # however slowly a busy machine runs it: past the finish time, it
        # must still run, and the mass has come to rest (the transient
        # decays as exp(-0.2 t): about 1e-7 of its start at t = 80).
        check(logged_times(log, "Simulation stopped after", 8, 300, p),
              f"{sig.name}: no eighth span of the endless run was seen while it went on")
        check(p.poll() is None, f"the endless run ended by itself with {p.returncode}")
        p.send_signal(sig)
        try:
            rc = p.wait(timeout=60)
        except subprocess.TimeoutExpired:
            p.kill()
            rc = p.wait()
    said = open(log).read()
    check(rc == code, f"{sig.name} exits {rc}: {said[-300:]!r}")
    check(f"stopped by {sig.name}" in said, f"{sig.name}: the driver does not say so: {said[-200:]!r}")
    check(os.path.exists(png) and os.path.getsize(png) > 0, f"{sig.name}: no plot")
    written = open(data).read() if os.path.exists(data) else ""
    rows = [line for line in written.split("\n") if "\t" in line]
    check(len(rows) > 10 and written.endswith("\n") and all(len(row.split("\t")) == 2 for row in rows),
          f"{sig.name}: the data file is not whole rows: {written[:40]!r} ... {written[-60:]!r}")
    # The outputs took their names: no temporary file is left beside them.
    left = [n for n in os.listdir(workdir) if n.startswith(f".cl_endless_{code}.")]
    check(not left, f"{sig.name}: temporary files left: {left}")
    text = open(out).read() if os.path.exists(out) else ""
    check(text.endswith("\n"), f"{sig.name}: the CSV ends inside a row: {text[-80:]!r}")
    rows = rows_of(out) if os.path.exists(out) else []
    check(len(rows) > 10, f"{sig.name}: the CSV holds {len(rows)} rows")
    if rows:
        times = [float(row["time"]) for row in rows]
        check(times[-1] > 10.0, f"{sig.name}: the endless run stopped at {times[-1]}, not past its finish time")
        check(all(b > a for a, b in zip(times, times[1:])), f"{sig.name}: the recorded times do not increase")
        # Long past the transient the mass rests at x = 1.
        check(abs(float(rows[-1]["position"]) - 1.0) < 1e-6, f"{sig.name}: position {rows[-1]['position']}")

# Progress: on a terminal, one line that is rewritten and cleared at the end;
# on anything else, nothing.
master, slave = pty.openpty()
long_csv = os.path.join(workdir, "cl_progress.csv")
p = subprocess.Popen([driver, "run", model, "--finish", "1e6", "--quiet", "--csv", long_csv],
                     stdout=subprocess.DEVNULL, stderr=slave)
os.close(slave)
seen = b""
# The signal goes once the progress line is shown, however long a busy
# machine takes to start the run.
shown_by = time.monotonic() + 120
while b"%" not in seen and time.monotonic() < shown_by and p.poll() is None:
    if select.select([master], [], [], 0.1)[0]:
        try:
            seen += os.read(master, 4096)
        except OSError:
            break
p.send_signal(signal.SIGINT)
while True:
    try:
        chunk = os.read(master, 4096)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
rc = p.wait(timeout=60)
os.close(master)
shown = seen.decode(errors="replace")
check(rc == 130, f"the long run stopped by SIGINT exits {rc}")
check("%" in shown and "of 1e+06" in shown and "left" in shown, f"no progress line on a terminal: {shown[:200]!r}")
lines = shown.replace("\r\n", "\n").split("\n")
check(all("%" not in line for line in lines[1:]), f"the progress takes more than one line: {shown[-300:]!r}")
last_progress = shown.rfind("%")
check(shown.find("\r\x1b[K", last_progress) > last_progress, "the progress line is not cleared at the end")
r = run("run", model, "--finish", "20000", "--quiet", "--csv", os.path.join(workdir, "cl_noprogress.csv"))
check(r.returncode == 0 and r.stderr == "", f"progress shown on a pipe: {r.stderr[:100]!r}")

if "--without-large-model" in sys.argv[5:]:
    finish()

# The first SIGTERM ends the load of a large model at once, whatever the
# load is doing when it comes (waiting for the lock and reading the file,
# reading the entries), with the exit code of a stopped run. The model is
# written once and serves every run below. The signal goes the moment the
# check sees the phase begin: the log's line that the load began, the
# trace lines that name the load's and the set-up's passes.
big = os.path.join(workdir, "cl_big.l")
with open(big, "w") as f:
    f.write("Model big version 1\n#DVariable 1000000\n")
    f.writelines(f"#real v{i}\n" for i in range(1000000))
log = os.path.join(workdir, "cl_big.log")
big_csv = os.path.join(workdir, "cl_big.csv")
traced = dict(os.environ, KORVEX_TRACE="1")
END_OF_LOAD = "Model loaded successfully"
SET_UP_END = "Starting Simulation"

# One run measures the load and the set-up after it (from the end of the
# load to the first step), for the bound of the set-up's rows, and is ended
# there: the run and its CSV of a million columns add nothing.
measure = WatchedRun([driver, "run", big, "--finish", "0.01", "--csv", big_csv], log, env=traced,
                     watch=[END_OF_LOAD, SET_UP_END])
whole = measure.seen(END_OF_LOAD, 300)
set_up_end = measure.seen(SET_UP_END, 600)
measure.p.kill()
measure.finish(60)
check(whole is not None and set_up_end is not None, f"the large model does not run: {measure.said()[-300:]!r}")
whole = whole or 1.0
set_up = (set_up_end or 2.0) - whole

# A load that has ended all the same when the signal goes is tried again,
# as is one whose last look for a stop came just before the signal did (it
# then loads and the driver stops before the run). A load that misses the
# signal does so every time and fails all the tries.
for phase in ("Loading Model File", "load pass: the model's entries read"):
    for attempt in range(5):
        run = WatchedRun([driver, "run", big, "--csv", big_csv], log, trigger=(phase, signal.SIGTERM),
                         over=END_OF_LOAD, env=traced)
        rc = run.finish(60)
        said = run.said()
        late = END_OF_LOAD in said and "before the run began" in said
        if run.sent is not None and not run.over_before and not late:
            break
    check(rc == 143 and "the load of the model" in said and "stopped by SIGTERM" in said and END_OF_LOAD not in said,
          f"SIGTERM at \"{phase}\" exits {rc}: {said[-300:]!r}")

# SIGTERM after the load, while the driver and the model set the run up
# (binding a million recorded variables, a new run and its samples in
# each), ends the driver with 143 at once: within a second on an idle
# machine, which the check stretches by half the measured set-up for a busy
# one (more when this run's load was slower than the measured one; a
# set-up that looked for no stop would hold the signal for the rest of its
# passes, and the lock for 10 s more). The signal goes as a pass begins:
# one of the driver's, two of the model's, which then ends as an
# interrupted run without a row. A pass that ended before the signal went
# is tried again.
PASSES = ["the recorded names picked", "each recorded name checked to be its own",
          "the recorded names bound", "the new runs made and sized"]
for i in (0, 2, 3):
    begins = f"set-up pass: {PASSES[i]}"
    over = f"set-up pass: {PASSES[i + 1]}" if i + 1 < len(PASSES) else SET_UP_END
    for attempt in range(5):
        run = WatchedRun([driver, "run", big, "--finish", "0.01", "--csv", big_csv], log,
                         trigger=(begins, signal.SIGTERM), over=over, env=traced, watch=[END_OF_LOAD])
        rc = run.finish(300)
        # Less what the driver waited for a processor.
        took = run.answered()
        if run.sent is not None and not run.over_before:
            break
    said = run.said()
    load = run.times.get(END_OF_LOAD) or whole
    bound = 1.0 + 0.5 * set_up * max(1.0, load / whole)
    check(run.sent is not None and not run.over_before,
          f"SIGTERM as \"{PASSES[i]}\" begins: the pass was over each time the signal went: {said[-300:]!r}")
    check(rc == 143 and took < bound,
          f"SIGTERM as \"{PASSES[i]}\" begins: exits {rc} {took:.2f} s later (bound {bound:.2f} s): {said[-300:]!r}")
    if i >= 2:
        check("Simulation interrupted" in said and "Number of output points: 0" in said,
              f"SIGTERM as \"{PASSES[i]}\" begins: the model's set-up does not end as an interrupted run "
              f"without a row: {said[-300:]!r}")
os.remove(big)

finish()
