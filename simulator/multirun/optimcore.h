#pragma once
// The numerical core of the optimisation methods, shared by the multiple
// run of the simulator and by the runseries plug-in (which compiles this
// file into itself). Every criterion value is one simulation, so the
// routines follow fixed trial points and run counts; the caller supplies
// the evaluation (which may clamp the point it is given).
//
// Vectors are plain std::vector<double>; coordinates are scaled by s_i
// (a parameter's range, or 1) when steps and convergence are measured.

#include <atomic>
#include <memory>
#include <vector>

using OptVector = std::vector<double>;

enum OptimizationMethodIndex : int {
    BfgsMethod = 0,
    DfpMethod = 1,
    PolakRibiereMethod = 2,
    NewtonRaphsonMethod = 3,
    ContinuousDescentMethod = 4,
    SteepestDescentMethod = 5,
    LineClimberMethod = 6,
    PerpendicularSearchMethod = 7,
};

class COptimizationMethod;

// What a method minimises: each value one simulation run of its owner (a
// multiple run, or the runseries plug-in).
class OptimizationCriterion {
public:
    virtual ~OptimizationCriterion() = default;
    // f at x; the evaluation may move x (clamping into ranges). A failed
    // evaluation should give +infinity and may set the method's stop flag.
    virtual void Evaluate(double& f, OptVector& x, COptimizationMethod& method) = 0;
};

// The base of the eight methods: the shared numerical routines. Each method
// class gives its Search (the gradient methods through CDescentMethod),
// which Optimize checks and resumes; Start makes the common first
// evaluation.
class COptimizationMethod {
public:
    // No method may iterate for ever: after this many iterations of its
    // outer loop it ends without having converged (a line search ends after
    // as many doublings).
    static constexpr int kMaxIterations = 1000;
    // What Optimize gives: the stop flag ended it, the method's own end
    // test did (the point within its tolerance), or the iterations ran out
    // before that test was met.
    static constexpr int kStopped = 0;
    static constexpr int kConverged = 1;
    static constexpr int kNotConverged = 2;

    explicit COptimizationMethod(OptimizationCriterion& owner) : owner(owner) {}
    virtual ~COptimizationMethod() = default;
    COptimizationMethod(const COptimizationMethod&) = delete;
    COptimizationMethod& operator=(const COptimizationMethod&) = delete;

    // Minimises from x (changed) into xOut, fOut: kConverged when the
    // method's end test ended it, kStopped when the stop flag did,
    // kNotConverged when its iterations ran out first (xOut, fOut then the
    // best point found).
    // The method's own end test is checked once it is met: the point must
    // be a minimum within the tolerance (a Newton step from a difference
    // quotient fit, or no better point around it), else the method goes on
    // from the best point seen, up to kResumes times.
    int Optimize(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale, double tolerance,
                 double step);
    static constexpr int kResumes = 5;

    void Evaluate(double& f, OptVector& x) { owner.Evaluate(f, x, *this); }

    void Gradient(OptVector& g, const OptVector& x, const OptVector& scale, double h);
    // Brackets a minimum along direction from x (value fx): a0 < a1 < a2
    // with f1 lowest, unless the search failed (all points at x).
    void LineSearch(double& a0, double& a1, double& a2, OptVector& x0, OptVector& x1, OptVector& x2, double& f0,
                    double& f1, double& f2, const OptVector& x, const OptVector& direction, double fx,
                    double minStep, double step, double maxStep);
    // Minimum of the parabola through (a,fa), (b,fb), (c,fc) along
    // direction from xa (position a), evaluated into xOut, fOut; the middle
    // point without a run when the parabola is degenerate.
    void ParabolicMinimum(OptVector& xOut, double& fOut, double a, double b, double c, const OptVector& xa,
                          const OptVector& xb, double fa, double fb, double fc, const OptVector& direction);
    // Finite-difference Hessian (row-major n x n) from the scaled gradient g.
    void Hessian(OptVector& h, const OptVector& x, const OptVector& g, const OptVector& scale, double step);

