/*
 * Holds the handle tables, one listener slot for each kind of clearing, and the shared result
 * buffer. Code that clears a simulator or plot manager calls the matching Notify function, which
 * passes the handle to the installed listener, if there is one.
 */
#include "simulator/model/tables.h"

#include <atomic>
#include <cstring>

HandleTable<Model> ModelTable;
HandleTable<Simulator> SimulatorTable;
HandleTable<IntMethodContainer> IntegrationMethodTable;

namespace {

std::atomic<ClearedListener> simulatorCleared{nullptr};
std::atomic<ClearedListener> plotManagerCleared{nullptr};
char resultBuffer[kResultBufferSize];

}  // namespace

Model* ModelFromIndex(int model) { return ModelTable.Get(model); }
Simulator* SimulatorFromIndex(int simulator) { return SimulatorTable.Get(simulator); }
IntMethodContainer* MethodContainerFromIndex(int method) { return IntegrationMethodTable.Get(method); }

SimulatorClearedListener SetSimulatorClearedListener(SimulatorClearedListener listener)
{
    // Returns the listener that was installed before, so a caller can put it back; null
    // uninstalls.
    return simulatorCleared.exchange(listener);
}

void NotifySimulatorCleared(int simulator)
{
    // Loaded once into a local, so the pointer tested is the one called even if another thread
    // swaps the listener in between.
    if (ClearedListener listener = simulatorCleared.load()) listener(simulator);
}

ClearedListener SetPlotManagerClearedListener(ClearedListener listener) { return plotManagerCleared.exchange(listener); }

void NotifyPlotManagerCleared(int plotManager)
{
    if (ClearedListener listener = plotManagerCleared.load()) listener(plotManager);
}

char* ResultBuffer() { return resultBuffer; }

const char* CopyToResultBuffer(const char* text)
{
    if (!text) return nullptr;
    std::size_t n = std::strlen(text);
    if (n > kResultBufferSize - 1) n = kResultBufferSize - 1;
    // memmove, because the text may already lie in this buffer, whose address ResultBuffer hands
    // out.
    std::memmove(resultBuffer, text, n);
    resultBuffer[n] = '\0';
    return resultBuffer;
}

std::size_t CopyToCallerBuffer(char* buffer, int size, const char* text)
{
    if (!buffer || size <= 0) return 0;
    const std::size_t room = static_cast<std::size_t>(size);
    std::size_t n = text ? std::strlen(text) : 0;
    if (n > room - 1) n = room - 1;
    if (n) std::memcpy(buffer, text, n);
    // Covers the terminator and the rest. With size 8, "abc" copies 3 characters and zeroes bytes
    // 3 to 7, while a text of ten characters is cut to 7 and byte 7 is zeroed. Null text zeroes
    // the whole buffer.
    std::memset(buffer + n, 0, room - n);
    return n;
}
