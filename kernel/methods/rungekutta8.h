#pragma once
// RungeKutta8: the explicit Runge-Kutta method of order 8 by Dormand and
// Prince with error estimators of orders 5 and 3 (DOP853), its stabilised
// step-size control and its stiffness detection. Each Step makes one
// accepted step; ReInitialize restarts the integrator at the simulator's
// current point.

#include <vector>

#include "kernel/methods/integrationmethod.h"

class KVX_KERNEL_API RungeKutta8 : public ExplicitVariableStep {
public:
    // Settings; checked and defaulted at every restart.
    double safetyFactor = 0.9;
    double factorOne = 0.33;
    double factorTwo = 6.0;
    double beta = 0.0;
    long maxNrSteps = 100000;
    long stiffnessDetectionValue = 1000;
    int useMaxNrSteps = 0;
    int stiffnessDetection = 0;

    explicit RungeKutta8(Simulator* simulator);
    ~RungeKutta8() override;

    int Initialize() override;
    int ReInitialize(int major, int evaluate) override;
    void Step() override;
    int WriteExperimentData(std::ostream& out) override;
    int ReadExperimentData(std::istream& in) override;
    void WriteExperimentStrings(MyCArray<MyCString*>& strings) override;
    void RememberState() override;
    void SetBackRememberedState() override;
    double GetLastStepSize() override;
    double GetMinimumVersion() override;

    double GetSafetyFactor() { return safetyFactor; }
    void SetSafetyFactor(double v) { safetyFactor = v; }
    double GetFactorOne() { return factorOne; }
    void SetFactorOne(double v) { factorOne = v; }
    double GetFactorTwo() { return factorTwo; }
    void SetFactorTwo(double v) { factorTwo = v; }
    double GetBeta() { return beta; }
    void SetBeta(double v) { beta = v; }
    long GetMaxNrSteps() { return maxNrSteps; }
    void SetMaxNrSteps(long v) { maxNrSteps = v; }
    long GetStiffnessDetectionValue() { return stiffnessDetectionValue; }
    void SetStiffnessDetectionValue(long v) { stiffnessDetectionValue = v; }
    int GetUseMaxNrSteps() { return useMaxNrSteps; }
    void SetUseMaxNrSteps(int v) { useMaxNrSteps = v; }
    int GetStiffnessDetection() { return stiffnessDetection; }
    void SetStiffnessDetection(int v) { stiffnessDetection = v; }

    // Integrator state, public for inspection: the counters of the current
    // restart and the return code of the last step (1 last step, 0 more to
    // come, -2 too many steps, -3 step too small, -4 stiff).
    long nfcn = 0;
    long nstep = 0;
    long naccpt = 0;
    long nrejct = 0;
    int idid = 0;

private:
    // Right-hand side: with d, a minor evaluation whose rates go to d;
    // without, the major evaluation at (s, v).
    void Evaluate(double s, const double* v, double* d);
    int Restart();
    double InitialStep();
    // One accepted step (or an error end): the return code; -5 when a stop
    // was requested before a step was accepted (the model is back at the
    // last point accepted).
    int AcceptedStep();
    void FreeWork();

    int n = 0;
    int allocatedN = -1;
    double uround = 0.0;
    double x = 0.0;
    double h = 0.0;
    double hmax = 0.0;
    double posneg = 1.0;
    double hnew = 0.0;
    double facold = 1e-4;
    double expo1 = 0.125;
    double facc1 = 1.0 / 0.333;
    double facc2 = 1.0 / 6.0;
    double xph = 0.0;
    double hlamb = 0.0;
    double hout = 0.0;
    long iasti = 0;
    long nonsti = 0;
    int last = 0;
    int reject = 0;
    double rejected = 0.0;  // the length of the step rejected last

    std::vector<double> y;
    std::vector<double> k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, y1;

    // Copies for events, allocated by the first RememberState.
    bool saved = false;
    double savedX = 0.0;
    double savedH = 0.0;
    long savedNstep = 0;
    long savedNfcn = 0;
    double savedHnew = 0.0;
    double savedXph = 0.0;
    double savedHlamb = 0.0;
    double savedHout = 0.0;
    std::vector<double> savedY;
    std::vector<double> savedK1;
};
