#!/usr/bin/env python3
"""The driver's outputs: standard output carries the CSV alone whatever the
solvers print; a write that fails leaves no half file under the target's
name and says which file and why; command lines that no user means are
refused; each column holds its own variable, and names that need quoting
are quoted; a data file an experiment asks for is named when it cannot be
written.

usage: check_outputs.py KORVEX WORKDIR"""
import concurrent.futures
import csv
import io
import math
import os
import re
import resource
import shutil
import signal
import subprocess
import sys

from driverchecks import check, finish, folder_files, runner

driver, workdir = sys.argv[1:3]
run = runner(driver)
folder = os.path.join(workdir, "outputs")
shutil.rmtree(folder, ignore_errors=True)  # what a failed check left must not fail the next
os.makedirs(folder)


write, fresh = folder_files(folder)


def leftovers():
    """Temporary files of a save that did not complete."""
    return [n for n in os.listdir(folder) if n.startswith(".") and len(n.rsplit(".", 1)[-1]) == 6]


def model_text(variables, outputs, rate="mul R0 s0 P0"):
    """y' = k y (or the given rate) with the plain variables and outputs."""
    lines = ["Model m version 1", "#DParam 1", "#real k", "#DIncond 1", "#real y0",
             f"#DVariable {len(variables)}", *[f"#real {v}" for v in variables],
             "#Dstate_ind 1", "#real y", "#DRate_ind 1", "#real dy",
             "#Edynamic 1", rate, f"#Eoutputs {len(outputs)}", *outputs]
    return "\n".join(lines) + "\n"


base_model = write("base.l", model_text(["yout"], ["mov V0 s0"]))
values = write("values.exp", '[Parameters]\n"k"\t-1\n\n[Initial Values]\n"y0"\t1\n')


def csv_rows(text):
    return list(csv.reader(io.StringIO(text)))


# ---- Standard output is the CSV alone: y' = y^2 from 1 blows up at t = 1,
# so every method fails on the way to 2, and what the solvers print on
# failing goes to standard error.
square = write("square.l", model_text(["yout"], ["mov V0 s0"], rate="mul R0 s0 s0"))
r = run("run", "--help")
methods = re.findall(r"^ {18}(\w+) +--step:", r.stdout, re.M)
check(len(methods) >= 5 and "BDFMethod" in methods, f"the help lists the methods {methods}")
for method in methods:
    r = run("run", square, "--experiment", values, "--method", method, "--finish", "2", "--step", "0.01")
    rows = csv_rows(r.stdout)
    check(r.returncode == 1, f"{method} on a blow-up exits {r.returncode}")
    check(rows and rows[0] == ["time", "yout", "y", "dy"], f"{method}: standard output begins {r.stdout[:120]!r}")
    bad = [row for row in rows[1:] if len(row) != 4 or not all(re.fullmatch(r"[-+0-9.einfa]+", c) for c in row)]
    check(not bad, f"{method}: standard output holds other lines than rows: {bad[:3]}")
r = run("run", square, "--experiment", values, "--method", "BDFMethod", "--finish", "2")
check("MESSAGE FROM ROUTINE DDASSL" in r.stderr, f"the solver's message is not on standard error: {r.stderr[-300:]!r}")

# ---- A failed write leaves the file that was there, and no temporary.
# A file-size limit stands in for a full disk.


def limited(limit):
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


def run_limited(limit, *args):
    return subprocess.run([driver, *args], capture_output=True, text=True, timeout=120, preexec_fn=limited(limit))


for name, args, limit in [
    ("big.csv", ["--finish", "2000"], 65536),
    ("p.png", ["--finish", "0.1"], 2048),
    ("p.pdf", ["--finish", "0.1"], 2048),
    ("p.svg", ["--finish", "0.1"], 2048),
]:
    target = write(name, "the old file\n")
    option = "--csv" if name.endswith(".csv") else "--plot"
    csv_out = [] if option == "--csv" else ["--csv", fresh("beside.csv")]
    r = run_limited(limit, "run", base_model, "--experiment", values, *args, option, target, *csv_out)
    check(r.returncode == 1, f"{name} on a full disk exits {r.returncode}: {r.stderr[-300:]!r}")
    check(name in r.stderr and "File too large" in r.stderr, f"{name} on a full disk says {r.stderr[-300:]!r}")
    check(open(target, "rb").read() == b"the old file\n", f"{name} on a full disk replaced the old file")
    check(not leftovers(), f"{name} on a full disk leaves {leftovers()}")

