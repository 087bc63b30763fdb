// Restarted GMRES by reverse communication, checked against LAPACK's dgesv
// and the facts of Krylov methods.

#include <cmath>
#include <string>
#include <vector>

#include "kernel/solvers/fortranblas.h"
#include "kernel/solvers/gmres.h"
#include "kernel/solvers/gmressolver.h"
#include "solverstest.h"

namespace {

using solverstest::CapturedUnits;
using solverstest::RandomMatrix;
using solverstest::RandomVector;

// Column-major storage means element (i, j) is a[i + j * n], which is what dgesv expects and what
// each loop over a in these tests uses. b has n entries.
struct Problem {
    int n;
    std::vector<double> a;  // column-major n x n
    std::vector<double> b;
};

std::vector<double> LapackSolve(const Problem& p)
{
    // dgesv overwrites the matrix with its LU factors and the right-hand side with the solution,
    // so it works on copies and x starts as b. The caller's problem stays usable for residual
    // checks.
    std::vector<double> a = p.a, x = p.b;
    std::vector<int> ipiv(p.n);
    int n = p.n, nrhs = 1, info = 0;
    // Fortran takes every argument by address. n appears three times: as the order and as the
    // leading dimensions of a and x.
    dgesv_(&n, &nrhs, a.data(), &n, ipiv.data(), x.data(), &n, &info);
    EXPECT_EQ(info, 0);
    return x;
}

// What one run leaves behind. info[0] is the status (0 on success, negative on error) and info[1]
// the iteration count; rinfo[1] is the backward error the driver reports.
struct Outcome {
    std::vector<double> x;
    int info[3] = {};
    double rinfo[2] = {};
    // The restart length after the driver has had its chance to change it, so it can differ from
    // Settings::m.
    int m = 0;
    int products = 0;
};

// The tests fill this by position, so the field order matters: {8, 3, 0, 1, 1e-10, 3000} means m =
// 8, ICGS, no preconditioning, true residual, tolerance 1e-10 and 3000 iterations.
struct Settings {
    int m;
    int orthogonalisation = 0;
    int preconditioning = 0;  // Jacobi (the diagonal) on the chosen sides
    int trueResidual = 1;
    double tolerance = 1e-10;
    // Left at -1, the limit is replaced by N with a warning. Restarted runs that may need more
    // than n steps have to set it themselves.
    int maxIterations = -1;
    // Subtracted from the exact workspace size to provoke the driver's reaction to a short
    // workspace.
    int lworkShortBy = 0;
    const std::vector<double>* initialGuess = nullptr;
    int nloc = 0;  // 0: n
};

// The caller's side of the protocol.
Outcome RunGmres(const Problem& p, const Settings& settings)
{
    Outcome out;
    int n = p.n, nloc = settings.nloc ? settings.nloc : p.n, m = settings.m;
    int icntl[8];
    double cntl[5];
    solvers::GmresDefaultControls(icntl, cntl);
    // The defaults are loaded first and then overwritten, so a value here always comes from
    // Settings. The driver counts these entries from 1 in Fortran style only inside irc positions;
    // icntl is indexed from 0.
    icntl[3] = settings.preconditioning;
    icntl[4] = settings.orthogonalisation;
    icntl[6] = settings.maxIterations;
    icntl[7] = settings.trueResidual;
    cntl[0] = settings.tolerance;
    // The size is computed for the restart length that can really be used: m above n is cut to n,
    // and m or n of 0 still gives a positive size, so the parameter checks can be reached.
    int mm = std::max(std::min(m, n), 1);
    // With n = 6, m = 4 and the true residual this is 16 + 44 + 30 + 1 = 91. Without the true
    // residual one more vector of length n is needed.
    int lwork = mm * mm + mm * (n + 5) + (settings.trueResidual == 1 ? 5 : 6) * n + 1 - settings.lworkShortBy;
    std::vector<double> work(std::max(lwork, 1), 0.0);
    // The first n entries of work hold the guess on entry and the solution on return; the next n
    // hold b.
    for (int i = 0; i < n; ++i) work[n + i] = p.b[i];
    if (settings.initialGuess) {
        icntl[5] = 1;
        for (int i = 0; i < n; ++i) work[i] = (*settings.initialGuess)[i];
    }
    // irc[0] = 0 both starts a solve and marks its end, so the array must be cleared here and then
    // left untouched between calls.
    int irc[5] = {0, 0, 0, 0, 0};
    for (int calls = 0; calls < 1000000; ++calls) {
        // The same arrays go in on every call, because the driver resumes from its last request. m
        // is passed by address and may come back reduced.
        solvers::GmresDriver(&n, &nloc, &m, &lwork, work.data(), irc, icntl, cntl, out.info, out.rinfo);
        if (irc[0] == 0) break;
        // The driver gives positions in work counted from 1, hence the - 1. irc[1] locates the
        // input and irc[3] the place for the result.
        const double* in = &work[irc[1] - 1];
        double* result = &work[irc[3] - 1];
        switch (irc[0]) {
        case 1:
            ++out.products;
            for (int i = 0; i < n; ++i) {
                double sum = 0.0;
                for (int j = 0; j < n; ++j) sum += p.a[i + j * n] * in[j];
                result[i] = sum;
            }
            break;
        case 2:
        case 3:
            // Jacobi on either side (applying it on both sides scales twice,
            // which is still a valid preconditioner).
            for (int i = 0; i < n; ++i) result[i] = in[i] / p.a[i + i * n];
            break;
        // A batch of irc[4] dot products: the vectors lie one after another, n apart, from irc[1],
        // and each is multiplied with the single vector at irc[2]. Result k belongs to vector k.
        case 4:
            for (int k = 0; k < irc[4]; ++k) {
                double sum = 0.0;
                for (int i = 0; i < n; ++i) sum += in[k * n + i] * work[irc[2] - 1 + i];
                result[k] = sum;
            }
            break;
        default:
            ADD_FAILURE() << "request " << irc[0];
            return out;
        }
    }
    out.x.assign(work.begin(), work.begin() + n);
    out.m = m;
    return out;
}

// Largest componentwise difference over the largest reference entry. The reference must not be all
// zero, since its maximum is the divisor.
double RelativeError(const std::vector<double>& x, const std::vector<double>& reference)
{
    double diff = 0.0, scale = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        diff = std::max(diff, std::abs(x[i] - reference[i]));
        scale = std::max(scale, std::abs(reference[i]));
    }
    return diff / scale;
}

