// Linearisation of simulation models with known Jacobians: a
// mass-spring-damper, a pendulum around both equilibria, a two-input
// two-output system (one input/output pair at a time, with a direct
// feed-through), a discrete system, parameter sensitivities, and the
// restoration of the simulator afterwards; a point that is not finite is
// refused.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "kernel/simulator.h"
#include "simulator/linearisation/linearisation.h"
#include "simulator/linearisation/linearisationexports.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "modelfiletest.h"
#include "simulatortest.h"

namespace {

// Fixture for models built instruction by instruction. A test allocates states, adds instructions
// on the addresses of its own variables, sets the operating point and calls Linearise; it then
// compares the arrays kept here and lets AfterCalculationOfABCD put the simulator back. Variables
// used as operands must live as long as the model is evaluated.
class LinearisationTest : public simtest::EulerModelTest {
protected:
    // Adds p = q op r to the dynamic part, so "sub" gives q - r. Operations with one operand, such
    // as "mov" and "sin", leave r null.
    void Dyn(const char* op, double* p, double* q, double* r = nullptr) { AddDynamicInstruction(sim, op, p, q, r); }
    // The states and rates are looked up at each call, so X and Xdot are of use only after
    // ModelAllocateStatesAndRates.
    double* X() { return GetIndepStates(sim); }
    double* Xdot() { return GetIndepRates(sim); }

    // The linearisation through the export, n states; at the current state.
    int Linearise(int n, double* input, double* output, int useCurrent = 1)
    {
        // The arrays are filled with zeros before each call, so no entry of an earlier
        // linearisation can pass for a result. The matrix a is stored row by row: a[i * n + j] is
        // the change of rate i with state j.
        point.assign(n, 0);
        initial.assign(n, 0);
        rates.assign(n, 0);
        a.assign(n * n, 0);
        b.assign(n, 0);
        c.assign(n, 0);
        return DetermineABCD(model, useCurrent, point.data(), initial.data(), rates.data(), a.data(), b.data(),
                             c.data(), &d, input, output, &inputValue, &outputValue, 1e-6, 1e-6);
    }

    std::vector<double> point, initial, rates, a, b, c;
    // One input and one output are linearised at a time, so d and both values are single numbers.
    double d = 0, inputValue = 0, outputValue = 0;
    // Cells for intermediate results of the instructions.
    double t[6] = {};
};

TEST_F(LinearisationTest, MassSpringDamperIsRecoveredAndRestored)
{
    // x' = v, v' = (u - k x - c v) / m, y = x.
    double mass = 2, spring = 3, damping = 0.5, u = 0.25, y = 0;
    ASSERT_EQ(ModelAllocateStatesAndRates(model, 2, 0, 0, 0), 1);
    Dyn("mov", &Xdot()[0], &X()[1]);
    // The rate of v is built in steps: t0 = k x, t1 = c v, t2 = u - t0, t3 = t2 - t1, and finally
    // t3 / m. The order matters, as each instruction reads what the ones before it wrote.
    Dyn("mul", &t[0], &spring, &X()[0]);
    Dyn("mul", &t[1], &damping, &X()[1]);
    Dyn("sub", &t[2], &u, &t[0]);
    Dyn("sub", &t[3], &t[2], &t[1]);
    Dyn("div", &Xdot()[1], &t[3], &mass);
    AddOutputInstruction(sim, "mov", &y, &X()[0], nullptr);
    // The initial state differs from the current one (0.7 against 1.5), so the checks can tell
    // which of the two was used and which was put back.
    GetInitialStates(sim)[0] = 0.7;
    X()[0] = 1.5;
    X()[1] = -0.5;
    ASSERT_EQ(Linearise(2, &u, &y), 1);
    // With these numbers the rows are 0, 1 and -1.5, -0.25, and the second entry of B is 0.5.
    const double wantA[] = {0, 1, -spring / mass, -damping / mass};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], wantA[i], 1e-8) << i;
    EXPECT_NEAR(b[0], 0, 1e-8);
    EXPECT_NEAR(b[1], 1 / mass, 1e-8);
    EXPECT_NEAR(c[0], 1, 1e-8);
    EXPECT_NEAR(c[1], 0, 1e-8);
    EXPECT_NEAR(d, 0, 1e-8);
    // The operating point is the current state, while initial reports the initial states as they
    // were before the call.
    EXPECT_EQ(point, (std::vector<double>{1.5, -0.5}));
    EXPECT_EQ(initial, (std::vector<double>{0.7, 0}));
    // (0.25 - 4.5 + 0.25) / 2 = -2.
    EXPECT_NEAR(rates[1], (u - spring * 1.5 + damping * 0.5) / mass, 1e-12);
    EXPECT_EQ(inputValue, 0.25);
    EXPECT_EQ(outputValue, 1.5);
    // The initial states took the operating point; afterwards they are back.
    EXPECT_EQ(GetInitialStates(sim)[0], 1.5);
    AfterCalculationOfABCD(model, 0, 0, 0, 0, 0);
    EXPECT_EQ(GetInitialStates(sim)[0], 0.7);
    EXPECT_EQ(X()[0], 1.5);
    EXPECT_EQ(u, 0.25);
    // The first call gave the kept arrays back, so a second one finds nothing to restore and says
    // so in the log.
    AfterCalculationOfABCD(model, 0, 0, 0, 0, 0);
    EXPECT_EQ(simtest::LastLogLine(), "Error: no arrays to set back");
}