# A device is written directly, and its failure is said.
for name in ("full.csv", "full.pdf", "full.png"):
    link = fresh(name)
    os.symlink("/dev/full", link)
    option = "--csv" if name.endswith(".csv") else "--plot"
    r = run("run", base_model, "--experiment", values, "--finish", "1", option, link)
    check(r.returncode == 1 and name in r.stderr and "No space left on device" in r.stderr,
          f"{name} leading to /dev/full: exits {r.returncode}: {r.stderr[-300:]!r}")
    check(os.path.islink(link), f"{name}: the link to /dev/full was replaced")

# A complete output takes the target's name, keeping the mode of the file it
# replaces; a new one gets the mode any new file gets.
target = write("kept.csv", "old\n")
os.chmod(target, 0o640)
r = run("run", base_model, "--experiment", values, "--finish", "1", "--csv", target)
check(r.returncode == 0 and csv_rows(open(target).read())[0][0] == "time", f"the CSV replaced: {r.returncode}")
check(os.stat(target).st_mode & 0o777 == 0o640, f"the replaced CSV has the mode {oct(os.stat(target).st_mode)}")
new = fresh("new.csv")
mask = os.umask(0o022)
os.umask(mask)
run("run", base_model, "--experiment", values, "--finish", "1", "--csv", new)
check(os.stat(new).st_mode & 0o777 == 0o666 & ~mask, f"a new CSV has the mode {oct(os.stat(new).st_mode)}")
check(not leftovers(), f"a complete run leaves {leftovers()}")

# Replacing keeps the other names of a file with hard links and follows a
# dangling link to the file it names; a file the user may not write is
# refused as a plain open refuses it (run as an ordinary user).
linked = write("linked.csv", "old\n")
fresh("other-name.csv")
os.link(linked, os.path.join(folder, "other-name.csv"))
fresh("made.csv")
fresh("dangling.csv")
os.symlink("made.csv", os.path.join(folder, "dangling.csv"))
for target, shows in [(linked, [linked, os.path.join(folder, "other-name.csv")]),
                      (os.path.join(folder, "dangling.csv"), [os.path.join(folder, "made.csv")])]:
    r = run("run", base_model, "--experiment", values, "--finish", "1", "--csv", target)
    check(r.returncode == 0, f"{target}: exits {r.returncode}: {r.stderr[-300:]!r}")
    for name in shows:
        rows = csv_rows(open(name).read()) if os.path.exists(name) else [[]]
        check(rows[0][:1] == ["time"], f"{name} does not show the new CSV: {rows[:1]}")
check(os.path.islink(os.path.join(folder, "dangling.csv")), "the dangling link was replaced")
# Run as root, the driver becomes the ordinary user "nobody" for this.
root = os.geteuid() == 0
user_folder = os.path.join(folder, "user")
os.makedirs(user_folder, exist_ok=True)
locked = os.path.join(user_folder, "locked.csv")
if os.path.exists(locked):
    os.chmod(locked, 0o644)
with open(locked, "w") as f:
    f.write("old\n")
os.chmod(locked, 0o444)
if root:
    for path in (user_folder, locked):
        os.chown(path, 65534, 65534)


def as_nobody():
    os.setgroups([])
    os.setgid(65534)
    os.setuid(65534)


r = subprocess.run([driver, "run", base_model, "--experiment", values, "--finish", "1", "--csv", locked],
                   capture_output=True, text=True, timeout=60, preexec_fn=as_nobody if root else None)
check(r.returncode == 1 and "Permission denied" in r.stderr and open(locked).read() == "old\n",
      f"a read-only CSV of the user: exits {r.returncode}: {r.stderr[-300:]!r}")

# ---- A run whose recorded results no longer fit in memory ends there with
# the reason and the time reached, exit 1, and the CSV holds whole rows. An
# address-space limit stands in for a full memory: the smallest of a few
# under which a short run still records all of its 1001 rows.


def memory_limited(megabytes):
    def apply():
        limit = megabytes << 20
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return apply


