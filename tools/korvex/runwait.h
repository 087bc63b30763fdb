#pragma once
// Waiting for a run: SIGINT, SIGTERM and SIGHUP (a closed terminal) stop it
// as a stop request does, and a terminal on standard error shows its
// progress meanwhile.

#include <string>

// Catches SIGINT, SIGTERM and SIGHUP with a handler that only notes the
// signal and wakes WaitForRun (no thread of its own); call first in main.
// A signal ignored when the program started is left ignored. A second
// SIGINT or SIGTERM ends the program at once, removing the temporary file
// of every output not yet in place (platform::RemoveAtomicTemporariesNow):
// the old files stay as they were. A further SIGHUP is the same stop.
void CatchStopSignals();

// The signal caught so far, or 0.
int CaughtStopSignal();

// "SIGINT", "SIGTERM" or "SIGHUP".
const char* StopSignalName(int signal);

// The driver's work is done with exit code `code` and its outputs are
// complete (flushed). When `code` is 0, from now on a first stop signal
// ends the program at once, saying "korvex: stopped by <signal> <words>",
// with the signal's exit code, as nothing is left to finish. Returns the
// exit code: `code`, or the signal's code with that line said when `code`
// is 0 and a stop came after the driver's last look (a large model's
// names take a while to let go of: a stop then is not lost).
int EndWithStopSignals(int code, const char* words);

// LoadModel or LoadExperiment on a thread of its own while this one waits,
// so that a stop signal ends the load (StopSimulation) as it ends a run;
// its result, or 0 once a signal came (the load, asked to stop, is left to
// end by itself while the driver ends).
int LoadModelStoppable(int model, const char* file);
int LoadExperimentStoppable(int model, const char* file);
// InitializeSimulatorTime the same way: the check of the run's settings
// evaluates the model at its start, which may read a table file far ahead.
// Where no thread can be made, or the call throws on its own, it is made on
// the calling thread (and a signal is seen after it).
int InitializeSimulatorTimeStoppable(int model, int sim, double start, double finish);

// The run's completion callback for StartSimulation.
void OnRunDone();

// Waits until the run has reported its end; asks the model to stop when a
// signal came. With progress, shows the model's progress estimate on one
// line of standard error while the run takes longer than half a second,
// and clears it at the end.
void WaitForRun(int model, int sim, bool progress);
