#!/usr/bin/env python3
"""Standard output and standard error under their other names. A --csv name
that leads to the file, pipe or terminal standard output is on (/dev/stdout,
/dev/fd/1, /proc/self/fd/1, the redirected file's own path) is standard
output: the CSV arrives there whole and the log stays on standard error. An
output that leads to standard error's file, or to standard output's while
the CSV goes there, is refused as an output named twice (exit 2), and the
messages already in that file stay; the null device is no file to lose.

usage: check_standardstreams.py KORVEX MODEL_FILE WORKDIR"""
import os
import pty
import subprocess
import sys

from driverchecks import check, finish

driver, model, workdir = sys.argv[1:4]
folder = os.path.abspath(os.path.join(workdir, "standardstreams"))
os.makedirs(folder, exist_ok=True)
ARGS = ["run", os.path.abspath(model), "--finish", "1"]


def path(name):
    return os.path.join(folder, name)


def run_redirected(args, out_name, err_name, append_err=False):
    """Runs the driver in the folder with standard output and error going to
    files (the same file when the names are equal), as a shell's > and 2>
    (or 2>>) would; its exit code."""
    out = open(path(out_name), "wb")
    err = out if err_name == out_name else open(path(err_name), "ab" if append_err else "wb")
    try:
        return subprocess.run([driver, *args], cwd=folder, stdout=out, stderr=err, timeout=120).returncode
    finally:
        out.close()
        if err is not out:
            err.close()


reference = path("reference.csv")
r = subprocess.run([driver, *ARGS, "--csv", reference], capture_output=True, text=True, timeout=120)
check(r.returncode == 0, f"the reference run exits {r.returncode}: {r.stderr[-300:]!r}")
expected = open(reference).read() if r.returncode == 0 else "no reference"
check(expected.startswith("time,position,velocity"), f"the reference CSV begins {expected[:40]!r}")

# ---- Standard output by any name: into a file, a pipe and a terminal.
for name in ["/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "so.csv", "./so.csv", path("so.csv")]:
    rc = run_redirected(ARGS + ["--csv", name], "so.csv", "se.txt")
    got, log = open(path("so.csv")).read(), open(path("se.txt")).read()
    check(rc == 0 and got == expected, f"--csv {name} > so.csv: exits {rc}, so.csv begins {got[:40]!r}: {log[-300:]!r}")
    check("Model loaded successfully" in log and "time,position" not in log,
          f"--csv {name} > so.csv: the log is {log[:200]!r}")
for name in ["/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"]:
    r = subprocess.run([driver, *ARGS, "--csv", name], capture_output=True, text=True, timeout=120)
    check(r.returncode == 0 and r.stdout == expected, f"--csv {name} | ...: exits {r.returncode}, {r.stdout[:40]!r}")
    check("Model loaded successfully" in r.stderr and "time,position" not in r.stderr,
          f"--csv {name} | ...: the log is {r.stderr[:200]!r}")
    # On a terminal the CSV is shown there, the log goes to its file.
    master, slave = pty.openpty()
    with open(path("se.txt"), "wb") as err:
        p = subprocess.Popen([driver, *ARGS, "--csv", name], stdout=slave, stderr=err)
    os.close(slave)
    shown = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
    rc = p.wait(timeout=120)
    os.close(master)
    shown = shown.decode(errors="replace").replace("\r\n", "\n")
    check(rc == 0 and shown == expected, f"--csv {name} on a terminal: exits {rc}, shows {shown[:40]!r}")

# ---- Outputs over standard error's file, or over standard output's while
# the CSV goes there: refused, and what the file held stays.
refused = [
    (["--csv", "/dev/stderr"], "so.csv", "se.txt", ["--csv", "standard error", "same file"]),
    (["--csv", "/dev/fd/2"], "so.csv", "se.txt", ["--csv", "standard error", "same file"]),
    (["--csv", "/proc/self/fd/2"], "so.csv", "se.txt", ["--csv", "standard error", "same file"]),
    (["--csv", "se.txt"], "so.csv", "se.txt", ["--csv", "standard error", "same file"]),
    (["--csv", "a.csv", "--plot", "se.png"], "so.csv", "se.png", ["--plot", "standard error", "same file"]),
    (["--plot", "so.png"], "so.png", "se.txt", ["--plot", "standard output", "same file"]),
]
for args, out_name, err_name, words in refused:
    with open(path(err_name), "w") as f:
        f.write("earlier messages\n")
    if os.path.exists(path("a.csv")):
        os.remove(path("a.csv"))
    rc = run_redirected(ARGS + args, out_name, err_name, append_err=True)
    said = open(path(err_name)).read()
    check(rc == 2 and said.startswith("earlier messages\n") and all(w in said for w in words),
          f"{args} with > {out_name} 2>> {err_name}: exits {rc}: {said[-300:]!r}")
    check("time,position" not in said and not os.path.exists(path("a.csv")), f"{args}: a CSV was written")
# korvex experiment writes no file over its messages either.
with open(path("w.exp"), "w") as f:
    f.write("earlier messages\n")
rc = run_redirected(["experiment", os.path.abspath(model), "--write", "w.exp"], "so.txt", "w.exp", append_err=True)
said = open(path("w.exp")).read()
check(rc == 2 and said.startswith("earlier messages\n") and "--write" in said and "standard error" in said,
      f"experiment --write over standard error: exits {rc}: {said[-300:]!r}")

# ---- What is no clash: the null device for both, and standard output and
# error in one file (2>&1), where the CSV goes to standard output.
r = subprocess.run([driver, *ARGS, "--csv", "/dev/null"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                   timeout=120)
check(r.returncode == 0 and r.stdout == b"", f"--csv /dev/null 2> /dev/null: exits {r.returncode}")
r = subprocess.run([driver, *ARGS, "--csv", "/dev/stdout"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120)
check(r.returncode == 0, f"--csv /dev/stdout > /dev/null 2>&1: exits {r.returncode}")
rc = run_redirected(ARGS + ["--csv", "/dev/stdout"], "both.txt", "both.txt")
both = open(path("both.txt")).read()
check(rc == 0 and "Model loaded successfully" in both and expected.split("\n")[-2] in both,
      f"--csv /dev/stdout > both.txt 2>&1: exits {rc}: {both[-300:]!r}")

finish("standard output and standard error by any name")
