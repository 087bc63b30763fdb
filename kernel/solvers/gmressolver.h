#pragma once
// GmresSolver: solves the dense system A x = b of one linsolve instruction
// with the restarted GMRES package, serving its matrix-vector and dot
// products, and turns the outcome into a result and a message text.

#include <string>
#include <vector>

#include "kernel/solvers/gmres.h"
#include "matrix.h"

namespace solvers {

class GmresSolver {
public:
    // a: n x n row-major; b, x, x0: n elements. The addresses must outlive
    // the solver; x0 is the initial guess of every solve.
    GmresSolver(double* a, double* b, double* x, double* x0, int n);
    ~GmresSolver();
    GmresSolver(const GmresSolver&) = delete;
    GmresSolver& operator=(const GmresSolver&) = delete;

    // Sizes the workspace and applies the settings; 0 (with the message)
    // when an address is missing.
    int Init();
    // 1 when x holds the solution; 0 otherwise, with the reason in the message.
    int Solve();
    const std::string& Message() const { return message; }

    // The settings applied at initialisation.
    static constexpr double tolerance = 1e-12;
    static constexpr int historyUnit = 0;
    static constexpr int preconditioning = 0;
    static constexpr int orthogonalisation = 3;  // iterated classical Gram-Schmidt
    static constexpr int maxIterations = 100;
    static constexpr int maxRestart = 100;

    int Restart() const { return m; }
    int WorkspaceLength() const { return lwork; }
    // The package's status of the last solve.
    const int* Info() const { return info; }
    const double* Rinfo() const { return rinfo; }

private:
    void LoadWorkspace();

    double* aData;
    double* b;
    double* x;
    double* x0;
    CMatrix* aView = nullptr;        // A as given (row-major), not owning
    CMatrix* columnMajor = nullptr;  // private copy of A by columns
    int n;
    int m = 0;
    int lwork = 0;
    std::vector<double> work;
    int irc[5] = {};
    int icntl[8] = {};
    double cntl[5] = {};
    int info[3] = {};
    double rinfo[2] = {};
    GmresState state;  // one per solver, so solves never share progress
    int initialized = 0;
    std::string message;
};

}  // namespace solvers
