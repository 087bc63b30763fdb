// The analysis settings of a linear-system model: unit switches, which
// convert what the plots already show, the calculation flags, which
// recalculate, and the frequency range.
#include <cmath>

#include "platform/profile.h"
#include "simulator/linearsystems/linearsystemmodel.h"

namespace {

constexpr const char* kSection = "LinearSystem";

// Packs the three flags into the bit word that ConvertUnits takes; a flag counts as set when it is
// not 0.
int UnitWord(const linearsystems::Units& u)
{
    return (u.radPerSec ? linearsystems::kRadPerSecBit : 0) | (u.decibels ? linearsystems::kDecibelsBit : 0) |
           (u.degrees ? linearsystems::kDegreesBit : 0);
}

}  // namespace

// The word names the units to convert to, not the change. Nothing is stored here: the caller
// updates units afterwards and then recomputes the markers.
void LinearSystemModel::ConvertUnits(int word)
{
    // The sub-systems compare the word with the stored units, so those
    // change only afterwards.
    for (auto& s : slots)
        if (s) s->ConvertUnits(word);
    ScaleAndRedraw();
}

void LinearSystemModel::RecomputeMarkers()
{
    for (auto& s : slots)
        if (s) s->RecomputeMarkers();
    ScaleAndRedraw();
}

// Converts the shown data, stores the flag, saves it and only then recomputes the markers, because
// the sub-systems read the units back through their settings.
void LinearSystemModel::SwitchUnit(int bit, int on)
{
    on = on ? 1 : 0;
    // Any bit other than the first two selects degrees, here and in the choice of the key below.
    int* flag = bit == linearsystems::kRadPerSecBit ? &units.radPerSec
                : bit == linearsystems::kDecibelsBit ? &units.decibels
                                                     : &units.degrees;
    // Switching to the state already set converts nothing, which also saves the profile write.
    if (*flag == on) return;
    // Only the one bit differs from the present word: with rad/s and decibels set, switching
    // degrees on gives all three, and switching decibels off leaves rad/s alone.
    ConvertUnits(on ? UnitWord(units) | bit : UnitWord(units) & ~bit);
    *flag = on;
    const char* key = bit == linearsystems::kRadPerSecBit ? "UseRadPerSec"
                      : bit == linearsystems::kDecibelsBit ? "UseDecibels"
                                                           : "UseDegrees";
    platform::WriteProfileInt(kSection, key, on);
    RecomputeMarkers();
}

void LinearSystemModel::SetUseRadPerSec(int on) { SwitchUnit(linearsystems::kRadPerSecBit, on); }
void LinearSystemModel::SetUseDecibels(int on) { SwitchUnit(linearsystems::kDecibelsBit, on); }
void LinearSystemModel::SetUseDegrees(int on) { SwitchUnit(linearsystems::kDegreesBit, on); }

// flag refers to the model's own setting, so it must be stored before Recalculate, which works
// from the new value. An unchanged flag costs neither a profile write nor a recalculation.
void LinearSystemModel::SetCalculationFlag(int& flag, const char* key, int on)
{
    // The sub-systems ask for 1.
    on = on ? 1 : 0;
    if (flag == on) return;
    flag = on;
    platform::WriteProfileInt(kSection, key, on);
    Recalculate(1);
}

void LinearSystemModel::SetCalculatePhaseGainMargin(int on)
{
    SetCalculationFlag(markers.phaseGainMargin, "CalculatePhaseGainMargin", on);
}
void LinearSystemModel::SetCalculateStabilityMargin(int on)
{
    SetCalculationFlag(markers.stabilityMargin, "CalculateStabilityMargin", on);
}
void LinearSystemModel::SetCalculatePeakResponse(int on)
{
    SetCalculationFlag(markers.peakResponse, "CalculatePeakResponse", on);
}
void LinearSystemModel::SetCalculateRootLocus(int on)
{
    SetCalculationFlag(calculateRootLocus, "CalculateRootLocus", on);
}
void LinearSystemModel::SetCalculateStepResponseValues(int on)
{
    SetCalculationFlag(calculateStepResponseValues, "CalculateStepResponseValues", on);
}

// Returns 0 and changes nothing for limits that are not finite, even with an automatic range, and
// for manual positive limits that do not rise: 10 to 1 and 5 to 5 are both refused. A manual range
// with a limit of 0 or below is accepted, but the sub-systems then determine the range themselves.
int LinearSystemModel::SetFrequencyRange(int automatic, double minimum, double maximum, int inHz)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum)) return 0;
    if (!automatic && minimum > 0 && maximum > 0 && !(minimum < maximum)) return 0;
    automaticRange = automatic;
    minimumFrequency = minimum;
    maximumFrequency = maximum;
    const int radPerSec = inHz ? 0 : 1;
    if (radPerSec != units.radPerSec) {
        // What the plots show follows the unit (not kept in the profile,
        // unlike a unit switch).
        ConvertUnits(radPerSec ? UnitWord(units) | linearsystems::kRadPerSecBit
                               : UnitWord(units) & ~linearsystems::kRadPerSecBit);
        units.radPerSec = radPerSec;
        RecomputeMarkers();
    }
    return 1;
}
