#pragma once
// The Parameter Value Relations of the motion-profile wizard as pure
// functions: which values a relation takes and which it derives, the checks
// of the entered values, and the derivation of the missing times and limits.

#include <string>
#include <vector>

#include "MaskDll/motioncurve/profilemodel.h"

namespace motioncurve {

// The fifteen possible inputs and thirteen possible outputs, numbered as
// the page assigns its rows (in this order).
enum Input : int {
    InStart = 1, InStop, InReturn, InEnd, InPeriod, InAmplitude, InVMax, InAMax, InJMax, InCV, InCA, InAlpha, InN, InBB, InBM
};
enum Output : int {
    OutRise = 1, OutStop, OutEnd, OutMaxPosition, OutVMax, OutAMax, OutJMax, OutInitialJerk, OutCrossoverJerk, OutCV, OutCA,
    OutAlpha, OutN
};

const char* InputLabel(int input);
const char* OutputLabel(int output);
bool InputIsPercent(int input);
bool OutputIsPercent(int output);

// The combo texts of the profile's relations.
std::vector<std::string> RelationTexts(int profile);
// Inputs and outputs of a relation for a motion type, in row order.
std::vector<int> RelationInputs(int profile, int relation, int motionType);
std::vector<int> RelationOutputs(int profile, int relation, int motionType);

// The model value behind an input (percentages as fractions) and an output.
double& InputValue(ProfileModel& model, int input);
double OutputValue(const ProfileModel& model, int output);

struct ComputeResult {
    bool valid = true;
    std::string warning;
};

// Runs the checks of the profile's family for the model's relation, then
// the derivation and the time-order checks; derived values land in the
// model only when the checks pass.
ComputeResult Compute(ProfileModel& model);

// An output row's text: "%g", "Infinite" above 1e250, "%g%%" of the value
// times 100 for the fractions.
std::string OutputText(const ProfileModel& model, int output);

}  // namespace motioncurve