def out_of_memory_run():
    short = fresh("short.csv")
    limit = None
    for megabytes in range(16, 644, 4):
        r = subprocess.run([driver, "run", base_model, "--experiment", values, "--finish", "1e-4", "--step", "1e-7",
                            "--quiet", "--csv", short], capture_output=True, text=True, timeout=120,
                           preexec_fn=memory_limited(megabytes))
        if r.returncode == 0 and len(csv_rows(open(short).read())) == 1002:
            limit = megabytes
            break
    check(limit is not None, "no address-space limit lets a short run record")
    # Where memory runs out (for the results, a message, the writer's
    # buffers, a thread's start or end) moves with the limit: every
    # megabyte from the least up to where the whole run fits.
    megabytes = limit or 640
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        while megabytes < (limit or 640) + 400:
            batch = list(range(megabytes, megabytes + 8))
            if all(pool.map(long_run_out_of_memory, batch)):
                break
            megabytes += 8


def long_run_out_of_memory(megabytes):
    """True when all of the run fitted under the limit."""
    name = f"oom{megabytes}.csv"
    out = fresh(name)
    # 3 million rows of four columns need some 100 MB more than the short run.
    r = subprocess.run([driver, "run", base_model, "--experiment", values, "--finish", "0.3", "--step", "1e-7",
                        "--quiet", "--csv", out], capture_output=True, text=True, timeout=300,
                       preexec_fn=memory_limited(megabytes))
    data = open(out, "rb").read() if os.path.exists(out) else b""
    lines = data.count(b"\n")
    said = r.stderr
    left = [n for n in leftovers() if n.startswith(f".{name}.")]
    check(not left, f"a run out of memory at {megabytes} MB leaves temporary files {left}")
    if r.returncode == 0 and lines == 3000002:
        os.remove(out)
        return True  # all of it fitted
    # Memory may run out for the results or for the message saying so.
    check(r.returncode == 1 and ("Out of memory for the recorded results at time" in said or
                                 "Out of memory at time" in said),
          f"a run out of memory at {megabytes} MB exits {r.returncode}: {said[-300:]!r}")
    check("Adding Data Error" not in said, f"the failure is told per array, not once for the run: {said[-300:]!r}")
    check(lines > 2 and data.startswith(b"time,yout,y,dy\n"),
          f"the CSV out of memory at {megabytes} MB begins {data[:40]!r}: {said[-300:]!r}")
    # Whole rows only: three commas a line, no field empty, nothing after
    # the last line's end.
    check(data.endswith(b"\n") and data.count(b",") == 3 * lines and b",," not in data and b",\n" not in data
          and b"\n," not in data, f"the CSV out of memory at {megabytes} MB has a broken row")
    if lines > 2:
        # The point that did not fit is in no result: the time said is the
        # last row's.
        last = data[data.rindex(b"\n", 0, len(data) - 1) + 1:].split(b",")[0].decode()
        reached = re.search(r"at time ([-+0-9.e]+), its last row", said)
        check(reached is not None and reached.group(1) == last,
              f"the time said is not the last row's {last}: {said[-200:]!r}")
    if os.path.exists(out):
        os.remove(out)
    return False


if os.environ.get("KVX_ADDRESS_SANITIZER"):
    print("the out-of-memory run is left out: AddressSanitizer's shadow memory takes any address-space limit")
else:
    out_of_memory_run()

# ---- Command lines no user means.
model_copy = open(base_model).read()
plot = os.path.join(folder, "same.png")
for args, words in [
    (["--csv", "--quiet"], ["--csv", "--quiet"]),
    (["--csv", base_model], ["--csv", "model file"]),
    (["--csv", values, "--experiment", values], ["--csv", "experiment file"]),
    (["--csv", plot, "--plot", plot], ["--csv", "--plot", "same file"]),
    (["--plot", os.path.join(folder, ".", "same.png"), "--csv", plot], ["same file"]),
]:
    r = subprocess.run([driver, "run", base_model, *args], cwd=folder, capture_output=True, text=True, timeout=60)
    check(r.returncode == 2 and all(w in r.stderr for w in words), f"{args}: exits {r.returncode}: {r.stderr!r}")
# One file named twice, however it is spelt, and an experiment's own data
# file; an option given twice would silently be the last.
exported = write("exported.exp", open(values).read() +
                 '\n[Export Data]\nWriteAsText\t1\nWriteHeader\t1\nWriteFilename\t"exported.n"\nDoWrite\t1\n1\n"yout"\n0\n')
data = write("exported.n", "keep\n")
shown = write("shown.svg", "keep\n")
for name in ("shown-link.svg", "gone-link.csv"):
    fresh(name)
