#pragma once
// MeBDFiMethod: the modified extended BDF method. Drives the MEBDFI solver
// on the implicit system formed from the problem's packed vectors
// (independent states, dependent states, algebraic-loop and constraint
// variables), so it solves dependent states, algebraic loops and
// constraints itself; the dependent states and loop variables form the
// index-2 group and the constraint variables the index-3 group. A model
// without any state is advanced with a fixed time step.

#include <exception>
#include <vector>

#include "kernel/methods/integrationmethod.h"
#include "kernel/solvers/mebdfi.h"

class KVX_KERNEL_API MeBDFiMethod : public ImplicitVariableStep {
public:
    double TOUT = 0.0;
    double H0 = 0.0;
    int MF = 22;
    int IDID = 1;
    int LOUT = 0;
    int MBND[5] = {0, 0, 0, 0, 0};
    int MAXDER = 7;
    int ITOL = 2;
    std::vector<double> RTOL, ATOL;
    double RPAR = 0.0;
    int IPAR = 0;
    int IERR = 0;
    int LWORK = 0;
    std::vector<double> WORK;
    int LIWORK = 0;
    std::vector<int> IWORK;
    std::vector<double> yCopy, yprimeCopy;
    std::vector<double> savedWORK;
    std::vector<int> savedIWORK;
    int savedIDID = 1;
    int fixedStep = 0;
    double fixedStepSize = 0.0;
    int useCommunicationInterval = 0;
    double communicationInterval = 1.0;
    FixedStepClock fixedStepClock;  // the time of a model without states
    // What the solver keeps between calls, and its copy for events.
    solvers::MebdfiState solverState;
    solvers::MebdfiState savedSolverState;
    // The model's error at the last trial point it could not evaluate.
    std::exception_ptr trialError;

    explicit MeBDFiMethod(Simulator* simulator);
    ~MeBDFiMethod() override;

    int Initialize() override;
    int ReInitialize(int major, int evaluate) override;
    void Step() override;
    void RememberState() override;
    void SetBackRememberedState() override;
    double GetLastStepSize() override;
    double GetMinimumVersion() override;
    int CanHandleAlgebraicRelations() override;
    int WriteExperimentData(std::ostream& out) override;
    int ReadExperimentData(std::istream& in) override;
    void WriteExperimentStrings(MyCArray<MyCString*>& strings) override;

    int GetUseCommunicationInterval() { return useCommunicationInterval; }
    void UseCommunicationInterval(int v) { useCommunicationInterval = v; }
    double GetCommunicationInterval() { return communicationInterval; }
    void SetCommunicationInterval(double v) { communicationInterval = v; }

    // Solves the algebraic-loop and constraint variables for the present
    // states; 1 on success, 0 after reporting the failure.
    int InitialAlgebraicSolve();

    // The first step h, shortened so that the change it predicts from the
    // starting rates stays within half the tolerance.
    double BoundedFirstStep(double h);
    // The length of the run's own last step (0: none yet), not of a
    // location's probe, and whether it was the first after a restart: a
    // restart after such a step starts with twice it.
    double restartStep = 0.0;
    bool resetAtEveryStep = false;
};
