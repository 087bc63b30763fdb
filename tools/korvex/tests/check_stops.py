#!/usr/bin/env python3
"""Every loop that can run long answers a stop, checked as one table (the
inventory of docs/architecture.md, "Loops that answer a stop"): SIGINT or
SIGTERM sent while the loop goes on ends the process within a second with
the signal's exit code, saying what it stopped, and what it leaves is whole
rows: a CSV of whole rows, or the old CSV as it was when the stop came
before the run. The loops of the command-line driver run in korvex; the
series of runs, the linearisation, the load of an older experiment set and
a linear system's frequency responses, which a front end calls, in this
script run again as a front end of the main library (ctypes), which asks
the model to stop when the signal comes, as korvex does, and waits for the
call to return.

The signal goes when the check sees the loop begin (a log line, or a trace
line that names a pass of the set-up), never at a share of a measured
length; a try in which the loop had ended before is made again. The time
to the end is counted less what the process waited for a processor (on
a loaded machine others have them; the scheduler's run-queue delay of its
threads, read from /proc). The bound
is a second on an idle machine; a busy one (CI) stretches it by half of
the phase's measured length for the loads and the set-up (more where this
try reached the loop more slowly than the measuring run), and to two
seconds for the runs. A loop that looked for no stop held the signal for
the rest of its work, a run's call for ten seconds.

usage: check_stops.py KORVEX LIBSIMULATOR WORKDIR
       check_stops.py --series LIBSIMULATOR MODEL EXPERIMENT (one row's front end)
       check_stops.py --call LIBSIMULATOR WHAT MODEL EXPERIMENT (one row's front end)"""
import ctypes
import itertools
import os
import signal
import subprocess
import sys
import threading
import time

if sys.argv[1] == "--series":
    # A front end: loads the model and the experiment, starts the series of
    # runs and asks the model to stop at SIGTERM; exits 143 once the series
    # has ended, 0 when it ended by itself.
    library, model_file, experiment_file = sys.argv[2:5]
    # SIGTERM is taken only by the main thread's wait below: blocked before
    # the library starts a thread, so that none of its threads is broken
    # into, and no handler runs while the main thread holds a lock.
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
    lib = ctypes.CDLL(library)
    lib.CreateModel.argtypes = [ctypes.c_char_p]
    lib.LoadModel.argtypes = [ctypes.c_int, ctypes.c_char_p]
    lib.LoadExperiment.argtypes = [ctypes.c_int, ctypes.c_char_p]
    DONE = ctypes.CFUNCTYPE(None)
    lib.StartMultipleRunSimulation.argtypes = [ctypes.c_int, DONE]
    sim = lib.CreateSimulator()
    lib.CreateIntegrationMethodByName.argtypes = [ctypes.c_int, ctypes.c_char_p]
    lib.SetIntegrationMethod(sim, lib.CreateIntegrationMethodByName(sim, b"RungeKutta8"))
    model = lib.CreateModel(b"series")
    plots = lib.CreatePlotManager()
    lib.SetSimulatorAndPlotManager(model, sim, plots)
    if lib.LoadModel(model, model_file.encode()) != 1 or lib.LoadExperiment(model, experiment_file.encode()) != 1:
        sys.exit("cannot load the model or the experiment")
    ended = threading.Event()
    on_done = DONE(ended.set)
    print("Starting Multiple Run Simulation", file=sys.stderr, flush=True)
    lib.StartMultipleRunSimulation(model, on_done)
    while not ended.is_set():
        if signal.sigtimedwait({signal.SIGTERM}, 0.01):
            # Asked again until the series ends, as the driver does: a
            # request made before the series has begun finds nothing to stop.
            lib.StopSimulation(model)
            while not ended.wait(0.25):
                lib.StopSimulation(model)
            print("series stopped by SIGTERM", file=sys.stderr, flush=True)
            os._exit(143)
    os._exit(0)

