#!/usr/bin/env python3
"""The files the driver and the thumbnailer write, as one table (the rows
of docs/architecture.md, "Files the system writes", that a command line
makes; simulator/tests/outputs_inventory_test.cpp holds the library's
rows): the CSV, the plot, a written experiment, the experiment's data
file and a thumbnail. Each is replaced one way: a new file gets the mode
the umask leaves and a replaced one keeps its own; a link is written
through and stays; a file-size limit (as a full disk) gives a non-zero
exit, the old file whole and no temporary file; two writers at once leave
the whole output of one of them; a stop before the first row leaves the
old file, also one written in place. Standard output by any name is written there, as a stream.

usage: check_outputs_inventory.py KORVEX THUMBNAILER WORKDIR"""
import os
import resource
import signal
import subprocess
import sys
import time

from driverchecks import check, finish, folder_files

driver, thumbnailer, workdir = sys.argv[1:4]
folder = os.path.join(workdir, "outputs_inventory")
os.makedirs(folder, exist_ok=True)
write, fresh = folder_files(folder)

# y' = k y (k < 0 from the experiments) with many parameters, so that even the experiment written is
# larger than the file-size limit below.
PARAMETERS = 150
model = write("decay.l", "\n".join(
    ["Model decay version 1", f"#DParam {PARAMETERS}", *[f"#real k{i}" for i in range(PARAMETERS)],
     "#DIncond 1", "#real y0", "#DVariable 1", "#real yout", "#Dstate_ind 1", "#real y", "#DRate_ind 1",
     "#real dy", "#Edynamic 1", "mul R0 s0 P0", "#Eoutputs 1", "mov V0 s0"]) + "\n")
# The same with 200,000 more variables: its load takes long enough for a
# stop to come before the first row.
big_model = write("bigdecay.l", open(model).read().replace(
    "#DVariable 1\n#real yout\n", "#DVariable 200001\n#real yout\n" + "".join(f"#real v{i}\n" for i in range(200000))))
parameters = "".join(f'"k{i}"\t{-0.5 - i / 1000}\n' for i in range(PARAMETERS))


def experiment_writing(data_name):
    """An experiment whose run writes the data file `data_name`."""
    return write(f"writes_{os.path.basename(data_name)}.exp",
                 f'[Parameters]\n{parameters}\n[Initial Values]\n"y0"\t1\n\n'
                 '[Export Data]\nWriteAsText\t1\nWriteHeader\t1\n'
                 f'WriteFilename\t"{data_name}"\nDoWrite\t1\n2\n"time"\n"y"\n0\n')


# ---- the rows: the command line that writes `target`; variant changes
# what is written.
def csv_command(target, variant):
    return [driver, "run", model, "--finish", str(20 + variant), "--step", "0.01", "--csv", target, "--quiet"]


def plot_command(target, variant):
    return [driver, "run", model, "--finish", str(20 + variant), "--step", "0.01", "--csv", "/dev/null",
            "--plot", target, "--quiet"]


def experiment_command(target, variant):
    return [driver, "experiment", model, "--finish", str(20 + variant), "--write", target]


def data_command(target, variant):
    exp = experiment_writing(os.path.basename(target))
    return [driver, "run", model, "--experiment", exp, "--finish", str(20 + variant), "--step", "0.01",
            "--csv", "/dev/null", "--quiet"]


def thumbnail_command(target, variant):
    return [thumbnailer, "-s", str(1000 + variant), model, target]


ROWS = [
    # name, command, target's name, stoppable (writes rows during a run)
    ("the CSV", csv_command, "out.csv", True),
    ("the plot", plot_command, "out.png", True),
    ("a written experiment", experiment_command, "out.exp", False),
    ("the experiment's data file", data_command, "out.n", True),
    ("a thumbnail", thumbnail_command, "thumb.png", False),
]

LIMIT = 2048


