#include "kernel/run/runreach.h"

#include <climits>
#include <cmath>
#include <string>

#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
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
    Simulator::ShowErrorMessage(
        platform::StringFormatC("Initialization error, %s %g cannot advance the time from %g to %g in at most %d steps",
                                what.c_str(), interval, start, finish, static_cast<int>(maxRunSteps))
            .c_str());
    return 0;
}

// The step a method takes always, or at most; 0 when it chooses freely.
double FixedOrLargestStep(IntegrationMethod* method, std::string& what)
{
    what = "the step size";
    if (auto* m = dynamic_cast<ExplicitFixedStep*>(method)) return m->stepSize;
    if (auto* m = dynamic_cast<ImplicitFixedStep*>(method)) return m->stepSize;
    what = "the maximum step size";
    if (auto* m = dynamic_cast<ExplicitVariableStep*>(method)) return m->useMaximumStep ? m->maximumStepSize : 0.0;
    if (auto* m = dynamic_cast<ImplicitVariableStep*>(method)) return m->useMaximumStep ? m->maximumStepSize : 0.0;
    return 0.0;
}

}  // namespace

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
    std::string what;
    const double step = FixedOrLargestStep(s.integrationMethod, what);
    if (step != 0.0 && !Advances(step, start, finish)) return Refuse(what, step, start, finish);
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