if sys.argv[1] == "--call":
    # A front end of one long call on a thread of its own (the linearisation
    # or the sensitivities of the model with the values of EXPERIMENT, the
    # load of EXPERIMENT as an older experiment set, a change of a linear
    # system whose frequency responses are calculated), asking the
    # model to stop at SIGTERM until the call returns. Exits 143 when the
    # call returned its failure after the stop and left the caller's arrays
    # as they were, 1 when it did not, 0 when the call ended by itself.
    library, what, model_file, experiment_file = sys.argv[2:6]
    # SIGTERM waits for the main thread, as in --series.
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
    os.environ["KORVEX_LOG_STDERR"] = "1"
    lib = ctypes.CDLL(library)
    linear = -1
    if what == "frequency responses":
        # A linear-system model showing its Bode plot, whose next change
        # (balancing its state space) calculates the response at 600001
        # frequencies (10^-300 to 10^300 rad/s), each from the state space of
        # a discrete Butterworth filter of the order MODEL. The change returns
        # 1 also when stopped: the new system is kept, the response is the one
        # before.
        linear = lib.CreateLinearSystemModel()
        lib.LinearSystemButterworthFilter.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_double, ctypes.c_int,
                                                      ctypes.c_double]
        lib.LinearSystemSetSampleTime.argtypes = [ctypes.c_int, ctypes.c_double]
        lib.SetLinearSystemFrequencyRange.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_double, ctypes.c_double,
                                                      ctypes.c_int]
        if (lib.LinearSystemButterworthFilter(linear, int(model_file), 10.0, 1, 0.0) != 1 or
                lib.LinearSystemSetSampleTime(linear, 0.001) != 1):
            sys.exit("cannot make the linear system")
        # Over the automatic range (10000 frequencies) while it is bound.
        lib.LinearSystemModelSetBodePlot(linear, lib.CreateBodePlot(linear))
        if lib.SetLinearSystemFrequencyRange(linear, 0, 1e-300, 1e300, 0) != 1:
            sys.exit("cannot set the frequency range")
    lib.CreateModel.argtypes = [ctypes.c_char_p]
    lib.LoadModel.argtypes = [ctypes.c_int, ctypes.c_char_p]
    lib.LoadExperiment.argtypes = [ctypes.c_int, ctypes.c_char_p]
    lib.GetMemorySpace.argtypes = [ctypes.c_int, ctypes.c_char_p]
    lib.GetMemorySpace.restype = ctypes.POINTER(ctypes.c_double)
    sim = lib.CreateSimulator()
    lib.CreateIntegrationMethodByName.argtypes = [ctypes.c_int, ctypes.c_char_p]
    lib.SetIntegrationMethod(sim, lib.CreateIntegrationMethodByName(sim, b"RungeKutta4"))
    model = linear if linear >= 0 else lib.CreateModel(b"call")
    if linear < 0:
        lib.SetSimulatorAndPlotManager(model, sim, lib.CreatePlotManager())
    if linear < 0 and (lib.LoadModel(model, model_file.encode()) != 1 or (
            what != "older set" and lib.LoadExperiment(model, experiment_file.encode()) != 1)):
        sys.exit("cannot load the model or its values")
    # The caller's arrays, which a stopped call leaves as they were.
    KEPT = 7.0
    Doubles = ctypes.c_double * (1 << 16)
    arrays = [Doubles(*([KEPT] * (1 << 16))) for _ in range(5)]
    point, initial, rates = (Doubles() for _ in range(3))
    value_in, value_out = ctypes.c_double(), ctypes.c_double()
    if what == "linearisation":
        call = (lib.DetermineABCD, (model, 0, point, initial, rates, *arrays[:4], lib.GetMemorySpace(model, b"k"),
                                    lib.GetMemorySpace(model, b"y"), ctypes.byref(value_in),
                                    ctypes.byref(value_out), ctypes.c_double(1e-6), ctypes.c_double(1e-6)), 0)
        kept = arrays[:4]
    elif what == "frequency responses":
        call = (lib.LinearSystemModelBalanceABCD, (model,), 1)
        kept = []
    elif what == "sensitivities":
        call = (lib.DetermineS, (model, 0, arrays[4], 0, 0, lib.GetMemorySpace(model, b"y")), 0)
        kept = arrays[4:]
    else:
        call = (lib.LoadExperiment, (model, experiment_file.encode()), -1)
        kept = []
    function, arguments, failed = call
    result = []
    ended = threading.Event()

    def run():
        result.append(function(*arguments))
        ended.set()

    print(f"Calling for the {what}", file=sys.stderr, flush=True)
    threading.Thread(target=run, daemon=True).start()
    while not ended.is_set():
        if signal.sigtimedwait({signal.SIGTERM}, 0.01):
            # Again and again: a call not yet marked would not see the first.
            while True:
                lib.StopSimulation(model)
                if ended.wait(0.05):
                    break
            untouched = all(all(v == KEPT for v in a) for a in kept)
            print(f"the {what} stopped: returns {result[0]}, the caller's arrays "
                  f"{'kept' if untouched else 'written'}", file=sys.stderr, flush=True)
            os._exit(143 if result[0] == failed and untouched else 1)
    print(f"the {what} ended: returns {result[0]}", file=sys.stderr, flush=True)
    os._exit(0)