TEST_F(LinearisationTest, PendulumAroundBothEquilibria)
{
    // theta' = w, w' = -(g/l) sin(theta) - d w + u, y = theta.
    double gl = 9.81 / 0.5, damping = 0.3, u = 0, y = 0;
    ASSERT_EQ(ModelAllocateStatesAndRates(model, 2, 0, 0, 0), 1);
    Dyn("mov", &Xdot()[0], &X()[1]);
    Dyn("sin", &t[0], &X()[0]);
    Dyn("mul", &t[1], &gl, &t[0]);
    Dyn("mul", &t[2], &damping, &X()[1]);
    Dyn("add", &t[3], &t[1], &t[2]);
    Dyn("sub", &Xdot()[1], &u, &t[3]);
    AddOutputInstruction(sim, "mov", &y, &X()[0], nullptr);
    // At theta = 0 the entry -gl cos(theta) is -19.62, the hanging pendulum; at pi it is +19.62,
    // the upright one. The sign change shows that the model is linearised at the given state.
    for (double theta : {0.0, std::numbers::pi}) {
        X()[0] = theta;
        X()[1] = 0;
        ASSERT_EQ(Linearise(2, &u, &y), 1);
        const double wantA[] = {0, 1, -gl * std::cos(theta), -damping};
        // The tolerance is wider than for the linear models, because the sine is curved around the
        // operating point.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], wantA[i], 1e-6) << theta << " " << i;
        EXPECT_NEAR(b[1], 1, 1e-8);
        EXPECT_NEAR(c[0], 1, 1e-8);
        // Restores the simulator before the next angle is set, so that each pass starts from the
        // model's own arrays.
        AfterCalculationOfABCD(model, 0, 0, 0, 0, 0);
    }
}

TEST_F(LinearisationTest, AlgebraicLoopIsEliminated)
{
    // x' = -x + a with the loop a = g = a/2 + x^2 + u, so a = 2 x^2 + 2 u;
    // y = a + x. At x0: A = 4 x0 - 1, B = 2, C = 4 x0 + 1, D = 2.
    double u = 0.1, y = 0, half = 0.5;
    ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 1, 0), 1);
    Simulator* s = SimulatorFromIndex(sim);
    ASSERT_NE(s, nullptr);
    // One state and one loop variable were asked for. The loop has an input cell, the value
    // assumed for a, and an output cell, the value the equations give; at a solution both are
    // equal.
    ASSERT_EQ(s->GetRealNrAlgLoop(), 1);
    double* loopIn = s->GetRealAlgLoopIn();
    double* loopOut = s->GetRealAlgLoopOut();
    Dyn("mul", &t[0], &half, &loopIn[0]);
    Dyn("mul", &t[1], &X()[0], &X()[0]);
    Dyn("add", &t[2], &t[0], &t[1]);
    Dyn("add", &loopOut[0], &t[2], &u);
    Dyn("sub", &Xdot()[0], &loopIn[0], &X()[0]);
    Dyn("add", &y, &loopIn[0], &X()[0]);
    const double x0 = 1.5;
    X()[0] = x0;
    // Starts the loop at its solution: a = 2 * 2.25 + 0.2 = 4.7, and indeed 4.7 / 2 + 2.25 + 0.1 =
    // 4.7.
    loopIn[0] = 2 * x0 * x0 + 2 * u;
    // The arrays get room for two states although the model has one; only the first entries are
    // compared.
    ASSERT_EQ(Linearise(2, &u, &y), 1);
    // At x0 = 1.5 this gives A = 5 and C = 7. The loop variable depends on x and u, and its
    // derivatives 4 x0 and 2 must be carried into all four results.
    EXPECT_NEAR(a[0], 4 * x0 - 1, 1e-6);
    EXPECT_NEAR(b[0], 2, 1e-6);
    EXPECT_NEAR(c[0], 4 * x0 + 1, 1e-6);
    EXPECT_NEAR(d, 2, 1e-6);
    AfterCalculationOfABCD(model, 0, 0, 0, 0, 0);
    EXPECT_EQ(X()[0], x0);
}

