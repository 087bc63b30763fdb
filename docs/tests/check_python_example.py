#!/usr/bin/env python3
"""docs/examples/runmodel.py run as docs/libraries.md says on the cooling
example against the installation: the series it reads from the run's data
file must follow the closed form. A model file that does not load must end
the script with the library's reason on standard error (KORVEX_LOG_STDERR).
Its run_and_wait must return, not wait for ever, for a model handle that
was freed or never made.

usage: check_python_example.py PREFIX EXAMPLES_DIR WORKDIR"""
import os
import subprocess
import sys

from examplechecks import check, check_cooling, finish, work_folder

prefix, examples, workdir = sys.argv[1:4]
folder = work_folder(workdir, "python_example", examples)
script = os.path.join(examples, "runmodel.py")
libdir = os.path.join(prefix, "lib", "korvex")
env = {k: v for k, v in os.environ.items() if k != "KORVEX_LOG_STDERR"}


def run(model):
    return subprocess.run([sys.executable, script, libdir, model, "cooling.exp"], cwd=folder, env=env,
                          capture_output=True, text=True, timeout=120)


r = run("cooling.l")
if check(r.returncode == 0, f"runmodel.py exits {r.returncode}: {r.stderr[-400:]}"):
    lines = r.stdout.splitlines()
    check(lines[:1] == ["time\tT"], f"the header line is {lines[:1]}")
    rows = [tuple(float(v) for v in line.split("\t")) for line in lines[1:]]
    check_cooling(rows, "runmodel.py")

# The sequence the script uses (InitializeSimulatorTime, then
# StartSimulation) runs each start list once: counters in #EInitial,
# #Einputs and #Ediscrete show 1 at t = 0, with the sample after the start
# undelayed and delayed, and the "warn" of the outputs is said once.
COUNTERS = ("Model counters version 1|#DVariable 3|#real statics|#real inputs|#real sampled|#Dstate_ind 1|#real x|"
            "#DRate_ind 1|#real dx|#DUnnamed 3|#real|#real|#real|#EInitial 1|add U0 U0 1|#Einputs 1|add U1 U1 1|"
            "#Edynamic 1|mov R0 1|#Eoutputs 4|mov V0 U0|mov V1 U1|mov V2 U2|warn|#Ediscrete 1|"
            "add U2 U2 1")
with open(os.path.join(folder, "counters.l"), "w") as f:
    f.write(COUNTERS.replace("|", "\n") + "\n")
for delay, samples in ((0.0, 3), (0.25, 2)):
    with open(os.path.join(folder, "counters.exp"), "w") as f:
        f.write("[Run Specifications]\nStartTime\t0\nFinishTime\t1.2\n"
                f"DiscreteSystem\t0.5\t\"Discrete System\"\t3.3\nInitialSampleTimeDelay\t{delay!r}\n"
                "FixedSampleTimeDelay\t0\nVariableTimeDelayMin\t0\nVariableTimeDelayMax\t0\nVariableTimeDelayMean\t0\n"
                "VariableTimeDelayDeviation\t0\nUseVariableTimeDelay\t0\nUniformTimeDelay\t0\nUseGlobalTime\t1\n"
                "HoldTimeDelay\t0\nActionOnSampleMissed\t0\nDiscreteSystemEnd\n"
                "1\nRungeKutta4\n\t0.1\n0\n\n[Export Data]\nWriteAsText\t1\nWriteHeader\t1\n"
                "WriteFilename\t\"counters.n\"\nDoWrite\t1\n4\n\"time\"\n\"statics\"\n\"inputs\"\n\"sampled\"\n0\n")
    r = subprocess.run([sys.executable, script, libdir, "counters.l", "counters.exp"], cwd=folder, env=env,
                       capture_output=True, text=True, timeout=120)
    if check(r.returncode == 0, f"the counters (delay {delay}): exit {r.returncode}: {r.stderr[-400:]}"):
        rows = [[float(v) for v in line.split("\t")] for line in r.stdout.splitlines()[1:]]
        check(rows[0] == [0.0, 1.0, 1.0, 1.0],
              f"delay {delay}: time, #EInitial, #Einputs and #Ediscrete counters at the start are {rows[0]}, not 0 1 1 1")
        check(rows[-1][3] == samples, f"delay {delay}: {rows[-1][3]} samples, not {samples}")
        warned = r.stderr.count("Warning:")
        check(warned == 1, f"delay {delay}: the warning is said {warned} times: {r.stderr[-400:]}")

# An operand beyond the section's count: the load fails and says why.
with open(os.path.join(folder, "cooling.l")) as f:
    text = f.read()
with open(os.path.join(folder, "broken.l"), "w") as f:
    f.write(text.replace("sub V0 s0 P1", "sub V0 s0 P7"))
r = run("broken.l")
check(r.returncode != 0 and "cannot load broken.l" in r.stderr, f"a broken model: exit {r.returncode}, {r.stderr[-400:]}")
check("Error in instruction operand" in r.stderr, f"the library's reason is not on standard error: {r.stderr[-400:]}")

# A run command on a bad handle never calls back: run_and_wait says so at
# once instead of waiting for ever.
probe = """
import sys
sys.path.insert(0, sys.argv[1])
import runmodel
lib = runmodel.load_library(sys.argv[2])
freed = lib.CreateModel(b"freed")
lib.ClearModel(freed)
print([runmodel.run_and_wait(lib, m, lib.StartSimulation) for m in (freed, 12345, -1)])
"""
try:
    r = subprocess.run([sys.executable, "-B", "-c", probe, examples, libdir], cwd=folder, env=env, capture_output=True,
                       text=True, timeout=60)
    check(r.returncode == 0 and r.stdout.strip() == "[False, False, False]",
          f"run_and_wait on bad handles: exit {r.returncode}, {r.stdout[-200:]} {r.stderr[-400:]}")
except subprocess.TimeoutExpired:
    check(False, "run_and_wait waits for ever on a bad model handle")

finish("docs/examples/runmodel.py runs the cooling example, reports a broken model and refuses bad handles")