from driverchecks import WatchedRun, check, ended, finish, folder_files  # noqa: E402

driver, library, workdir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
folder = os.path.join(workdir, "stops")
os.makedirs(folder, exist_ok=True)
write, fresh = folder_files(folder)

# ---- The files of the rows ----

# A stiff spring that RungeKutta8 crosses in steps of about 1e-23: a run to
# 0.1 takes for ever, and a grid of 0.001 is never reached.
spring = write("spring.l", "\n".join([
    "Model spring version 1", "#DParam 2", "#real k", "#real c", "#DIncond 2", "#real x0", "#real v0",
    "#DVariable 1", "#real position", "#Dstate_ind 2", "#real x", "#real v", "#DRate_ind 2", "#real dx",
    "#real dv", "#DUnnamed 2", "#real", "#real", "#Edynamic 4", "mov R0 s1", "mul U0 s0 P0", "mul U1 s1 P1",
    "sub R1 U1 U0", "#Eoutputs 1", "mov V0 s0"]) + "\n")


def run_specs(finish_time, grid, method_block):
    lines = ["[Run Specifications]", "StartTime\t0", f"FinishTime\t{finish_time}"]
    lines += [f"OutputAfterEach\t{1 if grid else 0}", f"OutputAfterEachTime\t{grid or 0.1}", "1"]
    return lines + method_block + ["0", ""]


RK8 = ["RungeKutta8", "\t0\t0.001\t0\t1\t1e-08\t1e-08", "EndRungeKutta8"]
SPRING_VALUES = ['[Parameters]', '"k"\t5.555555555555e56', '"c"\t3', '', '[Initial Values]', '"x0"\t0.5', '"v0"\t0', '']


def spring_experiment(name, grid, extra=()):
    return write(name, "\n".join(SPRING_VALUES + run_specs(0.1, grid, RK8) + list(extra)) + "\n")


spring_rows = spring_experiment("spring_rows.exp", None)
spring_grid = spring_experiment("spring_grid.exp", 0.001)
SERIES = ["[Multiple Run Specifications]", "Steps\t5", "DrawDuringSimulation\t0", "OptimizationVariable\t\"x\"",
          "Tolerance\t1e-06", "NumberOfVariables\t1", "\"c\"\t1\t5\tlinear\tuniform\t3\t1\t10", "NominalValue\t3", ""]
sweep = spring_experiment("spring_sweep.exp", 0.001, SERIES)
optimisation = spring_experiment("spring_optimisation.exp", 0.001,
                                 [SERIES[0], "MultipleRunType\tOptimization"] + SERIES[1:])

# An oscillator of 1000 rad/s whose position crossing zero is an event,
# every 3 ms: each step of 1e-5 over a crossing locates it.
oscillator = write("oscillator.l", "\n".join([
    "Model oscillator version 1", "#DParam 1", "#real w2", "#DIncond 2", "#real x0", "#real v0",
    "#Dstate_ind 2", "#real x", "#real v", "#DRate_ind 2", "#real dx", "#real dv", "#DUnnamed 2", "#real",
    "#real", "#Edynamic 4", "mov R0 s1", "mul U1 s0 P0", "inv R1 U1", "ev1 U0 s0"]) + "\n")


def oscillator_experiment(name, grid):
    lines = ['[Parameters]', '"w2"\t1e6', '', '[Initial Values]', '"x0"\t1', '"v0"\t0', '']
    return write(name, "\n".join(lines + run_specs(1e4, grid, ["RungeKutta4", "\t1e-05"])) + "\n")


