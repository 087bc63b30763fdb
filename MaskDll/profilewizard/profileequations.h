#pragma once
// The equations of the normalised profiles in the modelling language: for
// a normalised time u, the position fu, velocity dfu and acceleration d2fu
// as nested if/else chains. Pure text functions, shared by the motion and
// the cam wizard.

#include <map>
#include <string>
#include <vector>

#include "MaskDll/profilewizard/shapefactors.h"

namespace profiles {

struct ChainSegment {
    std::string condition;
    std::vector<std::string> lines;
    // Lines that start with a tab and a blank before their other tabs, as
    // two blocks of the general modified sine have always been written.
    bool blankAfterFirstTab = false;
};

// if/else chain: segment i (from 1) has "else" at i-1 tabs (from the
// second on), "if <c> then" at i tabs and its lines at i+1 tabs; then
// "else" at k tabs, the else lines at k+1 and "end;" from k tabs down to 1.
std::string WriteChain(const std::vector<ChainSegment>& segments, const std::vector<std::string>& elseLines);

struct ChosenOutputs {
    bool position = true, velocity = true, acceleration = true;
};

enum class EquationStyle {
    Motion,  // the signal generator: outputs as chosen
    Cam,     // the cam: velocity only, pi a constant of the text, shared chains followed by an empty line
};

// The profile's equations (preamble and chains) for the chosen outputs.
std::string ProfileEquations(MotionProfile profile, ChosenOutputs outputs, EquationStyle style = EquationStyle::Motion);

// The profile's hidden helper variables, one declaration a line; the cam
// declares pi as a constant instead.
std::string ProfileHiddenVariables(MotionProfile profile, EquationStyle style = EquationStyle::Motion);

// The profile's values at u, found by evaluating its own equations (for
// its picture): fu, dfu and d2fu with the shape parameters.
struct ProfileSample {
    double f = 0, df = 0, d2f = 0;
};
ProfileSample EvaluateProfile(MotionProfile profile, const ShapeParameters& shape, double u);

}  // namespace profiles
