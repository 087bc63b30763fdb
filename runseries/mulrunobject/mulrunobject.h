#pragma once
// MulRunObject: the method object of a multiple-run library: the host's
// run callback, the parameters (cells in the host's model with their
// ranges) and the criterion cell. The base makes one plain run.

#include <memory>
#include <string>
#include <vector>

using RunCallback = int (*)();

class OptimizationParameter {
public:
    OptimizationParameter(const std::string& name, double* value, double minimum, double maximum)
        : name(name), value(value), minimum(minimum), maximum(maximum) {}
    double GetValue() const { return value ? *value : 0.0; }
    // Clamps into [minimum, maximum] and writes the model's cell.
    void SetValue(double v);
    double GetMinimum() const { return minimum; }
    double GetMaximum() const { return maximum; }
    const std::string& GetName() const { return name; }

private:
    std::string name;
    double* value;
    double minimum, maximum;
};

class MulRunObject {
public:
    virtual ~MulRunObject() = default;
    virtual void ShowSetupDialog();
    virtual const char* WriteExperimentData() { return nullptr; }
    virtual void StartMultipleRun();
    virtual int ReadExperimentData(const char*) { return 1; }

    void ClearSettings() { parameters.clear(); }
    void SetDoSimulationRunCallback(RunCallback callback) { runCallback = callback; }
    void AddParameter(const char* name, double* value, double minimum, double maximum);
    void SetCriteriumVariable(const char* name, double* value);

protected:
    RunCallback runCallback = nullptr;
    std::vector<std::unique_ptr<OptimizationParameter>> parameters;
    std::string criterionName;
    double* criterion = nullptr;
};