oscillator_rows = oscillator_experiment("oscillator_rows.exp", None)
oscillator_grid = oscillator_experiment("oscillator_grid.exp", 1e3)

# A large model: N parameters, all given by its experiment, and N recorded
# variables.
N = 300000
big = write("big.l", "".join(
    [f"Model big version 1\n#DParam {N}\n"] + [f"#real p{i}\n" for i in range(N)] + [f"#DVariable {N}\n"] +
    [f"#real v{i}\n" for i in range(N)]))
big_experiment = write("big.exp", "".join(["[Parameters]\n"] + [f'"p{i}"\t{i}\n' for i in range(N)] + ["\n"]) +
                       "\n".join(run_specs(0.01, None, ["RungeKutta4", "\t0.01"])))

# A model of M states whose every evaluation counts to the parameter
# "work" (a loop of the instruction list), with M more parameters: its
# linearisation and its sensitivities take two evaluations per state or
# parameter, minutes in all.
M = 200
linearised = write("linearised.l", "\n".join(
    ["Model linearised version 1", f"#DParam {M + 4}", "#real k", "#real work", "#real zero", "#real one"] +
    [f"#real p{i}" for i in range(M)] + [f"#DIncond {M}"] + [f"#real x0_{i}" for i in range(M)] +
    ["#DVariable 1", "#real y", f"#Dstate_ind {M}"] + [f"#real x{i}" for i in range(M)] + [f"#DRate_ind {M}"] +
    [f"#real dx{i}" for i in range(M)] + ["#DUnnamed 1", "#real", f"#Edynamic {M + 3}"] +
    [f"mul R{i} s{i} P0" for i in range(M)] + ["mov U0 P2", "add U0 U0 P3", "blt -1 U0 P1", "#Eoutputs 1",
                                               "mov V0 s0"]) + "\n")
linearised_values = write("linearised.exp", "[Parameters]\n\"k\"\t-1\n\"work\"\t3e6\n\"zero\"\t0\n\"one\"\t1\n\n")

# An older experiment set of a model of many parameters: its parameter
# file gives every parameter, the plot and run files are small. Its load
# (about a second on an idle machine) is signalled as soon as it is seen
# begun: on a busy machine the load of a smaller set was over before a
# signal sent later reached it.
SET_N = 400000
set_model = write("bigset.l", "".join([f"Model bigset version 1\n#DParam {SET_N}\n"] +
                                      [f"#real p{i}\n" for i in range(SET_N)] + ["#DVariable 1\n#real v0\n"]))
old_set = write("bigset.p", "".join(["Korvex parameters version 2\n#DParam\n"] +
                                    [f"p{i} {i}\n" for i in range(SET_N)] + ["#DIncond\n"]))
write("bigset.u", "Korvex plot version 2 #Oxaxis\n#Otime 0 5 0\n#Oyaxis 0 v0 -1 1 19 0 0 3 1 volts\n")
write("bigset.r", "Korvex run specifications version 2\n2\nstart time 0\nfinish time 0.01\n#Tstep 0.01\n"
                  "#Tcomint 0 0.1\n")

# A table file that a pipe fills slowly (a hundred thousand rows a
# second, from 0 at each opening): a model that looks its time up in it,
# run in steps of 1e8, reads ahead for hours in its first step.
table = os.path.join(folder, "table.fifo")
if not os.path.exists(table):
    os.mkfifo(table)


def fill_table():
    while True:
        try:
            with open(table, "w") as pipe:
                for first in itertools.count(0, 200):
                    # Under the pipe's atomic size, so that no row is cut.
                    pipe.write("".join(f"{x} {x}\n" for x in range(first, first + 200)))
                    pipe.flush()
                    time.sleep(0.002)
        except BrokenPipeError:
            continue


threading.Thread(target=fill_table, daemon=True).start()
tabled = write("tabled.l", "\n".join([
    "Model tabled version 1", "#DParam 1", "#string file", "#DIncond 1", "#real x0", "#DVariable 1", "#real looked",
    "#Dstate_ind 1", "#real x", "#DRate_ind 1", "#real dx", "#DUnnamed 1", "#real", "#Edynamic 2", "inp V0 P0 1",
    "mov R0 V0"]) + "\n")