os.symlink("shown.svg", os.path.join(folder, "shown-link.svg"))
os.symlink("gone.svg", os.path.join(folder, "gone-link.csv"))
for args, words in [
    (["--csv", "./gone.svg", "--plot", "gone.svg"], ["--csv", "--plot", "same file"]),
    (["--csv", "./shown.svg", "--plot", "shown.svg"], ["--csv", "--plot", "same file"]),
    (["--csv", shown, "--plot", "shown.svg"], ["same file"]),
    (["--csv", "shown-link.svg", "--plot", "shown.svg"], ["same file"]),
    (["--csv", "gone-link.csv", "--plot", "./gone.svg"], ["same file"]),
    (["--experiment", exported, "--csv", "exported.n"], ["--csv", "data file the experiment writes"]),
    (["--experiment", values, "--experiment", exported], ["--experiment", "twice"]),
    (["--csv", "a.csv", "--csv", "b.csv"], ["--csv", "twice"]),
    (["--quiet", "--csv", "a.csv", "--quiet"], ["--quiet is given twice"]),
    (["--warp", "--warp"], ["--warp is given twice"]),
]:
    fresh("gone.svg")
    r = subprocess.run([driver, "run", base_model, "--finish", "1", *args], cwd=folder, capture_output=True, text=True,
                       timeout=60)
    check(r.returncode == 2 and all(w in r.stderr for w in words), f"{args}: exits {r.returncode}: {r.stderr!r}")
    check(open(data).read() == "keep\n" and open(shown).read() == "keep\n", f"{args}: a file was overwritten")
    check(not os.path.exists(os.path.join(folder, "gone.svg")), f"{args}: the dangling link's target was made")
check(not os.path.exists(os.path.join(folder, "--quiet")), "--csv --quiet wrote a file named --quiet")
check(open(base_model).read() == model_copy, "the model file was overwritten")
r = subprocess.run([driver, "experiment", base_model, "--write", base_model], capture_output=True, text=True)
check(r.returncode == 2 and "model file" in r.stderr, f"--write over the model: {r.returncode} {r.stderr!r}")
check(open(base_model).read() == model_copy, "the model file was overwritten by --write")

# "-" is standard output.
fresh("-")
r = subprocess.run([driver, "run", base_model, "--experiment", values, "--finish", "1", "--csv", "-"], cwd=folder,
                   capture_output=True, text=True, timeout=60)
check(r.returncode == 0 and csv_rows(r.stdout)[0] == ["time", "yout", "y", "dy"], f"--csv -: {r.stdout[:80]!r}")
check(not os.path.exists(os.path.join(folder, "-")), "--csv - wrote a file named -")

# An experiment that cannot be opened is named with the reason.
r = run("run", base_model, "--experiment", os.path.join(folder, "missing.exp"))
check(r.returncode == 1 and "missing.exp" in r.stderr and "No such file or directory" in r.stderr,
      f"a missing experiment: {r.returncode} {r.stderr!r}")
r = run("run", os.path.join(folder, "missing.l"))
check(r.returncode == 1 and "missing.l" in r.stderr and "No such file or directory" in r.stderr,
      f"a missing model: {r.returncode} {r.stderr!r}")

# A run shorter than its step is one step cut to the finish time, however
# short (y' = -y from 1 over 1e-320: y stays 1).
tiny = write("tiny.exp", '[Parameters]\n"k"\t-1\n\n[Initial Values]\n"y0"\t1\n\n[Run Specifications]\nStartTime\t0\n'
             'FinishTime\t1e-320\n1\nRungeKutta4\n\t0.01\n0\n')
r = run("run", base_model, "--experiment", tiny, "--quiet")
rows = csv_rows(r.stdout)
check(r.returncode == 0 and [row[0] for row in rows[1:]] == ["0", "1e-320"] and rows[-1][2] == "1",
      f"a run of 1e-320: exits {r.returncode}: {rows} {r.stderr[-300:]!r}")
# Run settings that can make no run say why, with their own exit code.
vode = ('[Parameters]\n"k"\t-1\n\n[Initial Values]\n"y0"\t1\n\n[Run Specifications]\nStartTime\t0\nFinishTime\t1\n1\n'
        'VodeAdams\n\t0\t0.001\t0\t1\t{}\t{}\n0\n')
for args, code, words in [
    (["--experiment", write("vneg.exp", vode.format("-1e-06", "1e-06"))], 1, ["abstol", "negative"]),
    (["--experiment", write("vneg2.exp", vode.format("1e-06", "-1e-06"))], 1, ["reltol < 0"]),
]:
    r = run("run", base_model, *([] if "--experiment" in args else ["--experiment", values]), *args, "--quiet")
    check(r.returncode == code and all(w in r.stderr for w in words), f"{args}: exits {r.returncode}: {r.stderr!r}")