TEST_F(LinearisationTest, TwoInputTwoOutputPairs)
{
    // x1' = -2 x1 + x2 + u1, x2' = -x2 + 3 u2, y1 = x1 + 4 u2, y2 = x2.
    double u1 = 0.1, u2 = -0.2, y1 = 0, y2 = 0, two = 2, three = 3, four = 4;
    ASSERT_EQ(ModelAllocateStatesAndRates(model, 2, 0, 0, 0), 1);
    Dyn("mul", &t[0], &two, &X()[0]);
    Dyn("sub", &t[1], &X()[1], &t[0]);
    Dyn("add", &Xdot()[0], &t[1], &u1);
    Dyn("mul", &t[2], &three, &u2);
    Dyn("sub", &Xdot()[1], &t[2], &X()[1]);
    AddOutputInstruction(sim, "mul", &t[4], &four, &u2);
    AddOutputInstruction(sim, "add", &y1, &X()[0], &t[4]);
    AddOutputInstruction(sim, "mov", &y2, &X()[1], nullptr);
    // Each row picks an input and an output with the B, C and D expected for them; A is the same
    // for all pairs. Only u2 with y1 has a direct path, hence D = 4 there.
    const struct {
        double* input;
        double* output;
        double b0, b1, c0, c1, d;
    } pairs[] = {{&u1, &y1, 1, 0, 1, 0, 0}, {&u2, &y1, 0, 3, 1, 0, 4}, {&u2, &y2, 0, 3, 0, 1, 0}};
    for (const auto& p : pairs) {
        ASSERT_EQ(Linearise(2, p.input, p.output), 1);
        const double wantA[] = {-2, 1, 0, -1};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], wantA[i], 1e-8);
        EXPECT_NEAR(b[0], p.b0, 1e-8);
        EXPECT_NEAR(b[1], p.b1, 1e-8);
        EXPECT_NEAR(c[0], p.c0, 1e-8);
        EXPECT_NEAR(c[1], p.c1, 1e-8);
        EXPECT_NEAR(d, p.d, 1e-8);
        AfterCalculationOfABCD(model, 0, 0, 0, 0, 0);
    }
    // The input of the last pairs has its own value again after the linearisations.
    EXPECT_EQ(u2, -0.2);
}

