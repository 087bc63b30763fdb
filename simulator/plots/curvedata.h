#pragma once
// CurveData: one coordinate (X, Y or Z) of a curve, bound to a recorded
// variable of the plot manager's list. It holds one reference of its own on
// the data and gives back both its own and the list's when it goes.
//
// The extreme-value searches walk one run of the bound variable; the
// numerical-values dialog steps from extremum to extremum with them and the
// step-response plot finds overshoot and undershoot.
//
// The bound axis counts the coordinate as one of its users.

#include <string>

class Axis;
class SampleArray;
class VariableData;
class VariableDataList;

class CurveData {
public:
    CurveData(VariableDataList* owner, VariableData* data);
    virtual ~CurveData();
    CurveData(const CurveData&) = delete;
    CurveData& operator=(const CurveData&) = delete;

    // Run n of the bound variable (0 = newest); null without data or past the
    // last run.
    SampleArray* GetRun(int run) const;
    int GetVariableName(std::string& out) const;
    // Copies the unit text only when the unit is shown; 0 without data.
    int GetVariableUnit(std::string& out) const;
    VariableData* GetVariableData() const { return data; }

    Axis* GetAxis() const { return axis; }
    // One more use on the axis, then binds it (an axis bound before is not
    // given back: callers release first).
    void SetAxis(Axis* newAxis);
    // Gives back the bound axis; with an axis given, only when it is the
    // bound one.
    void ReleaseAxis(Axis* which = nullptr);
    // Fits the axis given (else the bound one) to all recorded runs.
    void AutoScaleAxis(Axis* which = nullptr);

    // Index of the largest (smallest) sample of the run, the first of equal
    // ones; -1 for a missing or empty run.
    int IndexOfMaximum(int run) const;
    int IndexOfMinimum(int run) const;
    // The next local extremum to the right of (left of) sample i, or -1.
    int NextMaximum(int i, int run) const;
    int NextMinimum(int i, int run) const;
    int PreviousMaximum(int i, int run) const;
    int PreviousMinimum(int i, int run) const;

    int showUnit = 1;

private:
    Axis* axis = nullptr;
    VariableData* data = nullptr;
    VariableDataList* owner = nullptr;
};
