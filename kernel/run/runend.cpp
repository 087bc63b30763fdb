/*
 * Ends a run by one of two ways, with the exit list and the steady-state check or without them.
 * Both skip TerminateSimulation where the end is explicit, unless the run is part of a multiple
 * run.
 */
#include "kernel/run/runend.h"

#include "kernel/run/runfailure.h"
#include "kernel/run/runservices.h"
#include "kernel/simulator.h"
#include "kernel/steadystate/steadystateanalysis.h"

void RunEnd::ReleaseRunResources()
{
    try {
        RunServices(s).ReleaseTableFiles();
        if (!s.explicitEndSimulation || s.inMultipleRun) s.TerminateSimulation();
    } catch (...) {
        kernel::ReportRunFailure(s);
    }
}

void RunEnd::EndSimulation()
{
    // Released before the exit list, so that an exception there cannot keep the table files held.
    RunServices(s).ReleaseTableFiles();
    try {
        s.CalcExit();
        if (s.steadyStateAnalysis && SteadyStateAnalysis(s).Missed())
            Simulator::ShowErrorMessage(
                "Steady state has not been reached yet\nChoose \"Continue simulation\" to simulate further.");
        if (!s.explicitEndSimulation || s.inMultipleRun) s.TerminateSimulation();
    } catch (...) {
        kernel::ReportRunFailure(s);
    }
}