TEST_F(LinearisationTest, DiscreteSystem)
{
    // s(k+1) = 0.5 s + 0.4 s2 + u, s2(k+1) = s, y = 2 s2 + 0.1 u.
    const int system = CreateDiscreteSystem(sim, "dsys", 0);
    ASSERT_GE(system, 0);
    ASSERT_EQ(AllocateDiscreteStatesAndRates(sim, system, 2), 1);
    // For a discrete system the "rates" are the states of the next step, so next[0] receives
    // s(k+1) and next[1] the old s[0].
    double* s = GetDiscreteStates(sim, system);
    double* next = GetDiscreteRates(sim, system);
    double half = 0.5, c04 = 0.4, two = 2, tenth = 0.1, u = 1, y = 0;
    AddDiscreteInstruction(sim, system, "mul", &t[0], &half, &s[0]);
    AddDiscreteInstruction(sim, system, "mul", &t[1], &c04, &s[1]);
    AddDiscreteInstruction(sim, system, "add", &t[2], &t[0], &t[1]);
    AddDiscreteInstruction(sim, system, "add", &next[0], &t[2], &u);
    AddDiscreteInstruction(sim, system, "mov", &next[1], &s[0], nullptr);
    AddDiscreteInstruction(sim, system, "mul", &t[3], &two, &s[1]);
    AddDiscreteInstruction(sim, system, "mul", &t[4], &tenth, &u);
    AddDiscreteInstruction(sim, system, "add", &y, &t[3], &t[4]);
    // With s2 = -1 the output at an input of 0.5 is -2 + 0.05 = -1.95, which is checked below.
    s[0] = 3;
    s[1] = -1;
    // The input value is given as 0.5 while u still holds 1, so the checks on yv and u show which
    // of the two was used.
    double pt[2], init[2], rt[2], A[4], B[2], C[2], D = 0, uv = 0.5, yv = 0;
    linearisation::AbcdArguments io{1, pt, init, rt, A, B, C, &D, &u, &y, &uv, &yv, 1e-6, 0};
    ASSERT_EQ(linearisation::DetermineDiscreteABCD(*ModelFromIndex(model), io, system), 1);
    const double wantA[] = {0.5, 0.4, 1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(A[i], wantA[i], 1e-8);
    EXPECT_NEAR(B[0], 1, 1e-8);
    EXPECT_NEAR(B[1], 0, 1e-8);
    EXPECT_NEAR(C[0], 0, 1e-8);
    EXPECT_NEAR(C[1], 2, 1e-8);
    EXPECT_NEAR(D, 0.1, 1e-8);
    EXPECT_NEAR(yv, -2 + 0.05, 1e-12);  // at the given input 0.5
    EXPECT_EQ(u, 0.5);
}

TEST_F(LinearisationTest, SensitivitiesAndRefusals)
{
    // y = p x + q: dy/dp = x, dy/dq = 1.
    double y = 0, tmp = 0;
    ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
    // AddVariable returns the cell that holds the parameter, and the instructions below read it
    // from there. Both cells are checked first, because the test writes through them.
    double* p = AddVariable(model, "p", 'P', 0, &t[0], 0, nullptr, nullptr);
    double* q = AddVariable(model, "q", 'P', 0, &t[1], 0, nullptr, nullptr);
    ASSERT_TRUE(p && q);
    *p = 2;
    *q = 5;
    AddOutputInstruction(sim, "mul", &tmp, p, &X()[0]);
    AddOutputInstruction(sim, "add", &y, &tmp, q);
    X()[0] = 3;
    // One entry for each parameter, in the order they were added: p, then q.
    double sens[2] = {};
    ASSERT_EQ(linearisation::DetermineS(*ModelFromIndex(model), 1, sens, &y), 1);
    EXPECT_NEAR(sens[0], 3, 1e-6);
    EXPECT_NEAR(sens[1], 1, 1e-6);
    // The parameter has its own value again after its sensitivity was found.
    EXPECT_EQ(*p, 2);
    // Missing arrays and meaningless steps are refused.
    double u = 0;
    // Only the array for the operating point is given; the other five are null.
    point.assign(1, 0);
    EXPECT_EQ(DetermineABCD(model, 1, point.data(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &u, &y,
                            &inputValue, &outputValue, 1e-6, 0),
              0);
    // One vector serves for all the arrays, since the two calls below are refused and no result is
    // read from it.
    std::vector<double> v(4);
    EXPECT_EQ(DetermineABCD(model, 1, v.data(), v.data(), v.data(), v.data(), v.data(), v.data(), &d, &u, &y,
                            &inputValue, &outputValue, NAN, 0),
              0);
    // Arrays and step are acceptable here, so only the model handle -1 can be the cause of the
    // refusal.
    EXPECT_EQ(DetermineABCD(-1, 1, v.data(), v.data(), v.data(), v.data(), v.data(), v.data(), &d, &u, &y,
                            &inputValue, &outputValue, 1e-6, 0),
              0);
}

// x' = v, v' = (F - c v - k x) / m, xout = x, read from a model file.
const char kMassSpringDamper[] = R"(Model msd version 1
#DParam 4
#real m
#real c
#real k
#real F
#DIncond 2
#real x0
#real v0
#DVariable 1
#real xout
#Dstate_ind 2
#real x
#real v
#DRate_ind 2
#real dx
#real dv
#DUnnamed 3
#real
#real
#real
#Edynamic 6
mov R0 s1
mul U0 P2 s0
mul U1 P1 s1
sub U2 P3 U1
sub U2 U2 U0
div R1 U2 P0
#Eoutputs 1
mov V0 s0
)";

// Fixture for the same mass-spring-damper read from a model file. The cells are found by their
// names in the file, and the arrays have a fixed size because the model has two states.
class LinearisationOfAFile : public simtest::ModelFileTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp leaves only that function; the macro makes this one
        // stop too, before it works on a model that was not set up.
        ASSERT_NO_FATAL_FAILURE(ModelFileTest::SetUp());
        // In the instructions P0 to P3 are m, c, k and F in the order of their list, s0 and s1 are
        // x and v, and R0 and R1 their rates.
        ASSERT_EQ(Load(kMassSpringDamper), 1);
        // The values are written after loading, straight into the model's cells: m = 2, c = 0.6, k
        // = 8, F = 4.
        for (const auto& [name, value] : {std::pair{"m", 2.0}, {"c", 0.6}, {"k", 8.0}, {"F", 4.0}})
            *Cell(name) = value;
    }
    double* Cell(const char* name) { return GetMemorySpace(model, name); }
    // F is the input and xout the output, so the results are the response of the position to the
    // force at the current state.
    int Linearise()
    {
        return DetermineABCD(model, 1, point, initial, rates, a, b, c, &d, Cell("F"), Cell("xout"), &u, &y, 1e-6,
                             1e-6);
    }
    double point[2] = {}, initial[2] = {}, rates[2] = {}, a[4] = {}, b[2] = {}, c[2] = {}, d = 0, u = 0, y = 0;
};

