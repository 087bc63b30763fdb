#!/usr/bin/env python3
"""Stop signals that come twice, or that were ignored when the driver
started, and what a stop shows on a terminal. A run of the cooling model
writes its CSV and the experiment's data file, both there before with an
old text; each signal goes at a random moment after the run is seen
begun ("Starting Simulation"), never at a share of a measured length.

- Two SIGHUPs (a closed terminal: the kernel and the shell each send one)
  are one stop: exit 129, both outputs whole rows of the run so far, no
  temporary file left.
- Two SIGINTs a moment apart (a second one asks to stop at once): exit 130,
  each output either its old text or whole rows, and no temporary file of
  either left (the data file's was once left, megabytes of it).
- A signal ignored when the driver started (nohup, a script's job in the
  background) stays ignored: the run goes on to its end, exit 0.
- On a terminal, the progress line is cleared before the next line of the
  log (it once ran on into it), and the stop line gives the time as the
  shortest number that reads back the same.

usage: check_repeated_signals.py KORVEX MODEL EXPERIMENT WORKDIR"""
import os
import pty
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

from driverchecks import check, ended, finish

driver, model, experiment, workdir = sys.argv[1:5]
folder = os.path.join(workdir, "repeated_signals")
shutil.rmtree(folder, ignore_errors=True)
os.makedirs(folder)
OLD = "OLD TEXT, NOT A RUN\n"
STEP = 1e-4
# About a million rows: the run goes on for a second or more.
COMMAND = [driver, "run", "cooling.l", "--experiment", "cool.exp", "--finish", "100", "--step", str(STEP),
           "--csv", "out.csv"]
with open(experiment) as f:
    # The experiment writes its data file, here cool.n, as text.
    EXPERIMENT = f.read()
check('WriteFilename\t"cooling.n"' in EXPERIMENT and "DoWrite\t1" in EXPERIMENT,
      "the experiment no longer writes its data file cooling.n")
EXPERIMENT = EXPERIMENT.replace('WriteFilename\t"cooling.n"', 'WriteFilename\t"cool.n"')
random.seed(os.getpid())


