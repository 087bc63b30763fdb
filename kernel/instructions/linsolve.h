#pragma once
// The linear-solver instruction: p := solution x of A x = b, with q the
// square matrix A and r the right-hand side b (all matrix operands). A 1 x 1
// system is divided directly; larger ones go to the restarted GMRES solver,
// warm-started from the previous solution.

#include "kernel/instruction.h"
#include "kernel/instructiontable.h"
#include "matrix.h"

namespace solvers {
class GmresSolver;
}

class linsolveInstruction : public Instruction {
public:
    linsolveInstruction(int index, double* p, double* q, double* r, Simulator* simulator);
    ~linsolveInstruction() override;
    int Execute() override;

    Simulator* simulator;
    CMatrix x;   // view of p
    CMatrix a;   // view of q
    CMatrix b;   // view of r
    CMatrix x0;  // the last solution, the next solve's initial guess
    solvers::GmresSolver* solver = nullptr;
    int ok = 1;  // 0 when the operands' sizes do not fit
};

extern const InstructionTableRow linsolveInstructionRows[];