def tabled_experiment(name, start):
    lines = ["[Parameters]", f'"file"\t"{table}"', "", "[Run Specifications]", f"StartTime\t{start}",
             "FinishTime\t1e9", "OutputAfterEach\t0", "OutputAfterEachTime\t0.1", "1", "RungeKutta4", "\t1e8", "0", ""]
    return write(name, "\n".join(lines))


tabled_run = tabled_experiment("tabled_run.exp", 0)
# The same table from a start far into it: korvex's check of the run's
# settings evaluates the model there and reads ahead before the run.
tabled_far = tabled_experiment("tabled_far.exp", 5e7)
# The order of the discrete filter whose frequency responses take some
# seconds here (seven at order 30 on an idle machine).
LINEAR_ORDER = 30

OLD_CSV = "time,old\n1,2\n"


def korvex(model, experiment):
    def command(csv):
        return [driver, "run", model, "--experiment", experiment, "--csv", csv]
    return command


def call(what, model, *files):
    def command(csv):
        return [sys.executable, "-B", os.path.abspath(__file__), "--call", library, what, model, *files]
    return command


def series(experiment):
    def command(csv):
        return [sys.executable, "-B", os.path.abspath(__file__), "--series", library, spring, experiment]
    return command


# The run's set-up is a row for each of its passes, the driver's over the
# names (the model's description copied, the recorded names picked, the
# check that each is its own, the data handed to the plot manager), then the
# model's (its values cleared, the recorded names bound through an index of
# the variables, the new runs made and sized): the trace names each pass as
# it begins, and the signal goes the moment it does. A pass that ended
# before the signal went is tried again. The unit tests named in the
# inventory count the looks of each pass as well.
SET_UP_PASSES = ["the model's description copied", "the recorded names picked",
                 "each recorded name checked to be its own", "the recorded data handed to the plot manager",
                 "the variables' values cleared", "the simulator initialised", "the recorded names bound",
                 "the new runs made and sized"]
SET_UP_ROWS = [0, 1, 2, 3, 4, 6, 7]
SET_UP_ROW = "the run's set-up"
SET_UP = ("Experiment loaded successfully", "Starting Simulation")


def set_up_row(i):
    line = [f"set-up pass: {name}" for name in SET_UP_PASSES] + [SET_UP[1]]
    return (f"{SET_UP_ROW}: {SET_UP_PASSES[i]}", korvex(big, big_experiment), line[i], line[i + 1], signal.SIGTERM,
            "stopped", SET_UP)


# The inventory: what goes on, the process, the line that begins the loop
# (the signal goes when it is seen; half a second later for a loop that runs on
# until stopped) and the one that ends it (None: it runs on until stopped),
# the signal, what the process says when stopped, and the phase whose
# measured length stretches the bound on a busy machine (None for the
# loops that run on).
ROWS = [
    ("the model's load", korvex(big, big_experiment), "load pass: the model's entries read",
     "Model loaded successfully", signal.SIGTERM, "the load of the model",
     ("Loading Model File", "Model loaded successfully")),
    ("the experiment's load", korvex(big, big_experiment), "Loading Experiment File", "Experiment loaded successfully",
     signal.SIGTERM, "the load of the experiment", ("Loading Experiment File", "Experiment loaded successfully")),
    *[set_up_row(i) for i in SET_UP_ROWS],
    ("steps, a row each", korvex(spring, spring_rows), "Starting Simulation", None, signal.SIGINT,
     "stopped by SIGINT at time", None),
    ("steps to an output grid", korvex(spring, spring_grid), "Starting Simulation", None, signal.SIGINT,
     "stopped by SIGINT at time", None),
    ("event location, a row each step", korvex(oscillator, oscillator_rows), "Starting Simulation", None,
     signal.SIGTERM, "stopped by SIGTERM at time", None),
    ("event location towards an output grid", korvex(oscillator, oscillator_grid), "Starting Simulation", None,
     signal.SIGTERM, "stopped by SIGTERM at time", None),
    ("a sweep of runs to an output grid", series(sweep), "Starting Multiple Run Simulation", None, signal.SIGTERM,
     "series stopped", None),
    ("an optimisation of runs to an output grid", series(optimisation), "Starting Multiple Run Simulation", None,
     signal.SIGTERM, "series stopped", None),
    ("a table file read ahead during a run", korvex(tabled, tabled_run), "Starting Simulation", None,
     signal.SIGTERM, "stopped by SIGTERM at time", None),
    ("an older experiment set's load", call("older set", set_model, old_set), "Loading Experiment File",
     "Experiment loaded successfully", signal.SIGTERM, "Loading of the experiment stopped",
     ("Loading Experiment File", "Experiment loaded successfully")),
    ("a linearisation", call("linearisation", linearised, linearised_values), "Calling for the linearisation", None,
     signal.SIGTERM, "Linearisation of the model stopped", None),
    ("the sensitivities to the parameters", call("sensitivities", linearised, linearised_values),
     "Calling for the sensitivities", None, signal.SIGTERM, "Linearisation of the model stopped", None),
    ("a table file read ahead to a start far into it", korvex(tabled, tabled_far), "Experiment loaded successfully",
     None, signal.SIGINT, "stopped by SIGINT before the run began", None),
    ("a linear system's frequency responses", call("frequency responses", str(LINEAR_ORDER), "-"),
     "Calling for the frequency responses", None, signal.SIGTERM,
     "Calculation of the frequency responses stopped: each keeps the one before", None),
]