TEST_F(LinearisationOfAFile, AgreesWithTheClosedForm)
{
    ASSERT_EQ(Linearise(), 1);
    // A = [0 1; -k/m -c/m], B = [0; 1/m], C = [1 0], D = 0.
    const double want[] = {0, 1, -4, -0.3, 0, 0.5, 1, 0, 0};
    // Gathered in the order of want: the four entries of A row by row, then B, C and D. With the
    // values above, -k/m = -4, -c/m = -0.3 and 1/m = 0.5.
    const double got[] = {a[0], a[1], a[2], a[3], b[0], b[1], c[0], c[1], d};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], 1e-8) << i;
    AfterCalculationOfABCD(model, 0, 0, 0, 0, 0);
    // xout = x takes no parameter within one evaluation.
    double sensitivities[4] = {1, 1, 1, 1};
    // The entries, one for each of the four parameters, start at 1, so the zeros found afterwards
    // must have been written by the call.
    EXPECT_EQ(DetermineS(model, 1, sensitivities, 0, 0, Cell("xout")), 1);
    for (double s : sensitivities) EXPECT_EQ(s, 0.0);
}

// A parameter that is not a finite number makes the rates (and with them
// every entry) NaN or infinite: both calls fail and name the variables, and
// the model linearises again once the value is back.
TEST_F(LinearisationOfAFile, APointThatIsNotFiniteFails)
{
    // The three parameters enter the rate of v only, so the log names the parameter and "dv"; dx =
    // v stays finite and is not listed.
    const struct {
        const char* parameter;
        double value;
        const char* log;
    } cases[] = {
        {"k", NAN, "Error: Linearisation: the operating point is not finite (not a finite number: \"k\", \"dv\")"},
        {"F", INFINITY, "Error: Linearisation: the operating point is not finite (not a finite number: \"F\", \"dv\")"},
        {"c", -INFINITY, "Error: Linearisation: the operating point is not finite (not a finite number: \"c\", \"dv\")"},
    };
    for (const auto& t : cases) {
        // Kept so that the model can be linearised again at the end of the pass, and so that the
        // next case starts with one bad value only.
        const double kept = *Cell(t.parameter);
        *Cell(t.parameter) = t.value;
        EXPECT_EQ(Linearise(), 0) << t.parameter;
        EXPECT_EQ(simtest::LastLogLine(), t.log);
        // Also called after the failed linearisation, before DetermineS evaluates the model.
        AfterCalculationOfABCD(model, 0, 0, 0, 0, 0);
        double sensitivities[4] = {};
        EXPECT_EQ(DetermineS(model, 1, sensitivities, 0, 0, Cell("xout")), 0) << t.parameter;
        EXPECT_EQ(simtest::LastLogLine(), t.log);
        *Cell(t.parameter) = kept;
        EXPECT_EQ(Linearise(), 1) << t.parameter;
        // The entry -k/m is -4 again, so nothing of the NaN or infinite value stayed behind in the
        // model.
        EXPECT_NEAR(a[2], -4, 1e-8);
        AfterCalculationOfABCD(model, 0, 0, 0, 0, 0);
    }
}

}  // namespace
