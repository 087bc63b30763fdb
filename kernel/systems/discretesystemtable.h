#pragma once
// The Simulator's table of discrete systems: slots that deletions leave
// empty and creations reuse, and the cache through which a model handed
// over again finds its old systems (with their settings) by name.

#include "mycstring.h"

class Simulator;
class DiscreteSystem;

class DiscreteSystemTable {
public:
    explicit DiscreteSystemTable(Simulator& simulator) : s(simulator) {}

    // The system in that slot; null, after the error text when one is
    // given, for a negative index, one beyond the slots or an empty slot.
    DiscreteSystem* Valid(int index, const char* error);
    int Create(MyCString& name, int triggered);
    void Delete(int index);
    int IndexFromName(MyCString& name);
    void TransferToCache();
    void ClearCache();

private:
    Simulator& s;
};
