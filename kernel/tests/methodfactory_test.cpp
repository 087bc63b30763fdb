// The method factory: every kind makes a method of its own experiment name,
// an unknown name makes none, and a step means what the kind's class says.

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"

// Goes through the kinds by number, makes a method from each name and asks it for its name again.
// Collecting the names in a set also shows that no two kinds share one, since eleven kinds have to
// leave eleven entries.
TEST(MethodFactory, EveryKindMakesAMethodOfItsExperimentName)
{
    ASSERT_EQ(MethodFactory::KindCount(), 11);
    std::set<std::string> names;
    for (int kind = 0; kind < MethodFactory::KindCount(); ++kind) {
        const char* name = MethodFactory::ExperimentName(kind);
        ASSERT_NE(name, nullptr) << kind;
        names.insert(name);
        std::unique_ptr<IntegrationMethod> method(MethodFactory::Create(name, nullptr));
        ASSERT_NE(method, nullptr) << name;
        EXPECT_EQ(std::string(static_cast<const char*>(method->GetNameInExperiment())), name);
        EXPECT_EQ(method->GetSimulator(), nullptr) << name;
    }
    EXPECT_EQ(names.size(), 11u);
    EXPECT_TRUE(names.count("AdamsBashforth"));  // the experiment name, not the class name
}

// Create matches the experiment name exactly: case and a trailing space count, and the class name
// AdamsBashforth2 is refused here although KindOf accepts it. The kind numbers are tried just
// outside both ends of the range, -1 and KindCount().
TEST(MethodFactory, UnknownNamesAndKindsGiveNothing)
{
    for (const char* name : {"", "Unknown", "AdamsBashforth2", "euler", "Euler "})
        EXPECT_EQ(MethodFactory::Create(name, nullptr), nullptr) << name;
    EXPECT_EQ(MethodFactory::Create(nullptr, nullptr), nullptr);
    EXPECT_EQ(MethodFactory::ExperimentName(-1), nullptr);
    EXPECT_EQ(MethodFactory::ExperimentName(MethodFactory::KindCount()), nullptr);
}

TEST(MethodFactory, KindsAreFoundByExperimentOrClassName)
{
    // Both spellings have to lead to the same kind. The unknown names further down yield -1, so
    // the loop that follows also rules out that these two pairs agree merely by not being found.
    EXPECT_EQ(MethodFactory::KindOf("AdamsBashforth"), MethodFactory::KindOf("AdamsBashforth2"));
    EXPECT_EQ(MethodFactory::KindOf("Euler"), MethodFactory::KindOf("EulerMethod"));
    for (int kind = 0; kind < MethodFactory::KindCount(); ++kind)
        EXPECT_EQ(MethodFactory::KindOf(MethodFactory::ExperimentName(kind)), kind);
    for (const char* name : {"", "Unknown", "euler", "Euler ", "Adams-Bashforth 2"})
        EXPECT_EQ(MethodFactory::KindOf(name), -1) << name;
    EXPECT_EQ(MethodFactory::KindOf(nullptr), -1);
}

namespace {

// The step a method was given, read back through its own class; *used is
// whether a variable-step method uses its initial step.
double StepOf(IntegrationMethod& method, int* used)
{
    *used = 1;
    // The two fixed-step families come first and count as using their step, because they have no
    // switch for it. A method of none of the four families reports 0 and unused, which the tests
    // below would notice.
    if (auto* m = dynamic_cast<ExplicitFixedStep*>(&method)) return m->GetStepSize();
    if (auto* m = dynamic_cast<ImplicitFixedStep*>(&method)) return m->GetStepSize();
    if (auto* m = dynamic_cast<ExplicitVariableStep*>(&method)) {
        *used = m->GetUseInitialStep();
        return m->GetInitialStepSize();
    }
    if (auto* m = dynamic_cast<ImplicitVariableStep*>(&method)) {
        *used = m->GetUseInitialStepSize();
        return m->GetInitialStepSize();
    }
    *used = 0;
    return 0.0;
}

}  // namespace

// What a step given to each kind sets, and that only the generalized
// Adams-Moulton method refuses to integrate.
TEST(MethodFactory, AStepIsTheFixedStepOrTheInitialStepOfEachKind)
{
    const struct {
        const char* name;
        bool fixed;
        bool integrates;
    } cases[] = {
        {"Euler", true, true},         {"AdamsBashforth", true, true},      {"RungeKutta2", true, true},
        {"RungeKutta4", true, true},   {"RungeKutta8", false, true},        {"RungeKuttaFehlberg", false, true},
        {"BackwardEuler", true, true}, {"VodeAdams", false, true},          {"BDFMethod", false, true},
        {"MeBDFiMethod", false, true}, {"GeneralizedAdamsMoulton", false, false},
    };
    // Keeps the table complete: a kind added to the factory without a row here fails at once.
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(MethodFactory::KindCount()));
    for (const auto& c : cases) {
        const int kind = MethodFactory::KindOf(c.name);
        EXPECT_EQ(MethodFactory::HasFixedStep(kind), c.fixed) << c.name;
        EXPECT_EQ(MethodFactory::CanIntegrate(kind), c.integrates) << c.name;
        std::unique_ptr<IntegrationMethod> method(MethodFactory::Create(c.name, nullptr));
        ASSERT_TRUE(method) << c.name;
        // Read before any step is set: a variable-step method must not yet use its initial step.
        // After SetStep the same reading has to be 1 for every kind, so setting a step also turns
        // its use on.
        int used = 0;
        StepOf(*method, &used);
        EXPECT_EQ(used, c.fixed ? 1 : 0) << c.name << ": a variable step starts with its own control";
        ASSERT_TRUE(MethodFactory::SetStep(*method, 0.25)) << c.name;
        // 0.25 has an exact binary form, and the method has to keep it unchanged.
        EXPECT_EQ(StepOf(*method, &used), 0.25) << c.name;
        EXPECT_EQ(used, 1) << c.name;
    }
    EXPECT_FALSE(MethodFactory::HasFixedStep(-1));
    EXPECT_FALSE(MethodFactory::CanIntegrate(MethodFactory::KindCount()));
}

TEST(MethodFactory, StepsThatAreNoStepsLeaveTheMethodAlone)
{
    // Two fixed-step and two variable-step kinds, with an explicit and an implicit one of each, so
    // that every branch of StepOf that finds a step is used.
    for (const char* name : {"RungeKutta4", "BackwardEuler", "RungeKutta8", "BDFMethod"}) {
        std::unique_ptr<IntegrationMethod> method(MethodFactory::Create(name, nullptr));
        ASSERT_TRUE(MethodFactory::SetStep(*method, 0.5)) << name;
        // NaN needs a case of its own, because every ordering comparison with it is false and a
        // plain test for zero or less would let it through. Infinity is positive, so it too passes
        // such a test.
        for (double bad : {0.0, -0.1, std::nan(""), std::numeric_limits<double>::infinity()}) {
            EXPECT_FALSE(MethodFactory::SetStep(*method, bad)) << name << " " << bad;
            int used = 0;
            // The earlier 0.5 has to survive each refusal. The loop does not set it again, so a
            // change made by one bad value would also show in those after it.
            EXPECT_EQ(StepOf(*method, &used), 0.5) << name << " " << bad;
        }
    }
}
