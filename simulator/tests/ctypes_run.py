#!/usr/bin/env python3
"""Loads the main library with ctypes, as a script does, and runs the damped
mass-spring model x'' + 0.4 x' + 4 x = 4 (x(0) = x'(0) = 0) through the
exported interface; compares the end state with the closed-form response.

usage: ctypes_run.py LIBSIMULATOR MODEL_FILE"""
import ctypes
import math
import sys
import threading

library, model_file = sys.argv[1:3]
lib = ctypes.CDLL(library)
lib.InitializeSimulatorTime.argtypes = [ctypes.c_int, ctypes.c_double, ctypes.c_double]
lib.CreateModel.argtypes = [ctypes.c_char_p]
lib.LoadModel.argtypes = [ctypes.c_int, ctypes.c_char_p]
lib.GetMemorySpace.argtypes = [ctypes.c_int, ctypes.c_char_p]
lib.GetMemorySpace.restype = ctypes.POINTER(ctypes.c_double)
lib.GetSimulationTime.restype = ctypes.POINTER(ctypes.c_double)
DONE = ctypes.CFUNCTYPE(None)
lib.StartSimulation.argtypes = [ctypes.c_int, DONE]

finish = 10.0
sim = lib.CreateSimulator()
method = lib.CreateRungeKutta4(sim)  # fixed step 0.01
if sim < 0 or method < 0:
    sys.exit("cannot create the simulator or the method")
lib.SetIntegrationMethod(sim, method)
model = lib.CreateModel(b"ctypes")
plots = lib.CreatePlotManager()
lib.SetSimulatorAndPlotManager(model, sim, plots)
if not lib.LoadModel(model, model_file.encode()):
    sys.exit(f"LoadModel failed for {model_file}")
lib.InitializeSimulatorTime(sim, 0.0, finish)

ended = threading.Event()
on_done = DONE(ended.set)  # kept alive until the run has ended
lib.StartSimulation(model, on_done)
if not ended.wait(60):
    sys.exit("the run did not end within 60 s")

t = lib.GetSimulationTime(sim)[0]
x = lib.GetMemorySpace(model, b"position")[0]
zeta_w = 0.2
wd = math.sqrt(4.0 - zeta_w ** 2)
exact = 1.0 - math.exp(-zeta_w * t) * (math.cos(wd * t) + zeta_w / wd * math.sin(wd * t))
print(f"t = {t!r}, position = {x!r}, closed form {exact!r}, steps {lib.GetNumberOfStepsTaken(sim)}")
if abs(t - finish) > 1e-9:
    sys.exit(f"the run ended at {t!r}, not at {finish}")
# Runge-Kutta 4 with h = 0.01: global error of order 1e-9.
if abs(x - exact) > 1e-6:
    sys.exit(f"position {x!r} differs from the closed form {exact!r}")
lib.ClearModel(model)
lib.ClearAllIntegrationMethods()
lib.ClearAllSimulators()