log = os.path.join(folder, "stops.log")
# The trace lines that name the passes go to standard error.
os.environ["KORVEX_TRACE"] = "1"


def started(command, csv):
    with open(csv, "w") as f:
        f.write(OLD_CSV)
    err = open(log, "w")
    p = subprocess.Popen(command(csv), stdout=subprocess.DEVNULL, stderr=err)
    err.close()
    return p


def said():
    return open(log, errors="replace").read()


def seen(text, seconds, p):
    """Waits until the log holds the text; the time it took, or None (also
    when the process ended first)."""
    begin = time.monotonic()
    while time.monotonic() < begin + seconds:
        if text in said():
            return time.monotonic() - begin
        if p.poll() is not None:
            return None
        time.sleep(0.005)
    return None


def whole_rows(csv):
    """Whether the CSV is the old one, or rows of the header's width, each
    ended."""
    text = open(csv).read() if os.path.exists(csv) else ""
    if text == OLD_CSV:
        return True
    lines = text.split("\n")
    width = lines[0].count(",")
    return text.endswith("\n") and len(lines) > 2 and all(line.count(",") == width for line in lines[:-1])


def watched(command, csv, **kw):
    with open(csv, "w") as f:
        f.write(OLD_CSV)
    return WatchedRun(command(csv), log, **kw)


# How long each phase takes here and when its loop begins, from one run of
# each process that the rows with an end use, ended once all is seen: a
# later try that reaches its loop more slowly (a busier machine) stretches
# the phase's length alike.
wanted = {}
for name, command, begins, ends, sig, text, phase in ROWS:
    if phase is not None:
        wanted.setdefault(tuple(command("x")), (name, command, set()))[2].update([begins, *phase])
reference = {}
for key, (name, command, lines) in wanted.items():
    run = watched(command, fresh("measure.csv"), watch=lines)
    for line in lines:
        run.seen(line, 300)
    run.p.kill()
    run.finish(60)
    check(all(line in run.times for line in lines), f"{name}: the loop does not run ({run.said()[-300:]!r})")
    reference[key] = dict(run.times)

TRIES = 6
for name, command, begins, ends, sig, text, phase in ROWS:
    for attempt in range(TRIES):
        csv = fresh("stopped.csv")
        if ends is not None:
            # The signal goes the moment the loop is seen begun.
            run = watched(command, csv, trigger=(begins, sig), over=ends)
            at_begin = run.seen(begins, 300)
        else:
            # A loop that runs on until stopped: half a second in, so that
            # it is well under way.
            run = watched(command, csv, watch=[begins])
            at_begin = run.seen(begins, 300)
            if at_begin is not None:
                time.sleep(0.5)
                run.signal(sig)
        rc = run.finish(60)
        took = run.answered()
        if not run.over_before and at_begin is not None:
            break
    log_text = run.said()
    bound = 2.0
    if phase is not None:
        times = reference.get(tuple(command("x")), {})
        length = times.get(phase[1], 0.0) - times.get(phase[0], 0.0)
        slower = max(1.0, at_begin / times[begins]) if at_begin and times.get(begins) else 1.0
        bound = 1.0 + 0.5 * length * slower
    check(at_begin is not None and not run.over_before,
          f"{name}: the loop was not going on when the signal came ({TRIES} tries): {log_text[-300:]!r}")
    check(rc == 128 + sig and took < bound and text in log_text,
          f"{name}: {sig.name} exits {rc} {took:.2f} s later, less its wait for a processor "
          f"(bound {bound:.2f} s): {log_text[-300:]!r}")
    check(whole_rows(csv), f"{name}: the CSV is no whole rows: {open(csv).read()[-200:]!r}")

