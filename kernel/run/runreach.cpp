#include "kernel/run/runreach.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "kernel/methods/bdfmethod.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/mebdfimethod.h"
#include "kernel/run/stepprogress.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"
#include "platform/cnumbers.h"

namespace {

constexpr double maxRunSteps = INT_MAX - 1;

// True when `interval` steps from start to finish: positive, large enough
// to change every time on the way, and at most maxRunSteps of them.
bool Advances(double interval, double start, double finish)
{
    if (!(interval > 0.0) || !std::isfinite(interval)) return false;
    const double largest = std::fmax(std::fabs(start), std::fabs(finish));
    if (!(interval >= std::nextafter(largest, INFINITY) - largest)) return false;
    return (finish - start) / interval <= maxRunSteps;
}

int Refuse(const std::string& what, double interval, double start, double finish)
{
    // 0 or less is a slip of the setting itself, said as plainly as the
    // command line's --step says it.
    if (interval <= 0.0)
        Simulator::ShowErrorMessage(
            platform::StringFormatC("Initialization error, %s %g must be positive", what.c_str(), interval).c_str());
    else
        Simulator::ShowErrorMessage(
            platform::StringFormatC("Initialization error, %s %g cannot advance the time from %g to %g in at most %d "
                                    "steps",
                                    what.c_str(), interval, start, finish, static_cast<int>(maxRunSteps))
                .c_str());
    return 0;
}

struct TakenStep {
    const char* what;
    double value;
};

// The steps the method really takes as it is set, each of which must
// advance the time: a fixed step always (0 included); a maximum step or a
// communication interval in use; and, for a model without equations, the
// step the implicit methods then take instead of integrating. A step the
// method chooses itself is not among them.
std::vector<TakenStep> StepsTaken(IntegrationMethod* method, IntegrationProblem* problem)
{
    if (auto* m = dynamic_cast<ExplicitFixedStep*>(method)) return {{"the step size", m->stepSize}};
    if (auto* m = dynamic_cast<ImplicitFixedStep*>(method)) return {{"the step size", m->stepSize}};
    std::vector<TakenStep> steps;
    const bool noEquations = problem && problem->EquationCount() == 0;
    // 0 means no bound to the explicit ones, with or without states.
    if (auto* m = dynamic_cast<ExplicitVariableStep*>(method))
        if (m->useMaximumStep && m->maximumStepSize != 0.0) steps.push_back({"the maximum step size", m->maximumStepSize});
    if (auto* m = dynamic_cast<ImplicitVariableStep*>(method)) {
        int useInterval = 0;
        double interval = 0.0;
        auto* bdf = dynamic_cast<BDFMethod*>(method);
        auto* mebdfi = dynamic_cast<MeBDFiMethod*>(method);
        if (bdf) {
            useInterval = bdf->useCommunicationInterval;
            interval = bdf->communicationInterval;
        }
        if (mebdfi) {
            useInterval = mebdfi->useCommunicationInterval;
            interval = mebdfi->communicationInterval;
        }
        const bool fixedWithoutEquations = noEquations && (bdf || mebdfi);
        if (useInterval) steps.push_back({"the communication interval", interval});
        if (m->useMaximumStep && (m->maximumStepSize != 0.0 || (fixedWithoutEquations && !useInterval)))
            steps.push_back({"the maximum step size", m->maximumStepSize});
        if (fixedWithoutEquations && !useInterval && !m->useMaximumStep && m->useInitialStep)
            steps.push_back({"the initial step size", m->initialStepSize});
    }
    return steps;
}

}  // namespace

bool ChoosesItsSteps(IntegrationMethod* method)
{
    return dynamic_cast<ExplicitVariableStep*>(method) || dynamic_cast<ImplicitVariableStep*>(method);
}

void StepTolerances(IntegrationMethod* method, double& absolute, double& relative)
{
    absolute = relative = 0.0;
    if (auto* e = dynamic_cast<ExplicitVariableStep*>(method)) {
        absolute = e->absoluteTolerance;
        relative = e->relativeTolerance;
    } else if (auto* i = dynamic_cast<ImplicitVariableStep*>(method)) {
        absolute = i->absoluteTolerance;
        relative = i->relativeTolerance;
    }
}

int RunReach::Check()
{
    const double start = s.startTime;
    const double finish = s.finishTime;
    if (!std::isfinite(start) || !std::isfinite(finish)) {
        Simulator::ShowErrorMessage("Initialization error, Start and finish time should be finite numbers");
        return 0;
    }
    if (!(finish > start)) {
        Simulator::ShowErrorMessage("Initialization error, Finish time should be larger than start time");
        return 0;
    }
    // A method that chooses its steps takes none that rounding would
    // swallow, so the span itself must be a resolved step; the fixed steps
    // are checked one by one below.
    if (ChoosesItsSteps(s.integrationMethod) && !kernel::StepResolved(start, finish)) {
        Simulator::ShowErrorMessage(
            platform::StringFormatC("Initialization error, the run from %.17g to %.17g is too short for a step of %s "
                                    "at these times: it spans fewer than %g units in the last place of the time",
                                    start, finish, s.integrationMethod->GetName().operator const char*(),
                                    kernel::kResolvedStepUlps)
                .c_str());
        return 0;
    }
    IntegrationProblem* problem = s.continuousSystem ? &s.continuousSystem->problem : nullptr;
    for (const TakenStep& step : StepsTaken(s.integrationMethod, problem))
        if (!Advances(step.value, start, finish)) return Refuse(step.what, step.value, start, finish);
    if (s.outputAfterEach && !Advances(s.outputAfterEachTime, start, finish))
        return Refuse("the output interval", s.outputAfterEachTime, start, finish);
    for (int i = 0; i < s.discreteSystems.count; ++i) {
        const DiscreteSystem* system = s.discreteSystems[i];
        // 0 or less (and infinity) is never sampled.
        if (!system || system->triggered || !(system->sampleTime > 0.0) || std::isinf(system->sampleTime)) continue;
        if (!Advances(system->sampleTime, start, finish))
            return Refuse(std::string("the sample time of discrete system \"") + system->name.operator const char*() + "\"",
                          system->sampleTime, start, finish);
    }
    return 1;
}
