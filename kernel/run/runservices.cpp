/*
 * Passes the run's calls on to the user DLL and table file code; with no userDlls list a run still
 * starts, and ending it does nothing.
 */
#include "kernel/run/runservices.h"

#include "kernel/instructions/dllinstructions.h"
#include "kernel/simulator.h"
#include "kernel/tables/tablefile.h"
#include "kernel/userdll/userdlllist.h"

void RunServices::BindUserDlls() { BindUserDllInstructions(&s); }

int RunServices::InitializeUserDllRun() { return s.userDlls ? s.userDlls->InitializeRunAll() : 1; }

void RunServices::InitialUserDllCalls() { UserDllInitialCalls(&s); }

void RunServices::TerminateUserDllRun()
{
    if (!s.userDlls) return;
    s.userDlls->TerminateRunAll();
    // Comes last, so the libraries hear of the run's end before TerminateAll.
    if (s.inMultipleRun != 1) UnloadUserDlls();
}

void RunServices::UnloadUserDlls()
{
    if (!s.userDlls) return;
    s.userDlls->TerminateAll();
    s.preInitialized = 0;
}

void RunServices::ReleaseTableFiles() { FreeTableFiles(); }
