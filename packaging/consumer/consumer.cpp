// A program built against the installed package: it uses the main library's
// exported functions and the engine's exported class through the installed
// headers, and finds the libraries through their installed run path.
#include <cstdio>

#include "kernel/simulator.h"
#include "korvex/version.h"
#include "simulator/simulatorexports.h"

int main()
{
    const int sim = CreateSimulator();
    if (sim < 0) return 1;
    const int method = CreateRungeKutta4(sim);
    if (method < 0) return 2;
    SetIntegrationMethod(sim, method);
    if (!InitializeSimulatorTime(sim, 0.0, 2.0) || GetFinishTime(sim) != 2.0) return 3;
    const char* name = GetIntegrationMethodName(sim);
    if (!name || !*name) return 4;
    std::printf("Korvex %s, %s\n", KORVEX_VERSION, name);
    ClearAllIntegrationMethods();
    ClearAllSimulators();
    return 0;
}
