// A loop that cannot be closed at the start: every method that takes loops
// fails the start at once with one message (and the engine's "Error
// Initializing Simulator"), so that no run begins from the unsolved trial
// values; the same methods start the same model where its loop has a root.

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/simulator.h"
#include "kerneltest.h"
#include "runcases.h"

namespace {

using kerneltest::Output;
using kerneltest::Outputs;

const char* const kMethods[] = {"Euler",       "AdamsBashforth",     "RungeKutta2", "RungeKutta4",
                                "RungeKutta8", "RungeKuttaFehlberg", "VodeAdams",   "BDFMethod",
                                "MeBDFiMethod"};

// Backward Euler takes no loops and says so instead.
const char* FirstWords(const std::string& method)
{
    return method == "BackwardEuler" ? "The Backward Euler method cannot handle algebraic loops"
                                     : "Error determining ";
}

// y' = -y with the loop z = z^2 + c, from z = 0.8: no real root for c = 1;
// for c = 0 the roots 0 and 1.
struct SquareLoop {
    double c, minusOne = -1.0, square = 0.0;

    SquareLoop(Simulator& s, double constant) : c(constant)
    {
        s.AllocateStatesAndRates(1, 0, 1, 0);
        s.GetKorvexInitialStates()[0] = 1.0;
        s.GetKorvexInitialStates()[1] = 0.8;
        double* z = s.GetKorvexAlgLoopIn();
        s.AddDynamicInstruction("mul", &square, z, z);
        s.AddDynamicInstruction("add", s.GetKorvexAlgLoopOut(), &square, &c);
        s.AddDynamicInstruction("mul", s.GetKorvexIndepRates(), s.GetKorvexIndepStates(), &minusOne);
    }
};

runcases::Method Use(Simulator& s, const char* name)
{
    runcases::Method m(MethodFactory::Create(name, &s));
    if (MethodFactory::HasFixedStep(MethodFactory::KindOf(name))) MethodFactory::SetStep(*m, 0.01);
    else runcases::SetTolerances(*m, 1e-8, 1e-8);
    if (auto* implicit = dynamic_cast<ImplicitMethod*>(m.get())) {
        implicit->SetAlgRelativeTolerance(1e-8);
        implicit->SetAlgAbsoluteTolerance(1e-8);
    }
    s.SetIntegrationMethod(m.get());
    return m;
}

class LoopStart : public kerneltest::EngineTest {};

TEST_F(LoopStart, ALoopWithoutARootEndsTheStartWithOneMessageUnderEveryMethod)
{
    std::vector<const char*> methods(std::begin(kMethods), std::end(kMethods));
    methods.push_back("BackwardEuler");
    for (const char* name : methods) {
        SCOPED_TRACE(name);
        Outputs().clear();
        Simulator s;
        SquareLoop model(s, 1.0);
        auto method = Use(s, name);
        EXPECT_EQ(s.Initialize(0.0, 1.0), 0);
        ASSERT_EQ(Outputs().size(), 2u) << runcases::ErrorsAndWarnings();
        EXPECT_EQ(Outputs()[0].kind, 'e');
        EXPECT_TRUE(runcases::Begins(Outputs()[0].text, FirstWords(name))) << Outputs()[0].text;
        EXPECT_NE(Outputs()[0].text.find("algebraic"), std::string::npos) << Outputs()[0].text;
        EXPECT_EQ(Outputs()[1], (Output{'e', "Error Initializing Simulator"}));
        EXPECT_EQ(s.time, 0.0);
    }
}

TEST_F(LoopStart, ALoopWithARootStartsUnderEveryMethod)
{
    for (const char* name : kMethods) {
        SCOPED_TRACE(name);
        Outputs().clear();
        Simulator s;
        SquareLoop model(s, 0.0);
        auto method = Use(s, name);
        ASSERT_EQ(s.Initialize(0.0, 1.0), 1) << runcases::ErrorsAndWarnings();
        const double z = s.GetKorvexAlgLoopIn()[0];
        EXPECT_TRUE(std::fabs(z) < 1e-6 || std::fabs(z - 1.0) < 1e-6) << z;
        runcases::RunToEnd(s);
        EXPECT_EQ(s.time, 1.0);
        // Euler's error at a step of 0.01 is about 0.005 e^-1.
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], std::exp(-1.0), std::string(name) == "Euler" ? 3e-3 : 1e-5);
        EXPECT_EQ(runcases::ErrorsAndWarnings(), "");
    }
}

}  // namespace
