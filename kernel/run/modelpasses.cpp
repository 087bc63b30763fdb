/*
 * Evaluates the continuous system by executing its lists in order: inputs, the dynamic part, an
 * algebraic loop if there is one, then outputs. CalculateOnce turns an exception into 0 and a
 * failed run, while CalcInit and CalcExit let it go on to their caller.
 */
#include "kernel/run/modelpasses.h"

#include "kernel/instruction.h"
#include "kernel/run/runfailure.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"

int ModelPasses::CalculateOnce(int inputsOnly)
{
    try {
        ContinuousSystem* system = s.continuousSystem;
        if (!inputsOnly) {
            system->CompileInstructions();
            system->initList->Execute();
            system->staticList->Execute();
        }
        system->inputList->Execute();
        // The qualified name calls the base class's version even where ContinuousSystem overrides
        // it.
        system->DynamicSystem::CalcDynamic();
        if (system->nAlgLoop > 0) system->SolveAlgebraicLoop();
        system->outputList->Execute();
        if (!inputsOnly) system->exitList->Execute();
        return 1;
    } catch (...) {
        kernel::ReportRunFailure(s);
        return 0;
    }
}

void ModelPasses::CalcInit()
{
    s.continuousSystem->initList->PrepareRun();
    s.continuousSystem->initList->Execute();
}

void ModelPasses::CalcExit()
{
    s.continuousSystem->exitList->PrepareRun();
    s.continuousSystem->exitList->Execute();
}
