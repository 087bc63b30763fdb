#pragma once
// The Simulator's run settings and discrete-system blocks in the experiment
// text (written, and read one line at a time), and their description lines.

#include <istream>
#include <ostream>

#include "mycarray.h"
#include "mycstring.h"

class Simulator;

class RunSettingsText {
public:
    explicit RunSettingsText(Simulator& simulator) : s(simulator) {}

    int Write(std::ostream& out, double version);
    // 1 when the line is one of the Simulator's (it may read the rest of a
    // discrete-system block from the stream), 0 otherwise.
    int Interpret(std::istream& in, const char* line);
    void Describe(MyCArray<MyCString*>& strings);

private:
    Simulator& s;
};
