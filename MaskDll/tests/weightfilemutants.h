#pragma once
// What the network weight-file mutant tests (weightfilemutants_test.cpp of
// the B-spline and perceptron plug-ins) share.

#include <sstream>
#include <string>
#include <vector>

#include "platform/numberfield.h"

namespace masktests {

// The words of a text when each is a finite decimal number; empty otherwise.
inline std::vector<double> NumberWords(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> values;
    for (std::string word; in >> word;) {
        double v = 0.0;
        if (platform::ReadDoubleField(word, v) != platform::FieldResult::FieldRead) return {};
        values.push_back(v);
    }
    return values;
}

}  // namespace masktests
