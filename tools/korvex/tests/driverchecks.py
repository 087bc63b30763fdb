"""What the driver's check scripts share: running the driver, collecting the
checks that failed, waiting for a process, reading its CSV output, the code blocks of a page of
docs/ and ending with the verdict."""
import csv
import os
import shlex
import signal
import subprocess
import sys
import threading
import time

# Every program this script starts has a home, configuration folder and
# profile of the script's own, never the user's (scripts/testhome.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
import testhome  # noqa: E402

testhome.use_own_home()

# The stop signals are the checks' own to send: where whoever runs them
# ignores one (a shell's job in the background ignores SIGINT, nohup
# SIGHUP), the programs they start would inherit that and the driver keeps
# a signal ignored at its start ignored.
for _stop in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    if signal.getsignal(_stop) == signal.SIG_IGN:
        signal.signal(_stop, signal.SIG_DFL)

failures = []


# A guard against a hang, not a measure of speed: a sanitizer's build runs
# many times slower (KVX_SANITIZED, set for the tests of such a build).
HANG_GUARD_SCALE = 10 if os.environ.get("KVX_SANITIZED") else 1


def runner(driver):
    """A function that runs the driver with the given arguments."""
    def run(*args, stdout=subprocess.PIPE):
        return subprocess.run([driver, *args], stdout=stdout, stderr=subprocess.PIPE, text=True,
                              timeout=120 * HANG_GUARD_SCALE)
    return run


def ended(p, seconds):
    """The exit code of process p within the seconds given, or once killed."""
    try:
        return p.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        p.kill()
        return p.wait()


def queued_seconds(pid):
    """For each thread of process pid, the seconds it has waited for a
    processor while it could run (the scheduler's run-queue delay); empty
    once the process is gone."""
    waits = {}
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return waits
    for tid in tasks:
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                waits[tid] = int(f.read().split()[1]) / 1e9
        except (OSError, IndexError, ValueError):
            pass
    return waits


class WatchedRun:
    """A process whose standard error a thread reads as it comes, copying it
    into the log file and noting when each text first appears (seconds from
    the start). With a trigger (a text and a signal), the thread sends the
    signal the moment the text appears (and notes whether the text `over`
    was there already): a check that must signal inside a phase waits for
    what it sees, never for a share of a measured length. From the signal
    to its end the process's threads are looked at every few milliseconds
    for the time they waited for a processor (`queued`): on a loaded
    machine that wait is the part of the seconds to the end that other
    processes had, not this one's answer to the stop (`answered`)."""

    def __init__(self, args, log, trigger=None, over=None, env=None, watch=()):
        self.log = log
        self.text = ""
        self.times = {}
        self.watch = list(watch) + ([trigger[0]] if trigger else [])
        self.trigger, self.over = trigger, over
        self.sent = None  # the time the signal went
        self.queued_at_signal = {}
        self.queued_since = {}
        self.ended_at = None
        self.over_before = False
        self.done = False
        self.cond = threading.Condition()
        self.start = time.monotonic()
        self.p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        fd = self.p.stderr.fileno()
        with open(self.log, "w") as out:
            while True:
                chunk = os.read(fd, 1 << 16)
                if not chunk:
                    break
                out.write(chunk.decode(errors="replace"))
                out.flush()
                with self.cond:
                    self.text += chunk.decode(errors="replace")
                    now = time.monotonic() - self.start
                    for text in self.watch:
                        if text not in self.times and text in self.text:
                            self.times[text] = now
                    if self.trigger and self.sent is None and self.trigger[0] in self.text:
                        self.over_before = self.over is not None and self.over in self.text
                        self.queued_at_signal = queued_seconds(self.p.pid)
                        self.sent = time.monotonic()
                        self.p.send_signal(self.trigger[1])
                    self.cond.notify_all()
        with self.cond:
            self.done = True
            self.cond.notify_all()

    def seen(self, text, seconds):
        """Waits until standard error holds the text: the seconds from the
        start to when it came, or None (also when the process ended first)."""
        end = time.monotonic() + seconds
        with self.cond:
            while text not in self.text:
                left = end - time.monotonic()
                if self.done or left <= 0:
                    return None
                self.cond.wait(min(left, 0.1))
            if text not in self.times:
                self.times[text] = time.monotonic() - self.start
            return self.times[text]

    def signal(self, sig):
        with self.cond:
            self.queued_at_signal = queued_seconds(self.p.pid)
            self.sent = time.monotonic()
            self.p.send_signal(sig)

    def queued(self):
        """The longest a thread of the process waited for a processor from
        the signal to the process's end (as last seen before it ended): the
        longest, not the sum, as threads may wait at the same time."""
        return max([wait - self.queued_at_signal.get(tid, 0.0) for tid, wait in self.queued_since.items()] + [0.0])

    def answered(self):
        """The seconds from the signal to the process's end that were its
        own: those on the clock less its wait for a processor; infinite
        when no signal went."""
        if self.sent is None or self.p.returncode is None:
            return float("inf")
        return max(0.0, self.ended_at - self.sent - self.queued())

    def finish(self, seconds):
        """The exit code within the seconds given (killed after them), with
        the whole of standard error read."""
        end = time.monotonic() + seconds
        while self.p.poll() is None and time.monotonic() < end:
            if self.sent is not None:
                # A thread's last look stays when it has ended.
                self.queued_since.update(queued_seconds(self.p.pid))
            time.sleep(0.005)
        rc = ended(self.p, max(0.0, end - time.monotonic()))
        self.ended_at = time.monotonic()
        self.reader.join(60)
        self.p.stderr.close()
        return rc

    def said(self):
        with self.cond:
            return self.text


