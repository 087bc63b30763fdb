#pragma once
// The one place that maps a method kind, by its name in experiment files,
// to its class.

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
    // A new method of that experiment name for the simulator (which may be
    // null), on the engine's heap; null for an unknown name.
    static IntegrationMethod* Create(const char* experimentName, Simulator* simulator);
};