# ---- Each column its own variable: a recorded name that another
# declaration or the time column shares cannot give its own values, and no
# CSV is written with another's values in its column.
for label, variables, outputs in [
    ("two variables yout", ["yout", "yout"], ["mov V0 s0", "mul V1 s0 2"]),
    ("a variable time", ["time"], ["mov V0 s0"]),
    ("a variable y beside the state y", ["y"], ["mul V0 s0 2"]),
    ("an alias of the rate's name", ["yout dy"], ["mul V0 s0 2"]),
]:
    m = write("shared.l", model_text(variables, outputs))
    out = fresh("shared.csv")
    r = run("run", m, "--experiment", values, "--finish", "1", "--csv", out)
    name = {"two variables yout": "yout", "a variable time": "time"}.get(label, "y" if "state" in label else "dy")
    check(r.returncode == 1 and f'"{name}"' in r.stderr, f"{label}: exits {r.returncode}: {r.stderr[-300:]!r}")
    check(not os.path.exists(out), f"{label}: a CSV was written")

# An initial value may take the name of its own state: the column is the
# state's, and the experiment sets the initial value by that name (the
# cooling body, T(10) = 20 + 70 e^-5).
m = write("selfnamed.l", "Model cooling version 1\n#DParam 2\n#real k\n#real Ta\n#DIncond 1\n#real T\n"
          "#Dstate_ind 1\n#real T\n#DRate_ind 1\n#real dT\n#DUnnamed 1\n#real\n#Edynamic 3\nsub U0 s0 P1\n"
          "mul U0 U0 P0\nmul R0 U0 -1\n")
exp = write("selfnamed.exp", '[Parameters]\n"k"\t0.5\n"Ta"\t20\n\n[Initial Values]\n"T"\t90\n')
r = run("run", m, "--experiment", exp, "--finish", "10", "--quiet")
rows = csv_rows(r.stdout)
check(r.returncode == 0 and rows and rows[0] == ["time", "T", "dT"] and rows[1][1] == "90" and
      abs(float(rows[-1][1]) - (20 + 70 * math.exp(-5))) < 1e-6,
      f"an initial value named as its state: {r.returncode} {rows[-1] if rows else None} {r.stderr[-300:]!r}")

# Names that need quoting are one field each (a model file cannot declare
# a name with a double quote, which an experiment could not write; the CSV
# writer's own test quotes those).
m = write("quoted.l", model_text(['a,b', 'say"so'], ["mov V0 s0", "mul V1 s0 2"]))
r = run("run", m, "--experiment", values, "--finish", "1")
check(r.returncode == 1 and 'the name "say"so" holds a double quote' in r.stderr,
      f"a name with a double quote: {r.returncode} {r.stderr[-200:]!r}")
m = write("quoted.l", model_text(['a,b', 'say;so'], ["mov V0 s0", "mul V1 s0 2"]))
r = run("run", m, "--experiment", values, "--finish", "1")
rows = csv_rows(r.stdout)
check(r.returncode == 0 and rows and rows[0] == ["time", "a,b", 'say;so', "y", "dy"],
      f"quoted names: {r.returncode} {r.stdout[:80]!r} {r.stderr[-200:]!r}")
check(all(len(row) == len(rows[0]) for row in rows), "quoted names: rows and header differ in width")
if len(rows) > 1:
    last = rows[-1]
    check(abs(float(last[1]) - 0.36787944) < 1e-6 and abs(float(last[2]) - 2 * 0.36787944) < 1e-6,
          f"quoted names: the last row is {last}")

# ---- The data file an experiment asks for is named, with the reason, when
# it cannot be written (here its folder is a file).
write("notafolder", "a file\n")
exp = write("export.exp", '[Parameters]\n"k"\t-1\n\n[Initial Values]\n"y0"\t1\n\n'
            '[Export Data]\nWriteAsText\t1\nWriteHeader\t1\nWriteFilename\t"notafolder/y.n"\nDoWrite\t1\n'
            '1\n"y"\n0\n')
r = run("run", base_model, "--experiment", exp, "--finish", "1", "--csv", fresh("export.csv"))
check(r.returncode == 1 and "notafolder/y.n" in r.stderr and "Not a directory" in r.stderr,
      f"an unwritable data file: {r.returncode} {r.stderr[-300:]!r}")

finish()
