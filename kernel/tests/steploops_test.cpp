// Every method's step loop moves the time or ends the run with its reason:
// Robertson's kinetics at loose tolerances, where an explicit method's steps
// are rejected until they are as short as the time resolves (Runge-Kutta 8
// rejected its least step, rounded up by the time, for ever).

#include <stdexcept>
#include <string>

#include "eventstest.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "runcases.h"

namespace {

using kerneltest::Outputs;

// Far more evaluations than any of these runs takes when it ends as it
// should: past them the loop is taken to go on for ever, and the run is
// broken off by an exception from the model.
constexpr long kEvaluationBudget = 5000000;

class StepLoops : public kerneltest::EngineTest {};

TEST_F(StepLoops, EveryVariableStepMethodFinishesRobertsonOrEndsWithItsReason)
{
    for (const char* name : {"RungeKutta8", "RungeKuttaFehlberg", "VodeAdams", "BDFMethod", "MeBDFiMethod"}) {
        for (const double tolerance : {1e-3, 1e-4}) {
            const std::string what = std::string(name) + " at " + std::to_string(tolerance);
            Outputs().clear();
            Simulator s;
            runcases::Robertson model(s);
            long evaluations = 0;
            eventstest::AddProbe(s.continuousSystem->dynamicList, [&evaluations] {
                if (++evaluations > kEvaluationBudget) throw std::runtime_error("the step loop goes on");
            });
            runcases::Method method(MethodFactory::Create(name, &s));
            runcases::SetTolerances(*method, tolerance, tolerance);
            s.SetIntegrationMethod(method.get());
            ASSERT_EQ(s.Initialize(0.0, 40.0), 1) << what;
            runcases::RunToEnd(s, 10000000);
            EXPECT_LE(evaluations, kEvaluationBudget) << what;
            const std::string error = runcases::LastError();
            if (s.time != 40.0) {
                EXPECT_NE(error, "") << what << ": ended at " << s.time << " without a reason";
            }
            s.SetIntegrationMethod(nullptr);
        }
    }
}

}  // namespace
