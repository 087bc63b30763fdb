#include "kernel/instructions/linsolve.h"

#include <cmath>
#include <limits>
#include <string>

#include "kernel/simulator.h"
#include "kernel/solvers/gmressolver.h"

namespace {

CMatrix* Record(double* operand) { return reinterpret_cast<CMatrix*>(operand); }

int Elements(const CMatrix& m) { return m.rows > 0 && m.cols > 0 ? m.rows * m.cols : 0; }

bool AllFinite(const CMatrix& m)
{
    for (int i = 0, n = Elements(m); i < n; ++i)
        if (!std::isfinite(m.data[i])) return false;
    return true;
}

}  // namespace

linsolveInstruction::linsolveInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
    : Instruction(index, p, q, r),
      simulator(simulator),
      x(Record(p)),
      a(Record(q)),
      b(Record(r)),
      x0(a.rows > 0 ? a.rows : 0, 1)
{
    const char* error = nullptr;
    if (a.rows != a.cols)
        error = "Error during initialization:\nMatrix is not square in linear solve instruction";
    else if (Elements(x) != a.rows)
        error = "Error during initialization:\nDestination vector size does not match Matrix size in solve instruction";
    else if (Elements(b) != a.rows)
        error = "Error during initialization:\nRight vector size does not match Matrix size in solve instruction";
    if (error) {
        Simulator::ShowErrorMessage(error);
        ok = 0;
        return;
    }
    solver = new solvers::GmresSolver(a.data, b.data, x.data, x0.data, a.rows);
}

linsolveInstruction::~linsolveInstruction() { delete solver; }

int linsolveInstruction::Execute()
{
    // Failures end the pass as run errors (message and stop flag): the run
    // must not go on with a stale or NaN solution.
    if (!ok) return RunError(simulator, "Initialization not correct in solve instruction");
    // A NaN or an infinity in A or b has no solution to go on with; the
    // division or the solver could hand back plain numbers (b / inf = 0).
    if (!AllFinite(a) || !AllFinite(b)) {
        for (int i = 0; i < a.rows; ++i) x.data[i] = std::numeric_limits<double>::quiet_NaN();
        return RunError(simulator, "Error during simulation:\nNaN or infinite element in linear solve instruction");
    }
    if (a.rows == 1) {
        if (a.data[0] != 0.0) {
            x.data[0] = b.data[0] / a.data[0];
            return index + 1;
        }
        x.data[0] = std::numeric_limits<double>::quiet_NaN();
        return RunError(simulator, "division by zero in linear solve instruction");
    }
    if (simulator && simulator->initializing) {
        x0.SetZero();
        if (!solver->Init()) {
            std::string text = "Error Initializing GMRES Solver: " + solver->Message();
            return RunError(simulator, text.c_str());
        }
    }
    if (solver->Solve()) {
        for (int i = 0; i < a.rows; ++i) x0.data[i] = x.data[i];
        return index + 1;
    }
    // Intermediate evaluations of an integration step go on with x as it
    // was; the next major step reports a lasting failure.
    if (simulator && !simulator->majorStep) return index + 1;
    std::string text = "Error Solving Linear System with GMRES Solver: " + solver->Message();
    return RunError(simulator, text.c_str());
}

const InstructionTableRow linsolveInstructionRows[] = {
    {"linsolve", MakeInstruction<linsolveInstruction>},
    {nullptr, nullptr},
};