def limited():
    """A child that may write no file beyond LIMIT bytes, as on a full disk."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (LIMIT, resource.RLIM_INFINITY))


def umask_022():
    os.umask(0o022)


def run(command, preexec=umask_022):
    return subprocess.run(command, cwd=folder, capture_output=True, timeout=120, preexec_fn=preexec)


def temporaries():
    return sorted(n for n in os.listdir(folder) if n.startswith(".") and len(n.rsplit(".", 1)[-1]) == 6)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def mode(path):
    return os.stat(path).st_mode & 0o7777


for name, command, target_name, stoppable in ROWS:
    target = fresh(target_name)
    # A new file: the mode the umask leaves.
    r = run(command(target_name, 0))
    check(r.returncode == 0, f"{name}: a new file: exit {r.returncode}: {r.stderr[-300:]!r}")
    check(os.path.exists(target) and mode(target) == 0o644,
          f"{name}: a new file has mode {oct(mode(target)) if os.path.exists(target) else 'none'}, not 0644")
    # What each variant writes, alone, under the same name.
    references = {}
    for variant in (1, 2):
        r = run(command(target_name, variant))
        check(r.returncode == 0, f"{name}: variant {variant}: exit {r.returncode}")
        references[variant] = read(target)
    check(references[1] != references[2] and len(references[1]) > LIMIT,
          f"{name}: the variants must differ and exceed {LIMIT} bytes ({len(references[1])})")
    # A replaced file keeps its mode.
    os.chmod(target, 0o640)
    r = run(command(target_name, 1))
    check(r.returncode == 0 and mode(target) == 0o640 and read(target) == references[1],
          f"{name}: a replaced file: exit {r.returncode}, mode {oct(mode(target))}")
    # A link is written through and stays.
    real = fresh("real_" + target_name)
    with open(real, "w") as f:
        f.write("old")
    fresh(target_name)
    os.symlink(os.path.basename(real), target)
    r = run(command(target_name, 2))
    check(r.returncode == 0 and os.path.islink(target) and read(real) == references[2],
          f"{name}: through a link: exit {r.returncode}, link kept {os.path.islink(target)}")
    os.remove(target)
    os.remove(real)
    # A full disk (a file-size limit): non-zero, the old file whole, no temporary.
    with open(target, "w") as f:
        f.write("old")
    r = run(command(target_name, 1), preexec=lambda: (umask_022(), limited()))
    check(r.returncode != 0 and read(target) == b"old" and not temporaries(),
          f"{name}: a full disk: exit {r.returncode}, old file {read(target)[:20]!r}, temporaries {temporaries()}, "
          f"{r.stderr[-300:]!r}")
    # Two writers at once: the whole output of one of them.
    a = subprocess.Popen(command(target_name, 1), cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    b = subprocess.Popen(command(target_name, 2), cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    codes = (a.wait(timeout=120), b.wait(timeout=120))
    now = read(target)
    check(0 in codes and now in (references[1], references[2]) and not temporaries(),
          f"{name}: two writers at once: exits {codes}, {len(now)} bytes, temporaries {temporaries()}")
    # A stop before the first row: the old file as it was. The signal goes
    # once the driver has logged the load's beginning (its handler is in
    # place by then, however busy the machine); a load already over when
    # it goes is tried again.
    if stoppable:
        for attempt in range(5):
            with open(target, "w") as f:
                f.write("old")
            stopped = [big_model if a == model else a for a in command(target_name, 1) if a != "--quiet"]
            log = fresh("stopped.log")
            with open(log, "w") as err:
                p = subprocess.Popen(stopped, cwd=folder, stdout=subprocess.DEVNULL, stderr=err)
            said = ""
            while "Loading Model File" not in said and p.poll() is None:
                time.sleep(0.005)
                said = open(log, errors="replace").read()
            over = "Model loaded successfully" in said
            p.send_signal(signal.SIGTERM)
            code = p.wait(timeout=120)
            if not over:
                break
        check(code == 143 and read(target) == b"old" and not temporaries(),
              f"{name}: stopped at once: exit {code}, old file {read(target)[:20]!r}, temporaries {temporaries()}, "
              f"{open(log, errors='replace').read()[-300:]!r}")
    fresh(target_name)

# ---- A stop during the run's set-up leaves an output written in place
# as it was: a user who may write out.csv and out.n but not their folder
# (no temporary file can be made beside them) had them emptied when the
# run was set up. The signal goes once the run's data file is opened, in
# the model's set-up of its 200,000 variables; a set-up already over when
# it goes is tried again.
in_place = os.path.join(folder, "in_place")
home = os.path.join(folder, "in_place_home")
for made in (in_place, home):
    os.makedirs(made, exist_ok=True)
os.chmod(home, 0o777)
NOBODY = 65534


def as_user_without_folder():
    """A user who may write the files of in_place but not the folder: root
    runs the driver as nobody, another user takes the folder's write
    permission away (see below)."""
    os.umask(0o022)
    if os.geteuid() == 0:
        os.setgid(NOBODY)
        os.setuid(NOBODY)


in_place_exp = experiment_writing("in_place/out.n")
for name, target_name in (("the CSV", "out.csv"), ("the experiment's data file", "out.n")):
    target = os.path.join(in_place, target_name)
    for attempt in range(5):
        os.chmod(in_place, 0o755)
        for f in ("out.csv", "out.n"):
            with open(os.path.join(in_place, f), "w") as out:
                out.write("old")
            os.chmod(os.path.join(in_place, f), 0o666)
        if os.geteuid() != 0:
            os.chmod(in_place, 0o555)
        log = fresh("in_place.log")
        with open(log, "w") as err:
            p = subprocess.Popen([driver, "run", big_model, "--experiment", in_place_exp, "--csv",
                                  os.path.join(in_place, "out.csv")], cwd=folder, stdout=subprocess.DEVNULL,
                                 stderr=err, preexec_fn=as_user_without_folder, env=dict(os.environ, HOME=home))
        said = ""
        while "Writing data file" not in said and p.poll() is None:
            time.sleep(0.005)
            said = open(log, errors="replace").read()
        over = "Starting Simulation" in said
        p.send_signal(signal.SIGTERM)
        code = p.wait(timeout=120)
        if not over:
            break
    os.chmod(in_place, 0o755)
    said = open(log, errors="replace").read()
    check("Writing data file" in said, f"{name} written in place: the run did not begin: {said[-300:]!r}")
    check(code == 143 and read(target) == b"old" and not any(n.startswith(".") for n in os.listdir(in_place)),
          f"{name} written in place, stopped in the run's set-up: exit {code}, the file now {read(target)[:20]!r}, "
          f"{said[-300:]!r}")

# ---- Standard output by another name is standard output, written there
# as a stream, while descriptor 1 is kept for the results.
stdout_exp = experiment_writing("/dev/stdout")
for name, command, looks in [
    ("a data file named /dev/stdout", [driver, "run", model, "--experiment", stdout_exp, "--finish", "1",
                                      "--step", "0.5", "--csv", "a.csv", "--quiet"], lambda out: out.startswith(b"t\r\n2\r\n")),
    ("a plot named through a link to /dev/stdout", [driver, "run", model, "--finish", "1", "--csv", "a.csv",
                                                   "--plot", "p.png", "--quiet"], lambda out: out.startswith(b"\x89PNG")),
    ("an experiment written to /dev/stdout", [driver, "experiment", model, "--write", "/dev/stdout"],
     lambda out: out.lstrip().startswith(b"[")),
]:
    fresh("p.png")
    os.symlink("/dev/stdout", os.path.join(folder, "p.png"))
    for to_file in (False, True):
        if to_file:
            with open(fresh("to_file.out"), "wb") as out:
                r = subprocess.run(command, cwd=folder, stdout=out, stderr=subprocess.PIPE, timeout=60)
            out_bytes = read(os.path.join(folder, "to_file.out"))
        else:
            # A pipe, as `| cat` makes.
            r = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            out_bytes = r.stdout
        check(r.returncode == 0 and looks(out_bytes),
              f"{name} ({'a file' if to_file else 'a pipe'}): exit {r.returncode}, {out_bytes[:16]!r}, "
              f"{r.stderr[-300:]!r}")
    os.remove(os.path.join(folder, "p.png"))

# The CSV and the data file cannot both be standard output.
r = subprocess.run([driver, "run", model, "--experiment", stdout_exp, "--finish", "1", "--quiet"], cwd=folder,
                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
check(r.returncode == 2 and b"name the same file" in r.stderr,
      f"the CSV and a data file both on standard output: exit {r.returncode}, {r.stderr[-300:]!r}")

# ---- The log is written whole before the driver ends: every line the
# run's end posts reaches standard error, in order, however busy the
# machine ("Finished Simulation" was once missing in about half of the runs
# on a loaded machine: it came after the run's end was reported, and the
# driver had ended). 200 runs, 16 at a time: half of them to the finish
# time, half failing (the value passes every double).
growing = write("grows.exp", f'[Parameters]\n"k0"\t1000\n\n[Initial Values]\n"y0"\t1\n\n')
LOG_ENDS = [
    ("a run to its finish time", [driver, "run", model, "--finish", "2", "--csv", "/dev/null"], 0,
     ["Starting Simulation", "Simulation stopped after", "Finished Simulation"]),
    ("a failed run", [driver, "run", model, "--experiment", growing, "--finish", "10", "--csv", "/dev/null"], 1,
     ["Starting Simulation", "Error: ", "Simulation interrupted after", "korvex: the run ended at"]),
]
running = []
lost = []
for n in range(200):
    name, command, code, lines = LOG_ENDS[n % 2]
    running.append((name, code, lines, subprocess.Popen(command, cwd=folder, stdout=subprocess.DEVNULL,
                                                        stderr=subprocess.PIPE, text=True)))
    while len(running) >= 16 or (n == 199 and running):
        name, code, lines, p = running.pop(0)
        err = p.communicate(timeout=120)[1]
        at = [err.find(line) for line in lines]
        if p.returncode != code or -1 in at or at != sorted(at):
            lost.append(f"{name}: exit {p.returncode}, {err[-300:]!r}")
check(not lost, f"lines missing from the log at the run's end in {len(lost)} of 200 runs: {lost[:3]}")

finish("every file the driver and the thumbnailer write is replaced one way")
