#pragma once
// The Simulator's MATLAB services, built on its bridge (created on first use,
// deleted with the Simulator).

class Simulator;

// Creates the bridge when there is none and connects it; a bridge that
// fails to connect is deleted, so the next request starts afresh. 1 when
// the Simulator has a bridge afterwards.
int CreateMatlabConnection(Simulator* simulator);
// One reference less; the last one disconnects.
void ReleaseMatlabConnection(Simulator* simulator);
// These connect first when there is no connected bridge.
int SendValueToMatlab(Simulator* simulator, const char* name, double* data, int rows, int cols);
int GetValueFromMatlab(Simulator* simulator, const char* name, double* data, int rows, int cols, int element);
int MatlabExecute(Simulator* simulator, const char* command);
// Stops the engine link and unloads it; for the Simulator's destructor.
void DeleteMatlabConnection(Simulator* simulator);
