#!/usr/bin/env python3
"""runmodel.py: loads a model file and its experiment through the C exports
of the installed main library (ctypes), runs it and prints the time series
that the run wrote to its data file.

usage: runmodel.py LIBDIR MODEL.l EXPERIMENT.exp

LIBDIR is the installation's lib/korvex folder. The recorded runs of the
plot manager are C++ objects, out of reach of ctypes; the experiment's
[Export Data] section has the run write the chosen variables to a data file
instead (DoWrite 1, WriteAsText 1, WriteHeader 1, the file name relative to
the experiment). Prints "time<TAB>value..." per row; exit code 0 for a run
that ended at its finish time.

The library reports load errors in its message log; with the environment
variable KORVEX_LOG_STDERR set (this script sets it) each line of the log
also goes to standard error, so a model file that does not load says why.

A run command never calls back when the model does not take it (a handle
that names no model, a model that is running): run_and_wait checks both
before it waits, so the script cannot hang on them.
"""
import ctypes
import os
import sys
import threading

DONE = ctypes.CFUNCTYPE(None)
RUN_END_FINISHED = 1  # simulator/model/runend.h


def load_library(libdir):
    """libsimulator.so with the prototypes of the exports used
    (simulator/simulatorexports.h, simulator/model/modelexports.h,
    simulator/experiment/experimentexports.h)."""
    os.environ.setdefault("KORVEX_LOG_STDERR", "1")
    lib = ctypes.CDLL(os.path.join(libdir, "libsimulator.so"))
    lib.CreateIntegrationMethodByName.argtypes = [ctypes.c_int, ctypes.c_char_p]
    lib.CreateModel.argtypes = [ctypes.c_char_p]
    lib.LoadModel.argtypes = [ctypes.c_int, ctypes.c_char_p]
    lib.LoadExperiment.argtypes = [ctypes.c_int, ctypes.c_char_p]
    lib.GetStartTime.restype = ctypes.c_double
    lib.GetFinishTime.restype = ctypes.c_double
    lib.InitializeSimulatorTime.argtypes = [ctypes.c_int, ctypes.c_double, ctypes.c_double]
    lib.StartSimulation.argtypes = [ctypes.c_int, DONE]
    return lib


def run_and_wait(lib, model, command):
    """Gives the model a run command (lib.StartSimulation, or another of the
    commands that take a callback) and waits until the model's thread calls
    back that the run has ended. A command that the model does not take
    returns without ever calling back: one on a handle that names no model
    (never made, or freed by ClearModel), or on a model that is running. So
    the handle (GetModelErrorCount is -1 for a bad one) and the model's idle
    state (StopSimulation is 0 when there is nothing to stop) are checked
    first, and the handle again while waiting. True when the run has ended,
    False at once when the model cannot take the command."""
    if lib.GetModelErrorCount(model) < 0 or lib.StopSimulation(model) != 0:
        return False
    ended = threading.Event()
    on_done = DONE(ended.set)  # kept alive until the run has ended
    if command(model, on_done) != 1:  # 0: no such model, or one not loaded whole
        return False
    while not ended.wait(1.0):
        if lib.GetModelErrorCount(model) < 0:
            return False
    return True


def data_file_rows(path):
    """A text data file with header: "t", the column count, one quoted name
    a line, then rows of tab-separated numbers."""
    with open(path) as f:
        lines = [line.rstrip("\r\n") for line in f]
    count = int(lines[1])
    names = [line.strip('"') for line in lines[2:2 + count]]
    rows = [[float(v) for v in line.split("\t")] for line in lines[2 + count:] if line]
    return names, rows


def data_file_name(experiment):
    """The WriteFilename of the experiment's [Export Data] section, as a path."""
    with open(experiment) as f:
        for line in f:
            if line.split() and line.split()[0] == "WriteFilename":
                name = line.split('"')[1]
                return os.path.join(os.path.dirname(os.path.abspath(experiment)), name)
    sys.exit(f"runmodel.py: {experiment} names no data file (WriteFilename in [Export Data])")


def main(libdir, model_file, experiment_file):
    lib = load_library(libdir)
    # A simulator with one method of every kind: the experiment chooses.
    sim = lib.CreateSimulator()
    for method in ("Euler", "AdamsBashforth", "RungeKutta2", "RungeKutta4", "RungeKutta8", "RungeKuttaFehlberg",
                   "BackwardEuler", "VodeAdams", "BDFMethod", "MeBDFiMethod"):
        lib.CreateIntegrationMethodByName(sim, method.encode())
    model = lib.CreateModel(b"runmodel")
    plots = lib.CreatePlotManager()
    lib.SetSimulatorAndPlotManager(model, sim, plots)

    if not lib.LoadModel(model, model_file.encode()):
        sys.exit(f"runmodel.py: cannot load {model_file}")
    if lib.LoadExperiment(model, experiment_file.encode()) != 1 or lib.GetUnmatchedExperimentNames(model) != 0:
        sys.exit(f"runmodel.py: cannot apply {experiment_file}")
    lib.InitializeSimulatorTime(sim, lib.GetStartTime(sim), lib.GetFinishTime(sim))

    # The run ends on the model's thread, which calls back.
    if not run_and_wait(lib, model, lib.StartSimulation):
        sys.exit("runmodel.py: the model did not take the run command")
    finished = lib.GetModelRunEnd(model) == RUN_END_FINISHED
    lib.ClearModel(model)  # closes the data file
    lib.ClearPlotManager(plots)
    lib.ClearAllIntegrationMethods()
    lib.ClearAllSimulators()

    names, rows = data_file_rows(data_file_name(experiment_file))
    print("\t".join(names))
    for row in rows:
        print("\t".join(repr(v) for v in row))
    return 0 if finished else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
