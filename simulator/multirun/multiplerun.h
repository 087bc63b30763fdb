#pragma once
// CMultipleRun: the multiple runs and optimisations of a model. The model
// tells it to re-bind its variables, to stop, and asks it to run; running
// is refused (thrown text) until the multiple-run settings exist.

class Model;

class CMultipleRun {
public:
    explicit CMultipleRun(Model* model) : model_(model) {}

    // Throws a text while multiple runs are not supported.
    void Run();
    void RebindVariables() {}
    void StopOptimization() {}
    // Progress in percent, -1 when unknown.
    int GetProgress() const { return -1; }
    void AccumulateCriterion() {}

private:
    Model* model_;
};