// The backward error ||b - A x|| / ||b|| computed here.
double BackwardError(const Problem& p, const std::vector<double>& x)
{
    // r and b collect squared norms, so a single square root of their quotient gives the ratio of
    // norms. b must be nonzero.
    double r = 0.0, b = 0.0;
    for (int i = 0; i < p.n; ++i) {
        double sum = p.b[i];
        for (int j = 0; j < p.n; ++j) sum -= p.a[i + j * p.n] * x[j];
        r += sum * sum;
        b += p.b[i] * p.b[i];
    }
    return std::sqrt(r / b);
}

Problem RandomProblem(int n, unsigned seed, double dominance)
{
    return {n, RandomMatrix(n, n, seed, dominance), RandomVector(n, seed + 7)};
}

TEST(Gmres, NonsymmetricSystemsAgreeWithLapack)
{
    const Problem problem = RandomProblem(40, 21, 0.3);
    const std::vector<double> reference = LapackSolve(problem);
    const struct {
        Settings settings;
        const char* name;
    } cases[] = {
        {{40, 0}, "MGS, no restart"},
        {{40, 1}, "IMGS"},
        {{40, 2}, "CGS"},
        {{40, 3}, "ICGS"},
        {{8, 3, 0, 1, 1e-10, 3000}, "ICGS restarted every 8"},
        {{5, 0, 0, 0, 1e-10, 3000}, "MGS restarted, residual by recurrence"},
        {{10, 3, 1, 1, 1e-10, 3000}, "left Jacobi"},
        {{10, 3, 2, 1, 1e-10, 3000}, "right Jacobi"},
        {{10, 3, 3, 1, 1e-10, 3000}, "Jacobi on both sides"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedUnits units;
        Outcome out = RunGmres(problem, c.settings);
        EXPECT_EQ(out.info[0], 0);
        EXPECT_GT(out.info[1], 0);
        // Twice the requested tolerance of 1e-10 leaves room for rounding between the driver's
        // residual and the one recomputed from A, b and x. The driver's own figure in rinfo[1] is
        // held to the same bound.
        EXPECT_LE(BackwardError(problem, out.x), 2e-10);
        EXPECT_LE(out.rinfo[1], 2e-10);
        EXPECT_LT(RelativeError(out.x, reference), 1e-8);
        // More iterations than m prove that the run went through a restart. Only the
        // unpreconditioned cases with m = 8 and m = 5 are held to this.
        if (c.settings.m < problem.n && c.settings.preconditioning == 0) {
            EXPECT_GT(out.info[1], c.settings.m);
        }
    }
}

TEST(Gmres, KrylovFacts)
{
    // A diagonal matrix with k distinct eigenvalues converges in k steps.
    const int n = 12;
    Problem diagonal{n, std::vector<double>(n * n, 0.0), RandomVector(n, 5)};
    const double values[3] = {1.0, 3.0, -2.0};
    // The values repeat in the order 1, 3, -2, so the minimal polynomial has degree 3, and b has a
    // part in each of the three eigenspaces.
    for (int i = 0; i < n; ++i) diagonal.a[i + i * n] = values[i % 3];
    Outcome out = RunGmres(diagonal, {n, 3});
    EXPECT_EQ(out.info[0], 0);
    EXPECT_EQ(out.info[1], 3);

    Problem identity{n, std::vector<double>(n * n, 0.0), RandomVector(n, 6)};
    for (int i = 0; i < n; ++i) identity.a[i + i * n] = 1.0;
    out = RunGmres(identity, {n, 0});
    EXPECT_EQ(out.info[1], 1);
    EXPECT_LT(RelativeError(out.x, identity.b), 1e-15);
}

TEST(Gmres, ZeroRightHandSideAndExactGuessEndAtOnce)
{
    Problem problem = RandomProblem(6, 31, 1.0);
    std::fill(problem.b.begin(), problem.b.end(), 0.0);
    std::vector<double> guess(6, 5.0);
    {
        CapturedUnits units;
        Settings settings{6, 0};
        // A guess of fives shows that the solution is really set to zero, rather than the guess
        // being handed back.
        settings.initialGuess = &guess;
        Outcome out = RunGmres(problem, settings);
        EXPECT_EQ(out.info[0], 0);
        EXPECT_EQ(out.info[1], 0);
        EXPECT_EQ(out.products, 0);
        EXPECT_EQ(out.x, std::vector<double>(6, 0.0));
        std::vector<std::string> texts = units.Texts(6);
        // Other warnings can come first, such as the one for the iteration limit left at -1, so
        // the lines are compared from the end.
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(texts[texts.size() - 3], " WARNING GMRES : ");
        EXPECT_EQ(texts[texts.size() - 2], "       Null right hand side");
        EXPECT_EQ(texts[texts.size() - 1], "       solution set to zero");
    }
    // Integer system with an integer solution: the residual of the exact
    // guess is exactly zero.
    Problem exact{3, {2, 1, 0, -1, 3, 1, 0, 1, 4}, {}};
    const std::vector<double> solution = {1.0, -2.0, 3.0};
    for (int i = 0; i < 3; ++i) {
        double sum = 0.0;
        for (int j = 0; j < 3; ++j) sum += exact.a[i + j * 3] * solution[j];
        // b becomes (4, -2, 10). These small integers are exact in double precision, so no
        // rounding disturbs the zero residual.
        exact.b.push_back(sum);
    }
    CapturedUnits units;
    Settings settings{3, 3};
    settings.initialGuess = &solution;
    Outcome out = RunGmres(exact, settings);
    EXPECT_EQ(out.info[0], 0);
    EXPECT_EQ(out.info[1], 0);
    EXPECT_EQ(out.x, solution);
    std::vector<std::string> texts = units.Texts(6);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "       Intial residual is zero");
    EXPECT_EQ(texts[texts.size() - 1], "       initial guess is solution");
}