def logged_times(path, text, n, seconds, p):
    """Waits until the log file holds the text n times, while p runs."""
    end = time.monotonic() + seconds
    while time.monotonic() < end and p.poll() is None:
        if open(path, errors="replace").read().count(text) >= n:
            return True
        time.sleep(0.02)
    return False


def check(condition, what):
    if not condition:
        failures.append(what)


def folder_files(folder):
    """write(name, text), which writes a file in folder and gives its path,
    and fresh(name), which gives the path of one removed first."""
    def write(name, text):
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def fresh(name):
        path = os.path.join(folder, name)
        if os.path.lexists(path):
            os.remove(path)
        return path
    return write, fresh


def rows_of(path):
    with open(path) as f:
        return list(csv.DictReader(f))


def run_documented(driver, command, folder, csv_name, what):
    """Runs a page's `korvex ...` command line in folder as a reader would,
    writing csv_name there (added when the line names no --csv, removed
    first so an old file cannot pass); the CSV's rows, or None after a
    failed check."""
    path = os.path.join(folder, csv_name)
    if os.path.exists(path):
        os.remove(path)
    args = shlex.split(command)
    if "--csv" not in args:
        args += ["--csv", csv_name]
    r = subprocess.run([driver] + args[1:], cwd=folder, capture_output=True, text=True, timeout=120)
    check(r.returncode == 0, f"{what}: exits {r.returncode}: {r.stderr[-400:]}")
    return rows_of(path) if r.returncode == 0 else None


def variable_step_block(method, max_step, stiff_tolerance="1e-06"):
    """A [Run Specifications] method line for a method that chooses its own
    steps: BDFMethod and MeBDFiMethod take four tolerances first, the others
    their step bounds first; RungeKutta8's block ends with its own line.
    max_step None leaves the step unbounded."""
    use, size = (1, max_step) if max_step else (0, 1)
    if method in ("BDFMethod", "MeBDFiMethod"):
        return "".join(f"\t{stiff_tolerance}" for _ in range(4)) + f"\t0\t0.001\t{use}\t{size}\t0\t0\t0\t1"
    line = f"\t0\t0.001\t{use}\t{size}\t1e-06\t1e-06"
    return line + ("\nEndRungeKutta8" if method == "RungeKutta8" else "")


def code_blocks(text):
    """The indented blocks of a Markdown page, each without its indentation;
    blank lines between indented lines belong to the block."""
    blocks, current, blanks = [], [], 0
    for line in text.split("\n") + ["end"]:
        if line.startswith("    "):
            current += [""] * blanks + [line[4:]]
            blanks = 0
        elif current and line.strip() == "":
            blanks += 1
        elif current:
            blocks.append("\n".join(current) + "\n")
            current, blanks = [], 0
    return blocks


def finish(passed_text=None):
    """Exits 1 after listing the failed checks, else 0."""
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        sys.exit(1)
    if passed_text:
        print(passed_text)
    sys.exit(0)
