#pragma once
// The one place that maps a method kind, by its name in experiment files,
// to its class, and that knows what a step given to a kind means.

#include "kernel/export.h"

class IntegrationMethod;
class Simulator;

class KVX_KERNEL_API MethodFactory {
public:
    // The kinds in a fixed order, the generalized Adams-Moulton method
    // included: files written with it must stay readable.
    static int KindCount();
    // The experiment name of a kind; null outside 0 .. KindCount() - 1.
    static const char* ExperimentName(int kind);
    // The kind of an experiment name or of a class name ("AdamsBashforth2",
    // whose experiment name is "AdamsBashforth"); -1 for neither.
    static int KindOf(const char* name);
    // False for a kind that only reads and writes its settings and refuses
    // to integrate a model (and for an unknown kind).
    static bool CanIntegrate(int kind);
    // True for a kind whose step is its fixed step size, false for one
    // whose step is the initial step size of its own step control.
    static bool HasFixedStep(int kind);
    // A new method of that experiment name for the simulator (which may be
    // null), on the engine's heap; null for an unknown name.
    static IntegrationMethod* Create(const char* experimentName, Simulator* simulator);
    // Gives the method a step: the step size of a fixed-step method, the
    // initial step size (put to use) of a variable-step one. False, and the
    // method unchanged, for a step that is not a finite positive number or a
    // method that has neither.
    static bool SetStep(IntegrationMethod& method, double step);
};
