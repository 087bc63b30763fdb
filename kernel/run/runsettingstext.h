#pragma once
// The Simulator's run settings and discrete-system blocks in the experiment
// text (written, and read one line at a time), and their description lines.

#include <istream>
#include <ostream>
#include <string>

#include "mycarray.h"
#include "mycstring.h"

class Simulator;

class RunSettingsText {
public:
    explicit RunSettingsText(Simulator& simulator) : s(simulator) {}

    int Write(std::ostream& out, double version);
    // 1 when the line is one of the Simulator's (it may read the rest of a
    // discrete-system block from the stream), 0 otherwise.
    // Given `refused`, a value refused is said there (the first one, its
    // text the one the log would get) with the number of lines after this
    // one (0 for this one) that it stands on, instead of in the log. A
    // versioned discrete-system block holds each of its keys once and ends
    // with DiscreteSystemEnd; any other line in it is refused.
    int Interpret(std::istream& in, const char* line, std::string* refused = nullptr, long* refusedOffset = nullptr);
    void Describe(MyCArray<MyCString*>& strings);

private:
    Simulator& s;
};
