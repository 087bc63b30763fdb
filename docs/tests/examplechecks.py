"""What the checks of the examples in docs/ share: the failed checks, the
example's files copied into a work folder (the run writes its data file
beside the experiment), running a tool, building an example with CMake
against the installed package, the closed form of the cooling example and
the verdict."""
import math
import os
import shutil
import subprocess
import sys

# Every program this script starts has a home, configuration folder and
# profile of the script's own, never the user's (scripts/testhome.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import testhome  # noqa: E402

testhome.use_own_home()

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=600, **kw)


def cmake_build(cmake, source, build, prefix, options):
    """Configures and builds the example in source against the package
    installed under prefix; True when both steps passed."""
    steps = [[cmake, "-S", source, "-B", build, f"-DCMAKE_PREFIX_PATH={prefix}", *options,
              "-DCMAKE_BUILD_TYPE=Release"], [cmake, "--build", build]]
    for step in steps:
        r = run(step)
        if not check(r.returncode == 0, f"{' '.join(step)}: {r.stdout[-600:]}{r.stderr[-600:]}"):
            return False
    return True


def work_folder(workdir, name, examples):
    """A fresh folder holding the cooling example's model and experiment."""
    folder = os.path.join(workdir, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for f in ("cooling.l", "cooling.exp"):
        shutil.copy(os.path.join(examples, f), folder)
    return folder


def check_cooling(rows, what):
    """rows: (time, T) pairs of the cooling example, T' = -0.5 (T - 20),
    T(0) = 90, 0 to 10 s with Runge-Kutta 4 at 0.05."""
    if not check(len(rows) == 201, f"{what}: {len(rows)} rows, expected 201"):
        return
    check(abs(rows[-1][0] - 10.0) < 1e-9, f"{what}: the last row is at {rows[-1][0]}")
    worst = max(abs(T - (20.0 + 70.0 * math.exp(-0.5 * t))) for t, T in rows)
    # Runge-Kutta 4 at h = 0.05 errs by about 1e-6 at most here.
    check(worst < 1e-5, f"{what}: T deviates from the closed form by {worst}")


def finish(passed_text):
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print(passed_text)
    sys.exit(0)
