#pragma once
// BDFMethod: the whole model handed to DDASSL as one implicit system
// G(t, y, y') = 0 on the problem's packed vectors (independent states,
// dependent states, algebraic-loop inputs, constraint inputs). It solves
// dependent states, algebraic loops and constraints itself. A model without
// any state is advanced with a fixed time step.

#include <exception>
#include <vector>

#include "kernel/methods/integrationmethod.h"

class KVX_KERNEL_API BDFMethod : public ImplicitVariableStep {
public:
    int info[15] = {};
    int savedInfo[15] = {};
    double tout = 0.0;
    std::vector<double> rtol;  // N + 1
    std::vector<double> atol;  // N + 1
    double rpar = 0.0;         // handed to DDASSL, not read
    int idid = 0;
    std::vector<double> rwork;
    int lrw = 0;  // N (N + 9) + 40
    std::vector<int> iwork;
    int liw = 0;  // N + 20
    int ipar = 0;  // handed to DDASSL, not read
    std::vector<double> savedRwork;
    std::vector<int> savedIwork;
    int fixedStepFlag = 0;  // 1 when the model has no states at all
    double fixedStepSize = 0.0;
    int useCommunicationInterval = 0;
    double communicationInterval = 1.0;
    FixedStepClock fixedStepClock;  // the time of a model without states

    explicit BDFMethod(Simulator* simulator);
    ~BDFMethod() override;

    int Initialize() override;
    int ReInitialize(int major, int evaluate) override;
    void Step() override;
    void RememberState() override;
    void SetBackRememberedState() override;
    int CanHandleAlgebraicRelations() override;
    int WriteExperimentData(std::ostream& out) override;
    int ReadExperimentData(std::istream& in) override;
    void WriteExperimentStrings(MyCArray<MyCString*>& strings) override;

    int GetUseCommunicationInterval() { return useCommunicationInterval; }
    void UseCommunicationInterval(int on) { useCommunicationInterval = on; }
    double GetCommunicationInterval() { return communicationInterval; }
    void SetCommunicationInterval(double v) { communicationInterval = v; }

    // DDASSL's residual at (t, y, yprime); -2 in *ires stops the solver.
    void Residual(double t, const double* y, const double* yprime, double* delta, int* ires);
    // The residual of the initial algebraic solve; 1 to go on.
    int AlgebraicResidual(const double* x, double* residuals);

private:
    int equationCount = 0;  // N at Initialize
    std::exception_ptr modelError;  // thrown by the model inside DDASSL, thrown again after it
    std::vector<double> lastAlgebraicTrial;
    // While one call integrates over several steps (the communication
    // interval), the residual refuses a step the time cannot resolve and
    // keeps its length here (0: none).
    bool watchSteps = false;
    double unresolvedStep = 0.0;
    // The length of the run's own last step (0: none yet), not of a
    // location's probe, and whether it was the first after a restart: a
    // restart after such a step starts with twice it.
    double restartStep = 0.0;
    bool resetAtEveryStep = false;
    // Consistent loop and constraint inputs at the current time; 1 when solved.
    int InitialAlgebraicSolve();
    void FreeArrays();
};
