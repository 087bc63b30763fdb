#pragma once
// The Simulator's MATLAB connection is made of its members
// CreateMatlabConnection, ReleaseMatlabConnection, SendValueToMatlab,
// GetValueFromMatlab and MatlabExecute (defined in matlabconnection.cpp);
// this is the part for its destructor.

class Simulator;

// Stops the engine link and unloads it, and deletes the bridge.
void DeleteMatlabConnection(Simulator* simulator);
