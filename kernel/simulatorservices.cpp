// The Simulator's calls into the user libraries and the table files.
// Events, delays, time delays and noise live in events/; the constrained
// step and the steady-state analysis in constraints/ and steadystate/; the
// MATLAB exchange in matlab/.

#include "kernel/instructions/dllinstructions.h"
#include "kernel/simulator.h"
#include "kernel/systems/discretesystem.h"
#include "kernel/tables/tablefile.h"
#include "kernel/userdll/userdlllist.h"

// Every family of the instruction table is part of the engine.
const char* Simulator::UnsupportedModelFeature() { return nullptr; }

void Simulator::BindUserDlls() { BindUserDllInstructions(this); }

int Simulator::InitializeUserDllRun() { return userDlls ? userDlls->InitializeRunAll() : 1; }

void Simulator::InitialUserDllCalls() { UserDllInitialCalls(this); }

// The end of a single run. Outside a multiple run the libraries are unloaded
// too, and the next run binds the instructions again and reserves their
// state segments afresh.
void Simulator::TerminateUserDllRun()
{
    if (!userDlls) return;
    userDlls->TerminateRunAll();
    if (inMultipleRun != 1) UnloadUserDlls();
}

void Simulator::UnloadUserDlls()
{
    if (!userDlls) return;
    userDlls->TerminateAll();
    preInitialized = 0;
}

void Simulator::ReleaseTableFiles() { FreeTableFiles(); }