# ---- A stop after the run's end, while the CSV is written: the CSV is
# finished whole and the exit code says the stop (it once exited 0 without
# a word). The CSV goes to a FIFO that is read only after the signal, so
# the driver is still writing it when the signal comes.
late_experiment = write("oscillator_late.exp", "\n".join(
    ['[Parameters]', '"w2"\t1e6', '', '[Initial Values]', '"x0"\t1', '"v0"\t0', ''] +
    run_specs(0.2, None, ["RungeKutta4", "\t1e-05"])) + "\n")
late_fifo = fresh("late.fifo")
os.mkfifo(late_fifo)
for sig in (signal.SIGINT, signal.SIGTERM):
    reader = os.open(late_fifo, os.O_RDONLY | os.O_NONBLOCK)
    with open(log, "w") as err:
        p = subprocess.Popen([driver, "run", oscillator, "--experiment", late_experiment, "--csv", late_fifo],
                             stdout=subprocess.DEVNULL, stderr=err)
    finished = seen("Finished Simulation", 120, p)
    p.send_signal(sig)
    os.set_blocking(reader, True)
    chunks = []
    while True:
        chunk = os.read(reader, 1 << 16)
        if not chunk:
            if p.poll() is not None:
                break
            time.sleep(0.01)
            continue
        chunks.append(chunk)
    os.close(reader)
    rc = ended(p, 60)
    rows = b"".join(chunks).decode().split("\n")
    check(finished is not None, f"a stop after the run's end: the run did not finish: {said()[-300:]!r}")
    # (A signal that comes just before the driver has heard of the end is
    # told as a stop at the finish time.)
    check(rc == 128 + sig and f"stopped by {sig.name}" in said(),
          f"a stop after the run's end: {sig.name} exits {rc}: {said()[-300:]!r}")
    whole = (len(rows) > 20000 and rows[-1] == "" and
             all(row.count(",") == rows[0].count(",") for row in rows[:-1]) and
             abs(float(rows[-2].split(",")[0]) - 0.2) < 1e-9)
    check(whole, f"a stop after the run's end: the CSV is not the whole run: {len(rows)} rows, ends {rows[-3:]!r}")

# ---- A stop in the driver's last moments: its outputs are complete and in
# place, and it lets go of a large model's names before it ends. The signal
# goes the moment the CSV is seen under its name (a new file in place of
# the old); a try in which the driver has ended before is made again. The
# stop is answered as one after the run's end (it was once lost: exit 0,
# no word).
for attempt in range(TRIES):
    csv = fresh("ending.csv")
    run = watched(korvex(big, big_experiment), csv, watch=["Finished Simulation"])
    old = os.stat(csv).st_ino
    finished = run.seen("Finished Simulation", 300)
    while run.p.poll() is None and os.stat(csv).st_ino == old:
        time.sleep(0.0005)
    if run.p.poll() is None:
        run.signal(signal.SIGINT)
    rc = run.finish(60)
    if run.sent is not None:
        break
check(finished is not None and run.sent is not None,
      f"a stop in the driver's last moments: the signal never came while it ran: {run.said()[-300:]!r}")
check(rc == 130 and "stopped by SIGINT after the run's end" in run.said(),
      f"a stop in the driver's last moments: SIGINT exits {rc}: {run.said()[-300:]!r}")
text = open(csv).read()
last = text.split("\n")[-2].split(",")[0] if text.count("\n") >= 2 else "nan"
check(text.startswith("time,") and whole_rows(csv) and abs(float(last) - 0.01) < 1e-12,
      f"a stop in the driver's last moments: the CSV is not the whole run: {text[:80]!r} ... {text[-80:]!r}")

for path in (big, big_experiment, set_model, old_set):
    os.remove(path)
finish()
