"""What the driver's check scripts share: running the driver, collecting the
checks that failed, waiting for a process, reading its CSV output, the code blocks of a page of
docs/ and ending with the verdict."""
import csv
import os
import shlex
import subprocess
import sys

# Every program this script starts has a home, configuration folder and
# profile of the script's own, never the user's (scripts/testhome.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
import testhome  # noqa: E402

testhome.use_own_home()

failures = []


def runner(driver):
    """A function that runs the driver with the given arguments."""
    def run(*args, stdout=subprocess.PIPE):
        return subprocess.run([driver, *args], stdout=stdout, stderr=subprocess.PIPE, text=True, timeout=120)
    return run


def ended(p, seconds):
    """The exit code of process p within the seconds given, or once killed."""
    try:
        return p.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        p.kill()
        return p.wait()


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