def prepared(name):
    """A fresh folder with the model, the experiment and the old outputs."""
    path = os.path.join(folder, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    shutil.copy(model, os.path.join(path, "cooling.l"))
    with open(os.path.join(path, "cool.exp"), "w") as f:
        f.write(EXPERIMENT)
    for output in ("out.csv", "cool.n"):
        with open(os.path.join(path, output), "w") as f:
            f.write(OLD)
    return path


def temporaries(path):
    return sorted(n for n in os.listdir(path) if n.startswith("."))


def whole(path):
    """'old', the number of rows and the last time when the file holds
    whole rows at the run's consecutive times after its header lines, or
    what is wrong with it."""
    text = open(path, errors="replace").read()
    if text == OLD:
        return "old"
    if not text.endswith("\n"):
        return f"{os.path.basename(path)} does not end with a line end: {text[-60:]!r}"
    rows = []
    for line in text.split("\n")[:-1]:
        try:
            row = [float(x) for x in re.split(r"[,\s]+", line.strip())]
        except ValueError:
            row = None
        # The header's lines (a count of columns among them) come first.
        if rows and (row is None or len(row) != len(rows[0])):
            return f"{os.path.basename(path)}: a line among the rows is no row: {line[:60]!r}"
        if row is not None and len(row) > 1:
            rows.append(row)
    if len(rows) < 2 or any(len(r) != len(rows[0]) for r in rows):
        return f"{os.path.basename(path)}: {len(rows)} rows of unequal widths"
    for i in (1, len(rows) // 2, len(rows) - 1):
        if abs(rows[i][0] - i * STEP) > 1e-6 * max(1.0, i * STEP):
            return f"{os.path.basename(path)}: row {i} is at time {rows[i][0]}"
    return (len(rows), rows[-1][0])


def started(path, preexec=None, stderr=None):
    """The driver, running in path, and an event set once the run is seen
    begun; its standard error collected (or to `stderr`)."""
    p = subprocess.Popen(COMMAND, cwd=path, stdout=subprocess.DEVNULL,
                         stderr=stderr if stderr is not None else subprocess.PIPE, preexec_fn=preexec)
    began = threading.Event()
    said = []

    def read():
        for line in p.stderr:
            said.append(line.decode(errors="replace"))
            if b"Starting Simulation" in line:
                began.set()
        began.set()
    p.reader = None
    if stderr is None:
        p.reader = threading.Thread(target=read, daemon=True)
        p.reader.start()
    return p, began, said


def all_said(p, said):
    """What the ended process wrote to standard error, read to its end."""
    if p.reader is not None:
        p.reader.join(60)
    return "".join(said)


def shortest_times(text):
    """Whether every time a stop or end line gives is the shortest text
    that reads back the same number (not 6.8884000000000007)."""
    def digits(number):
        return len(re.sub(r"[^0-9]", "", number.split("e")[0]).lstrip("0"))
    return all(digits(t) <= digits(repr(float(t)))
               for t in re.findall(r"^korvex: .*?(?:at time|ended at|finish time) ([-+0-9.e]+)", text, re.M))


def defaults():
    """The child starts with the stop signals at their default actions,
    whatever this script inherited."""
    for s in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
        signal.signal(s, signal.SIG_DFL)


# ---- Two signals close together, at random moments of the run.
TRIALS = 6
for sig, expected in ((signal.SIGHUP, "one stop"), (signal.SIGINT, "at once")):
    for trial in range(TRIALS):
        path = prepared(f"{sig.name}_{trial}")
        p, began, said = started(path, defaults)
        began.wait(120)
        time.sleep(random.uniform(0.0, 0.4))
        running = p.poll() is None
        if running:
            p.send_signal(sig)
            time.sleep(random.uniform(0.0, 0.002))
            if p.poll() is None:
                p.send_signal(sig)
        rc = ended(p, 120)
        text = all_said(p, said)
        outputs = {name: whole(os.path.join(path, name)) for name in ("out.csv", "cool.n")}
        left = temporaries(path)
        what = f"two {sig.name}s, try {trial}: exit {rc}, outputs {outputs}, left {left}: {text[-300:]!r}"
        check(not left, what)
        check(shortest_times(text), f"two {sig.name}s, try {trial}: a time not in its shortest form: {text[-200:]!r}")
        check(all(isinstance(o, tuple) or o == "old" for o in outputs.values()), what)
        if not running:
            # The run ended before the signal: nothing to judge but the above.
            check(rc == 0, what)
            continue
        check(rc == 128 + sig, what)
        if expected == "one stop":
            # The whole rows of the run so far, in both outputs alike.
            csv_rows, data_rows = outputs["out.csv"], outputs["cool.n"]
            check(isinstance(csv_rows, tuple) and isinstance(data_rows, tuple) and csv_rows[0] == data_rows[0] and
                  abs(csv_rows[1] - data_rows[1]) < 1e-9 and "stopped by SIGHUP at time" in text, what)
        shutil.rmtree(path)

# ---- A signal ignored when the driver started stays ignored.
for sig in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
    path = prepared(f"ignored_{sig.name}")

    def ignoring(sig=sig):
        defaults()
        signal.signal(sig, signal.SIG_IGN)
    p, began, said = started(path, ignoring)
    began.wait(120)
    time.sleep(0.3)
    sent = p.poll() is None
    if sent:
        p.send_signal(sig)
    rc = ended(p, 120)
    outputs = {name: whole(os.path.join(path, name)) for name in ("out.csv", "cool.n")}
    check(sent and rc == 0 and all(isinstance(o, tuple) and abs(o[1] - 100) < 1e-9 for o in outputs.values()),
          f"{sig.name} ignored at the start: sent {sent}, exit {rc}, outputs {outputs}: {all_said(p, said)[-300:]!r}")
    shutil.rmtree(path)

# ---- On a terminal: the progress line is cleared before the log's next
# line, and the stop line's time is the shortest that reads back the same.
path = prepared("terminal")
master, slave = pty.openpty()
p, began, said = started(path, defaults, stderr=slave)
os.close(slave)
shown = b""
sent = False
while True:
    try:
        chunk = os.read(master, 1 << 16)
    except OSError:
        break
    if not chunk:
        break
    shown += chunk
    # Stopped once the progress is shown (after half a second of the run).
    if not sent and b"% " in shown and b"left" in shown:
        p.send_signal(signal.SIGINT)
        sent = True
os.close(master)
rc = ended(p, 120)
text = shown.decode(errors="replace")
CLEAR = "\r\033[K"
# Each progress text is followed by the clearing of its line, never by
# another line written straight after it.
run_on = [piece for piece in text.split(CLEAR) if re.match(r"korvex: +\d+%  time", piece) and "\n" in piece]
check(sent and rc == 130 and not run_on,
      f"on a terminal: progress shown {sent}, exit {rc}, lines written after a progress text: {run_on[:2]!r}")
check("korvex: stopped by SIGINT at time" in text and shortest_times(text.replace("\r\n", "\n")),
      f"on a terminal: no stop line, or its time is not in its shortest form: {text[-300:]!r}")
shutil.rmtree(path)

finish()
