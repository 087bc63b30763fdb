#!/usr/bin/env python3
"""The command line as a user meets it: --version and the help of each
command, argument errors that name the argument, --quiet, --warp, progress
on a terminal, and runs stopped by SIGINT and SIGTERM.

usage: check_commandline.py KORVEX MODEL_FILE EXAMPLE_EXP WORKDIR"""
import os
import pty
import select
import signal
import subprocess
import sys
import time

from driverchecks import check, ended, finish, rows_of, runner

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


# An endless experiment runs until it is stopped; SIGINT and SIGTERM stop it
# as a stop request does, and the CSV and plot hold what was recorded.
text = open(example).read()
check("EndlessSimulation\t0" in text, "the example experiment has no EndlessSimulation line")
endless = os.path.join(workdir, "cl_endless.exp")
with open(endless, "w") as f:
    f.write(text.replace("EndlessSimulation\t0", "EndlessSimulation\t1"))
for sig, code in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
    out = os.path.join(workdir, f"cl_endless_{code}.csv")
    png = os.path.join(workdir, f"cl_endless_{code}.png")
    log = os.path.join(workdir, f"cl_endless_{code}.log")
    for path in (out, png):
        if os.path.exists(path):
            os.remove(path)
    with open(log, "w") as err:
        p = started(["run", model, "--experiment", endless, "--csv", out, "--plot", png], err)
        check(wait_for_file(log, 60), "the endless run did not begin")
        # Well past the finish time of 10 at its pace: it must still run.
        time.sleep(1.0)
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

# The first SIGTERM ends the load of a large model at once, whatever the
# load is doing when it comes (waiting for the lock, reading the file,
# reading the entries), with the exit code of a stopped run. The model is
# written once and serves every run below.
big = os.path.join(workdir, "cl_big.l")
with open(big, "w") as f:
    f.write("Model big version 1\n#DVariable 1000000\n")
    f.writelines(f"#real v{i}\n" for i in range(1000000))
log = os.path.join(workdir, "cl_big.log")
big_csv = os.path.join(workdir, "cl_big.csv")


def logged(text, seconds, p=None):
    """Waits until the log holds the text; the time it took, or None (also
    when the process ended first)."""
    begin = time.monotonic()
    while time.monotonic() < begin + seconds:
        if text in open(log, errors="replace").read():
            return time.monotonic() - begin
        if p is not None and p.poll() is not None:
            return None
        time.sleep(0.005)
    return None


# One run measures the load and the set-up after it (from the end of the
# load to the first step) and is ended there: the run and its CSV of a
# million columns add nothing. A busy machine loads more slowly, never
# faster; each later run measures its own load, and the bounds stretch
# with it when that run is slower than the measured one.
with open(log, "w") as err:
    p = started(["run", big, "--finish", "0.01", "--csv", big_csv], err)
    logged("Loading Model File", 120, p)
    whole = logged("Model loaded successfully", 300, p)
    set_up = logged("Starting Simulation", 600, p)
    p.kill()
    p.wait()
check(whole is not None and set_up is not None, f"the large model does not run: {open(log).read()[-300:]!r}")
whole = whole or 1.0
set_up = set_up or 1.0

# The signal goes early and midway through a load; a load that has ended
# all the same when the signal goes is tried again, as is one whose last
# look for a stop came just before the signal did (it then loads and the
# driver stops before the run). A load that misses the signal does so
# every time and fails all the tries, the early ones too.
for share in (0.0, 0.25, 0.5):
    for attempt in range(5):
        with open(log, "w") as err:
            p = started(["run", big, "--csv", big_csv], err)
            logged("Loading Model File", 120, p)
            # A load measured on a busier machine than now: each late try
            # sends its signal at half the time of the one before.
            time.sleep(share * whole / 2 ** attempt)
            ended_before = "Model loaded successfully" in open(log, errors="replace").read()
            p.send_signal(signal.SIGTERM)
            rc = ended(p, 60)
        said = open(log, errors="replace").read()
        late = "Model loaded successfully" in said and "before the run began" in said
        if not ended_before and not late:
            break
    check(rc == 143 and "the load of the model" in said and "stopped by SIGTERM" in said and
          "Model loaded successfully" not in said,
          f"SIGTERM at {share:.0%} of a load exits {rc}: {said[-300:]!r}")


# SIGTERM after the load, while the driver and the model set the run up
# (binding a million recorded variables, a new run and its samples in
# each), ends the driver with 143 at once: within a second on an idle
# machine, which the check stretches by half the measured set-up for
# a busy one (a set-up that looked for no stop would hold the signal for
# the rest of its passes, and the lock for 10 s more). Signals go at shares
# of the time from the end of the load to the first step; at least one
# lands in the model's own set-up, which then ends as an interrupted run
# without a row.
def after_load(share):
    """SIGTERM at the share of the measured set-up after the load, scaled by
    this run's load: the exit code, the seconds from the signal to the end,
    the bound, and the log."""
    with open(log, "w") as err:
        p = started(["run", big, "--finish", "0.01", "--csv", big_csv], err)
        logged("Loading Model File", 120, p)
        load = logged("Model loaded successfully", 300, p) or whole
        slower = max(1.0, load / whole)
        time.sleep(share * set_up * slower)
        sent = time.monotonic()
        p.send_signal(signal.SIGTERM)
        rc = ended(p, 300)
        took = time.monotonic() - sent
    return rc, took, 1.0 + 0.5 * set_up * slower, open(log, errors="replace").read()


in_set_up = 0
for share in (0.6, 0.75, 0.9, 0.8, 0.7, 0.95):
    if in_set_up and share not in (0.6, 0.75, 0.9):
        break
    # A set-up faster than the measured one may be over, and the short run
    # with it, before the signal goes: that try is made again with half the
    # delay. A set-up that misses the signal exits 0 on every try.
    for attempt in range(5):
        rc, took, bound, said = after_load(share / 2 ** attempt)
        if not (rc == 0 and "Starting Simulation" in said):
            break
    check(rc == 143 and took < bound,
          f"SIGTERM {share:.0%} into the {set_up:.1f} s before the first step: exits {rc} {took:.2f} s later "
          f"(bound {bound:.2f} s): {said[-300:]!r}")
    if "Simulation interrupted" in said and "Number of output points: 0" in said:
        in_set_up += 1
check(in_set_up > 0, f"no SIGTERM over the {set_up:.1f} s before the first step landed in the model's set-up")
os.remove(big)

finish()
