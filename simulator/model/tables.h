#pragma once
// The library-wide handle tables of the exported interface and the helpers
// every export uses: guarded look-ups, the shared result buffer and the
// bounded copy into caller buffers.

#include <cstddef>

#include "simulator/model/handletable.h"

class Model;
class Simulator;
class IntMethodContainer;

extern HandleTable<Model> ModelTable;
extern HandleTable<Simulator> SimulatorTable;
extern HandleTable<IntMethodContainer> IntegrationMethodTable;

// Guarded look-ups: null for a negative handle, one beyond the count or an
// emptied slot.
Model* ModelFromIndex(int model);
Simulator* SimulatorFromIndex(int simulator);
IntMethodContainer* MethodContainerFromIndex(int method);

// Models bound to a simulator or plot manager must let go of it when it is
// cleared, before it is deleted. The model code installs the functions that
// unbind them; each receives the handle of the cleared object.
using ClearedListener = void (*)(int handle);
using SimulatorClearedListener = ClearedListener;
SimulatorClearedListener SetSimulatorClearedListener(SimulatorClearedListener listener);
void NotifySimulatorCleared(int simulator);
ClearedListener SetPlotManagerClearedListener(ClearedListener listener);
void NotifyPlotManagerCleared(int plotManager);

// The shared result buffer of 8192 bytes: the text is cut to 8191
// characters and terminated; the address never changes. Null text gives
// null (failure or cancel).
constexpr std::size_t kResultBufferSize = 8192;
const char* CopyToResultBuffer(const char* text);
char* ResultBuffer();

// Copies a text into a caller's buffer of size bytes: at most size - 1
// characters, the rest of the buffer zero-filled, always terminated (a
// buffer of size 0 or a null buffer is left alone). The number of
// characters copied.
std::size_t CopyToCallerBuffer(char* buffer, int size, const char* text);
