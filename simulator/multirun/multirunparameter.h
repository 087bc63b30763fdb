#pragma once
// CMultipleRunParameter: one element of one model variable varied by a
// multiple run: its range, nominal value, sweep spacing, distribution and
// the (display-unit) values it took in the runs of the current series.

#include <memory>
#include <string>
#include <vector>

#include "random.h"

class Variable;
class MultipleRunHost;

class CMultipleRunParameter {
public:
    // A gaussian draw gives up after this many values outside the range.
    static constexpr int kMaxGaussTries = 10000;

    CMultipleRunParameter(Variable* variable, const std::string& name, int row, int column);
    CMultipleRunParameter(const CMultipleRunParameter& other);
    CMultipleRunParameter& operator=(const CMultipleRunParameter&) = delete;

    void BindVariable(MultipleRunHost& host);

    double GetValue() const;
    double GetScaledValue() const;
    void SetValue(double x);
    void SetValueFromHistory(int k);
    void RecordValue();
    void SaveValue();
    void ApplyNominal();
    void RestoreValue();
    void SetSweepValue(int k, int n);
    // The value step k of a sweep of n steps sets (the nominal value for a
    // sweep of one step): the one number the sweep and its exports share.
    double SweepValue(int k, int n) const;
    int DrawValue(int uniformOnly);
    // How far a sensitivity run moves the parameter from its nominal value:
    // the percentage of that value, or, when it is 0, of the first of the
    // mean, the deviation, the maximum and the minimum that is not; 0 when
    // all of them are 0.
    double ToleranceStep() const;
    // Sets the nominal value plus (up) or minus the step and records it; 0
    // when the step is 0 (the nominal value is set and recorded then).
    int SetTolerancePoint(int up);

    void SetRange(double min, double max);
    void SetRangeScaled(double min, double max) { SetRange(min / Factor(), max / Factor()); }
    void SetRestrictedRange(double min, double max);
    void SetRestrictedRangeScaled(double min, double max) { SetRestrictedRange(min / Factor(), max / Factor()); }
    void SetMeanScaled(double v) { mean = v / Factor(); }
    void SetDeviationScaled(double v) { deviation = v / Factor(); }
    void SetNominalScaled(double v) { nominal = v / Factor(); }
    void SetMean(double v) { mean = v; }
    void SetDeviation(double v) { deviation = v; }
    void SetNominal(double v) { nominal = v; }
    void SetPercentage(double p) { percentage = p > 0 ? p : 1.0; }
    void SetUniform(int flag) { uniform = flag; }
    int IsUniform() const { return uniform; }
    void SetLinear(int flag) { linear = flag; }
    int IsLinear() const { return linear; }

    double GetMinimum() const { return minimum; }
    double GetMaximum() const { return maximum; }
    double GetRestrictedMinimum() const { return restrictedMinimum; }
    double GetRestrictedMaximum() const { return restrictedMaximum; }
    double GetMean() const { return mean; }
    double GetDeviation() const { return deviation; }
    double GetPercentage() const { return percentage; }
    double GetNominal() const { return nominal; }
    double GetSavedValue() const { return savedValue; }
    double GetMinimumScaled() const { return Scaled(minimum); }
    double GetMaximumScaled() const { return Scaled(maximum); }
    double GetRestrictedMinimumScaled() const { return Scaled(restrictedMinimum); }
    double GetRestrictedMaximumScaled() const { return Scaled(restrictedMaximum); }
    double GetMeanScaled() const { return Scaled(mean); }
    double GetDeviationScaled() const { return Scaled(deviation); }
    double GetNominalScaled() const { return variable ? Scaled(nominal) : nominal; }

    const std::string& GetName() const { return name; }
    int GetRow() const { return row; }
    int GetColumn() const { return column; }
    Variable* GetVariable() const { return variable; }
    // The element cell, or null without variable or storage.
    double* Cell() const;
    double Factor() const;

    std::vector<double> history;

private:
    double Scaled(double v) const { return variable ? Factor() * v : 0.0; }
    void Write(double v);
    void NewGenerators();

    Variable* variable;
    std::string name;
    double minimum = 0, maximum = 0, restrictedMinimum = 0, restrictedMaximum = 0;
    double mean = 0, deviation = 0, percentage = 1.0, nominal = 0;
    int row = 0, column = 0;
    int uniform = 1;
    std::unique_ptr<Gauss> gauss;
    std::unique_ptr<Random> random;
    double savedValue = 0;
    int linear = 1;
};