    std::atomic<int> stop{0};

protected:
    // The method's own search from x into xOut, fOut (the result codes of
    // Optimize).
    virtual int Search(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale, double tolerance,
                       double step) = 0;
    // Whether xOut (value fOut) is a minimum within the scaled distance
    // `tolerance`; a better point met on the way is put into xOut, fOut.
    // kStopped when the stop flag ended the check.
    enum class Check { Minimum, NotMinimum, Stopped };
    Check CheckMinimum(OptVector& xOut, double& fOut, const OptVector& scale, double tolerance, double h0);
    // The start common to all methods: the stop flag cleared, x evaluated
    // into fOut and xOut. False when the stop flag ended it.
    bool Start(OptVector& xOut, double& fOut, OptVector& x);
    // The line search along direction from x (value fx) and the parabola's
    // minimum into xOut, fOut; when the parabola's point is worse than the
    // best point of the bracket, that point; when neither is better than x,
    // xOut and fOut are x and fx.
    enum class AlongLine { Better, NoBetter, Stopped };
    AlongLine MinimumAlong(OptVector& xOut, double& fOut, const OptVector& x, double fx, const OptVector& direction,
                     double minStep, double step, double maxStep);

private:
    OptimizationCriterion& owner;
};

// The base of the five gradient methods: one descent skeleton (gradient,
// the method's direction, line search and parabolic step, until no
// progress), each method giving its direction. Its own direction is the
// steepest descent's.
class CDescentMethod : public COptimizationMethod {
public:
    using COptimizationMethod::COptimizationMethod;
protected:
    int Search(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale, double tolerance,
               double step) override;

protected:
    // What a descent method knows when it picks its direction; the matrix
    // and the carried direction are the method's own working state.
    struct DescentStep {
        int iteration = 0;
        const OptVector& x;
        const OptVector& xPrev;
        const OptVector& g;  // scaled gradient
        const OptVector& gPrev;
        const OptVector& scale;
        double h0;
        OptVector& matrix;   // n x n, the identity at the start
        OptVector& carried;  // zero at the start
    };
    // The scaled direction d; false when the stop flag ended it.
    virtual bool Direction(OptVector& d, DescentStep& at);
};

class CBroydonFletcherGoldfarbShanno : public CDescentMethod {
public:
    using CDescentMethod::CDescentMethod;

protected:
    bool Direction(OptVector& d, DescentStep& at) override;
};

class CDavidsonFletcherPowell : public CDescentMethod {
public:
    using CDescentMethod::CDescentMethod;

protected:
    bool Direction(OptVector& d, DescentStep& at) override;
};

class CPolackRibiere : public CDescentMethod {
public:
    using CDescentMethod::CDescentMethod;

protected:
    bool Direction(OptVector& d, DescentStep& at) override;
};

class CNewtonRaphson : public CDescentMethod {
public:
    using CDescentMethod::CDescentMethod;

protected:
    bool Direction(OptVector& d, DescentStep& at) override;
};

class CContinuousDescent : public COptimizationMethod {
public:
    using COptimizationMethod::COptimizationMethod;
protected:
    int Search(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale, double tolerance,
               double step) override;
};

class CSteepestDescent : public CDescentMethod {
public:
    using CDescentMethod::CDescentMethod;
};

class CLineClimber : public COptimizationMethod {
public:
    using COptimizationMethod::COptimizationMethod;
protected:
    int Search(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale, double tolerance,
               double step) override;
};

class CPerpendicularSearch : public COptimizationMethod {
public:
    using COptimizationMethod::COptimizationMethod;
protected:
    int Search(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale, double tolerance,
               double step) override;
};

// The method of an OptimizationMethod index over owner; null for an index
// outside 0 to 7.
std::unique_ptr<COptimizationMethod> CreateOptimizationMethod(int index, OptimizationCriterion& owner);

// Solves a x = b for the row-major n x n matrix a (copied); false when a
// pivot is zero or not finite.
bool SolveLinear(OptVector a, OptVector& b, int n);
double Norm(const OptVector& v);
// The scale of a range: max - min, or 1 when that is not positive.
double RangeScale(double minimum, double maximum);
