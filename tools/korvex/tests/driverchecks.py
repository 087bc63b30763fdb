"""What the driver's check scripts share: running the driver, collecting the
checks that failed, reading its CSV output and ending with the verdict."""
import csv
import subprocess
import sys

failures = []


def runner(driver):
    """A function that runs the driver with the given arguments."""
    def run(*args, stdout=subprocess.PIPE):
        return subprocess.run([driver, *args], stdout=stdout, stderr=subprocess.PIPE, text=True, timeout=120)
    return run


def check(condition, what):
    if not condition:
        failures.append(what)


def rows_of(path):
    with open(path) as f:
        return list(csv.DictReader(f))


def finish(passed_text=None):
    """Exits 1 after listing the failed checks, else 0."""
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        sys.exit(1)
    if passed_text:
        print(passed_text)
    sys.exit(0)