TEST(Gmres, SingularSystemStopsAfterTheIterationLimit)
{
    // The last row is zero and b has a nonzero last element: no solution.
    Problem problem = RandomProblem(8, 41, 1.0);
    // Whatever x is, the last component of b - A x stays 1, so the residual norm can never fall
    // below 1.
    for (int j = 0; j < 8; ++j) problem.a[7 + j * 8] = 0.0;
    problem.b[7] = 1.0;
    CapturedUnits units;
    Settings settings{4, 3};
    settings.maxIterations = 20;
    Outcome out = RunGmres(problem, settings);
    EXPECT_EQ(out.info[0], -4);
    // The limit counts single iterations across restarts: 20 is five cycles of m = 4.
    EXPECT_EQ(out.info[1], 20);
    for (double v : out.x) EXPECT_TRUE(std::isfinite(v));
    std::vector<std::string> texts = units.Texts(6);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "       No convergence after 20 iterations ");
}

TEST(Gmres, ParameterChecks)
{
    const Problem problem = RandomProblem(5, 51, 1.0);
    struct Case {
        const char* name;
        int n;
        int m;
        int preconditioning;
        int lworkShortBy;
        int nloc;
        int info;
        std::vector<std::string> errorLines;
    };
    // The needed sizes for n = 5 are 37 for m = 1 and 65 for m = 3. The fourth case gets 17, too
    // little for m = 1. The last gets 40, which would hold m = 1, but with nloc different from n
    // the driver is expected to stop instead of reducing m.
    const Case cases[] = {
        {"n = 0", 0, 3, 0, 0, 0, -1, {" ERROR GMRES : ", "     N < 1 "}},
        {"m = 0", 5, 0, 0, 0, 0, -2, {" ERROR GMRES : ", "     M < 1 "}},
        {"preconditioner left at its default", 5, 3, 4, 0, 0, -5,
         {" ERROR GMRES : ", "     Undefined preconditioner "}},
        {"no m fits", 5, 1, 0, 20, 0, -3,
         {" ERROR GMRES : ", "     Not enough space for the problem", "     the space does not permit any m"}},
        {"distributed and too small", 5, 3, 0, 25, 4, -3, {" ERROR GMRES : ", "     Not enough space for the problem"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedUnits units;
        Problem p = problem;
        // Only n changes; a and b keep their five-row contents, and with n = 0 the loops that read
        // them do not run.
        p.n = c.n;
        Settings settings{c.m, 0, c.preconditioning};
        settings.lworkShortBy = c.lworkShortBy;
        settings.nloc = c.nloc;
        Outcome out = RunGmres(p, settings);
        EXPECT_EQ(out.info[0], c.info);
        std::vector<std::string> texts = units.Texts(6);
        ASSERT_GE(texts.size(), c.errorLines.size());
        std::vector<std::string> last(texts.end() - c.errorLines.size(), texts.end());
        EXPECT_EQ(last, c.errorLines);
    }
}

TEST(Gmres, ParametersAreMendedWithWarnings)
{
    const Problem problem = RandomProblem(6, 61, 1.0);
    {
        // m > n becomes n; the solve goes on.
        CapturedUnits units;
        Outcome out = RunGmres(problem, {9, 3});
        EXPECT_EQ(out.m, 6);
        EXPECT_EQ(out.info[0], 0);
        std::string all = units.Joined();
        EXPECT_NE(all.find(" WARNING GMRES : \n       For M = 9 optimal value \n       for LWORK =  "),
                  std::string::npos);
        EXPECT_NE(all.find("       Parameter M bigger than N\n       New value for M 6\n"), std::string::npos);
    }
    {
        // A workspace one short for m = 4 gives m = 3.
        CapturedUnits units;
        Settings settings{4, 0};
        settings.lworkShortBy = 1;
        // The shorter restart may take more than the default limit of N = 6 iterations. For the
        // sizes, m = 4 needs 91 and gets 90, while m = 3 needs only 73.
        settings.maxIterations = 100;
        Outcome out = RunGmres(problem, settings);
        EXPECT_EQ(out.m, 3);
        EXPECT_EQ(out.info[0], 0);
        EXPECT_NE(units.Joined().find("       Workspace too small for M\n       New value for M 3\n"),
                  std::string::npos);
    }
    {
        // Unknown orthogonalisation and a missing iteration limit.
        CapturedUnits units;
        Outcome out = RunGmres(problem, {6, 9});
        EXPECT_EQ(out.info[0], 0);
        std::string all = units.Joined();
        EXPECT_NE(all.find("       Undefined orthogonalisation \n       Default MGS \n"), std::string::npos);
        EXPECT_NE(all.find("       Negative max number of iterations\n       Default N \n"), std::string::npos);
    }
}

TEST(GmresSolver, SolvesRowMajorSystemsAndSizesItsWorkspace)
{
    const int n = 3;
    double a[9] = {4, -1, 0.5, 2, 5, -1, 0, 1, 3};  // row-major
    double b[3] = {1, 2, 3}, x[3] = {0, 0, 0}, x0[3] = {0, 0, 0};
    solvers::GmresSolver solver(a, b, x, x0, n);
    CapturedUnits units;
    ASSERT_EQ(solver.Init(), 1);
    EXPECT_EQ(solver.Restart(), 3);
    // For n = m = 3 this is 9 + 24 + 18 + 1 = 52, the size with 6 n in the formula of RunGmres.
    EXPECT_EQ(solver.WorkspaceLength(), 52);
    ASSERT_EQ(solver.Solve(), 1) << solver.Message();
    EXPECT_EQ(solver.Message(), "");
    // LAPACK on the transpose of the row-major array (= A by columns).
    Problem p{n, {}, {1, 2, 3}};
    // The outer loop runs over columns, so the row-major array is appended column by column: 4, 2,
    // 0, then -1, 5, 1, and so on.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) p.a.push_back(a[i * n + j]);
    std::vector<double> reference = LapackSolve(p);
    EXPECT_LT(RelativeError(std::vector<double>(x, x + 3), reference), 1e-12);
    EXPECT_EQ(a[1], -1.0);  // A keeps its values
}

TEST(GmresSolver, HilbertAndRandomSystems)
{
    // The tolerance bounds ||b - A x|| / ||b||, so the Hilbert matrix is kept
    // small enough for that to be reachable.
    for (int n : {4, 60, 150}) {
        SCOPED_TRACE(n);
        Problem p;
        if (n == 4) {
            p = {n, std::vector<double>(n * n), RandomVector(n, 3)};
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) p.a[i + j * n] = 1.0 / (i + j + 1);
        } else {
            p = RandomProblem(n, 70 + n, 1.0);
        }
        std::vector<double> rowMajor(n * n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) rowMajor[i * n + j] = p.a[i + j * n];
        std::vector<double> b = p.b, x(n, 0.0), x0(n, 0.0);
        solvers::GmresSolver solver(rowMajor.data(), b.data(), x.data(), x0.data(), n);
        CapturedUnits units;
        // Solve is called without Init, so it has to set up the workspace and restart length
        // itself.
        ASSERT_EQ(solver.Solve(), 1) << solver.Message();
        EXPECT_LE(BackwardError(p, x), 1e-11);
        // The restart length is n up to a cap of 100: 4, 60, and 100 for n = 150, the one size
        // here where a restart is possible.
        EXPECT_EQ(solver.Restart(), std::min(n, 100));
        // The 4 x 4 Hilbert matrix has a condition number of about 15,000, so a residual of 1e-11
        // can still mean an error near 1e-7, and the comparison with LAPACK would be too strict.
        if (n != 4) {
            EXPECT_LT(RelativeError(x, LapackSolve(p)), 1e-10);
        }
    }
}

TEST(GmresSolver, FailuresGiveTheirMessages)
{
    {
        solvers::GmresSolver solver(nullptr, nullptr, nullptr, nullptr, 3);
        EXPECT_EQ(solver.Init(), 0);
        EXPECT_EQ(solver.Message(), "Matrices or vectors not given in initializing Solver");
        EXPECT_EQ(solver.Solve(), 0);
    }
    {
        // Singular: no convergence within 100 iterations; x is left alone.
        const int n = 4;
        // Row two is twice row one, but b has 1 and 0 there, so the equations contradict each
        // other and the residual cannot reach zero.
        double a[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 1, 0};
        double b[4] = {1, 0, 0, 0}, x[4] = {9, 9, 9, 9}, x0[4] = {};
        solvers::GmresSolver solver(a, b, x, x0, n);
        CapturedUnits units;
        EXPECT_EQ(solver.Solve(), 0);
        EXPECT_EQ(solver.Message(), "No convergence");
        EXPECT_EQ(solver.Info()[1], 100);
        EXPECT_EQ(x[0], 9.0);
    }
    {
        // b = 0 counts as success, so x must be overwritten with zeros even though x and x0 start
        // with other values.
        double a[4] = {1, 0, 0, 1}, b[2] = {0, 0}, x[2] = {7, 7}, x0[2] = {1, 1};
        solvers::GmresSolver solver(a, b, x, x0, 2);
        CapturedUnits units;
        EXPECT_EQ(solver.Solve(), 1);
        EXPECT_EQ(x[0], 0.0);
        EXPECT_EQ(x[1], 0.0);
    }
}

}  // namespace
