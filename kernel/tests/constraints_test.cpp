// The constraint solver: inputs chosen so that the model's residuals vanish
// at every step, the solve at the start, the end of a constrained run and
// the solver's error texts.

#include <cmath>
#include <string>

#include "enginemodel.h"
#include "kernel/constraints/constraintsolver.h"

namespace {

using enginetest::MakeMethod;
using enginetest::Method;
using kerneltest::Output;
using kerneltest::Outputs;

// A point driven along x with x' = cos t and held on the unit circle by the
// speed u of its y coordinate: residual x^2 + y^2 - 1. From (0, 1) the point
// stays at (sin t, cos t) and u follows -sin t.
struct CircleModel {
    // Working cells of the instructions: a first holds x^2 and then the sum x^2 + y^2, b holds
    // y^2.
    double t = 0.0, c = 0.0, a = 0.0, b = 0.0;
    // The solver varies u until residual vanishes; u0 is the cell its first guess is read from.
    double u = 0.0, residual = 0.0, u0 = 0.0;
    double one = 1.0, exitCount = 0.0;

    // Wires the instructions to this object's cells by address, so the model must stay in place
    // for as long as the simulator runs them. The order within each list matters, since an
    // instruction reads what earlier ones wrote.
    void Build(Simulator& s)
    {
        s.AllocateStatesAndRates(2, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 0.0;
        s.GetKorvexInitialStates()[1] = 1.0;
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        s.AddDynamicInstruction("tim", &t, nullptr, nullptr);
        s.AddDynamicInstruction("cos", &c, &t, nullptr);
        s.AddDynamicInstruction("mov", &f[0], &c, nullptr);
        s.AddDynamicInstruction("mov", &f[1], &u, nullptr);
        // The constraint stands in the dynamic list while its residual is computed by the output
        // list, so a trial value of u can be judged only after the output instructions have run as
        // well.
        s.AddDynamicInstruction("constraint", &u, &residual, &u0);
        s.AddOutputInstruction("mul", &a, &x[0], &x[0]);
        s.AddOutputInstruction("mul", &b, &x[1], &x[1]);
        s.AddOutputInstruction("add", &a, &a, &b);
        s.AddOutputInstruction("sub", &residual, &a, &one);
        s.AddExitInstruction("add", &exitCount, &exitCount, &one);
    }
};

// Adds nothing to the base fixture, whose simulator member serves the tests that need a single
// run.
class Constraints : public kerneltest::EngineTest {};

// Allowed errors of one method at the step size below; another step size would need other bounds.
struct MethodBounds {
    Method method;
    double position;  // |y - cos t| at the output points
    double speed;     // |u + sin(t - h)|: u is constant over the two steps ending at t
};

const double stepSize = 0.01;

const MethodBounds methodBounds[] = {
    {Method::Euler, 1e-2, 2e-2},
    {Method::AdamsBashforth2, 1e-4, 1e-2},  // its history mixes in the u of the steps before
    {Method::RungeKutta2, 1e-4, 1e-3},
    {Method::RungeKutta4, 1e-7, 1e-4},
};

// Runs each method twice, with a row after every solved step and with rows every 0.1, and checks
// the start, each row and the end of the run.
TEST_F(Constraints, APointHeldOnACircleMeetsTheConstraintAtEveryOutputPointAndTheRunEndsNormally)
{
    for (const MethodBounds& m : methodBounds) {
        for (int grid = 0; grid <= 1; ++grid) {
            SCOPED_TRACE(std::string(MethodName(m.method)) + (grid ? " on the output grid" : " every step"));
            // The collected messages outlive one pass of the loop, so they are emptied here;
            // otherwise the check that none were given could fail on an earlier pass.
            Outputs().clear();
            Simulator s;
            CircleModel model;
            model.Build(s);
            // Adding the constraint instruction is what gives the simulator a solver.
            ASSERT_NE(s.GetConstraintSolver(), nullptr);
            auto method = MakeMethod(m.method, &s, stepSize);
            s.SetIntegrationMethod(method.get());
            s.outputAfterEach = grid;
            s.outputAfterEachTime = 0.1;
            ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
            double* x = s.GetKorvexIndepStates();
            EXPECT_NEAR(x[0] * x[0] + x[1] * x[1], 1.0, 1e-5);
            EXPECT_EQ(s.time, 0.0) << "the run starts at the start time";
            int points = 0;
            while (s.OneSimulationStep()) {
                ++points;
                const double t = s.time;
                EXPECT_NEAR(x[0] * x[0] + x[1] * x[1], 1.0, 1e-5) << "t = " << t;
                EXPECT_NEAR(x[1], std::cos(t), m.position) << "t = " << t;
                // One value of u serves the whole span from t - 2h to t, so it is compared with
                // the exact speed at the middle of the span, t - h.
                EXPECT_NEAR(model.u, -std::sin(t - stepSize), m.speed) << "t = " << t;
            }
            // Two steps of 0.01 per solve give about 50 rows over the run, and the grid of 0.1
            // gives about 10; the bounds leave room for rounding at the ends.
            EXPECT_GT(points, grid ? 8 : 40);
            EXPECT_GE(s.time, 1.0 - 1e-9);
            EXPECT_TRUE(Outputs().empty()) << Outputs().front().text;
            EXPECT_EQ(s.IsEverythingOk(), 1);
            EXPECT_EQ(model.exitCount, 1.0) << "the end-of-run actions run once, outside the solves";
            EXPECT_EQ(s.OneSimulationStep(), 0) << "a finished run stays finished";
        }
    }
}

TEST_F(Constraints, EachEvaluationGoesTwoStepsForwardFromTheRememberedState)
{
    CircleModel model;
    model.Build(simulator);
    // 0.125 and its multiples are exact in binary, so the output times below can be compared for
    // equality.
    auto method = MakeMethod(Method::RungeKutta4, &simulator, 0.125);
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    SimulatorConstraintSolver* solver = simulator.GetConstraintSolver();
    EXPECT_EQ(solver->referenceStep, 0.25);
    // The start has a solve of its own, so its evaluations are set apart from those of the four
    // steps.
    const int atStart = solver->evaluationCount;
    EXPECT_GE(atStart, 2) << "hybrd1 needs at least count + 1 evaluations";
    std::vector<double> times;
    while (simulator.OneSimulationStep()) times.push_back(simulator.time);
    EXPECT_EQ(times, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    EXPECT_GE(solver->evaluationCount, atStart + 4 * 2);

    // The description is appended to the text passed in, so the line already there must survive in
    // front of it.
    MyCString text("Steps: 8\r\n");
    simulator.GetResultsDescription(text);
    EXPECT_EQ(std::string(text),
              "Steps: 8\r\nNumber of constraint solving evaluations: " + std::to_string(solver->evaluationCount));
}

TEST_F(Constraints, TheStartingValueComesFromItsCellOrIsZero)
{
    // u (u - 3) = 0 has the roots 0 and 3: the start decides which is found.
    struct Case {
        bool withCell;
        double start;
        double root;
    };
    // Without a cell the guess is 0, already a root. From 2.5 a Newton step gives 2.5 + 1.25 / 2 =
    // 3.125, close to 3; from 0.2 it gives about -0.015, close to 0.
    const Case cases[] = {{false, 0.0, 0.0}, {true, 2.5, 3.0}, {true, 0.2, 0.0}};
    for (const Case& c : cases) {
        Simulator s;
        // u holds 7 beforehand, which lies on the side of root 3, so finding 0 without a start
        // cell shows that the old content of u is not the guess.
        double u = 7.0, r = 0.0, start = c.start, three = 3.0, d = 0.0, one = 1.0;
        s.AllocateStatesAndRates(1, 0, 0, 0);
        // The state x' = 1 only gives the method something to integrate; the residual does not
        // depend on it.
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
        s.AddOutputInstruction("sub", &d, &u, &three);
        s.AddOutputInstruction("mul", &r, &u, &d);
        s.AddOutputInstruction("constraint", &u, &r, c.withCell ? &start : nullptr);
        auto method = MakeMethod(Method::Euler, &s, 0.1);
        s.SetIntegrationMethod(method.get());
        ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
        EXPECT_NEAR(u, c.root, 1e-5) << "start " << c.start;
    }
}

TEST_F(Constraints, AnInputWhoseSquareIsTwoIsTheSquareRootOfTwo)
{
    // The guess is 1 because the slope of u^2 - 2 is zero at u = 0, which would leave the solver
    // no direction to move in.
    double u = 0.0, r = 0.0, start = 1.0, two = 2.0, sq = 0.0, one = 1.0;
    simulator.AllocateStatesAndRates(1, 0, 0, 0);
    simulator.AddDynamicInstruction("mov", simulator.GetKorvexIndepRates(), &one, nullptr);
    simulator.AddOutputInstruction("mul", &sq, &u, &u);
    simulator.AddOutputInstruction("sub", &r, &sq, &two);
    simulator.AddOutputInstruction("constraint", &u, &r, &start);
    auto method = MakeMethod(Method::RungeKutta2, &simulator, 0.1);
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    EXPECT_NEAR(u, std::sqrt(2.0), 1e-5);
    while (simulator.OneSimulationStep()) EXPECT_NEAR(u, std::sqrt(2.0), 1e-5);
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(Constraints, AResidualThatIgnoresTheInputFailsTheStartWithItsText)
{
    CircleModel model;
    // A residual fixed at 1 can't be brought to zero by any u.
    double u = 0.0, constant = 1.0;
    model.Build(simulator);
    // This second constraint joins the circle's own, which can be solved, so one hopeless residual
    // is enough to fail the whole start.
    simulator.AddOutputInstruction("constraint", &u, &constant, nullptr);
    auto method = MakeMethod(Method::Euler, &simulator, 0.1);
    simulator.SetIntegrationMethod(method.get());
    EXPECT_EQ(simulator.Initialize(0.0, 1.0), 0);
    ASSERT_FALSE(Outputs().empty());
    EXPECT_EQ(Outputs().front(),
              (Output{'e', "Error determining constraint variables: iteration for constraints is not making good progress."}));
    EXPECT_EQ(model.exitCount, 1.0) << "a failed start runs the end-of-run actions";
}

TEST_F(Constraints, AModelErrorInsideATrialIsReportedOnceAndFailsTheStep)
{
    // From t = 0.5 the dynamic list takes the square root of -1.
    CircleModel model;
    // Before t = 0.5 the flag is 0 and the root is taken of -0, which is no error; from then on
    // the argument is 1 * -1 = -1.
    double half = 0.5, minusOne = -1.0, flag = 0.0, arg = 0.0, root = 0.0;
    model.Build(simulator);
    simulator.AddDynamicInstruction("stp", &flag, &half, nullptr);
    simulator.AddDynamicInstruction("mul", &arg, &flag, &minusOne);
    simulator.AddDynamicInstruction("sqt", &root, &arg, nullptr);
    auto method = MakeMethod(Method::RungeKutta4, &simulator, 0.05);
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    int steps = 0;
    while (simulator.OneSimulationStep()) ++steps;
    // Each solve covers 2 * 0.05 = 0.1, so several steps succeed before one reaches t = 0.5, and
    // the run can't get as far as 0.6.
    EXPECT_GT(steps, 2);
    EXPECT_LT(simulator.time, 0.6);
    // The solver may try several values of u in one step, yet the failure must leave a single
    // message.
    ASSERT_EQ(Outputs().size(), 1u);
    EXPECT_EQ(Outputs().front().kind, 'e');
    EXPECT_NE(Outputs().front().text.find("sqrt"), std::string::npos) << Outputs().front().text;
    EXPECT_EQ(simulator.IsEverythingOk(), 0);
    // Unlike a failed start, a step that fails on a model error doesn't run the end-of-run
    // actions.
    EXPECT_EQ(model.exitCount, 0.0);
}

TEST_F(Constraints, AStopRequestEndsAConstrainedRunNormally)
{
    CircleModel model;
    model.Build(simulator);
    auto method = MakeMethod(Method::RungeKutta2, &simulator, 0.05);
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    // The request comes between steps: the next call returns 0, runs the end-of-run actions once
    // and leaves the simulator in order, with no message.
    simulator.StopSimulation();
    EXPECT_EQ(simulator.OneSimulationStep(), 0);
    EXPECT_TRUE(Outputs().empty());
    EXPECT_EQ(model.exitCount, 1.0);
    EXPECT_EQ(simulator.IsEverythingOk(), 1);
}

TEST_F(Constraints, ANewModelHasNoSolverAndNothingToDescribe)
{
    CircleModel model;
    model.Build(simulator);
    ASSERT_NE(simulator.GetConstraintSolver(), nullptr);
    EXPECT_EQ(simulator.GetConstraintSolver()->constraints.count, 1);
    // Clearing the instructions drops the solver together with its constraints, so a pointer
    // obtained earlier must not be used after this.
    simulator.ClearInstructions();
    EXPECT_EQ(simulator.GetConstraintSolver(), nullptr);
    // With no solver there is nothing to append, so the text has to come back as it was.
    MyCString text("unchanged");
    simulator.GetResultsDescription(text);
    EXPECT_EQ(std::string(text), "unchanged");
}

}  // namespace
