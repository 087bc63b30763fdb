// The step response of a linear sub-system into its step-response plot:
// the horizon from the system's time scales (or a manual time axis), the
// simulation, the recorded time and output, and the steady state.
#include <cstdio>

#include "platform/messagebox.h"
#include "simulator/linearsystems/linearsubsystem.h"
#include "simulator/linearsystems/stephorizon.h"
#include "simulator/linearsystems/stepresponse.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/stepresponseplot.h"

namespace {

// Yes keeps the manual time.
bool KeepLongRun(double manual, double shorter)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "The simulation for the step-response might be chosen very long,\nChoose Yes to use the setting of "
                  "%lg seconds,\nor No for a simulation of %lg seconds",
                  manual, shorter);
    return platform::MessageBox(text, "Korvex message", platform::MB_YESNO) == platform::IDYES;
}

}  // namespace

void LinearSubSystem::CalculateStepResponse()
{
    GraphPlot* plot = stepPlot;
    if (!plot || !system) return;
    plot->SetXLinear(1);
    plot->SetYLinear(1);
    auto* stepResponsePlot = dynamic_cast<StepResponsePlot*>(plot);
    if (stepResponsePlot) stepResponsePlot->showValues = Settings().calculateStepResponseValues;

    linearsystems::HorizonInputs in = linearsystems::HorizonInputsOf(*system);
    if (const Axis* x = plot->GetCurveXAxis(0); x && x->GetScaling() == Axis::Manual) {
        in.manualAxis = true;
        in.manualMaximum = x->GetMaximum();
    }
    const double finish = linearsystems::StepResponseHorizon(in, KeepLongRun);
    if (system->GetOrder(0) < 0) return;  // nothing to simulate: no steady state either
    linearsystems::StepResponse run;
    if (linearsystems::SimulateStepResponse(*system, finish, run)) {
        Load(plot, "time", run.time);
        Load(plot, "y", run.output);
    }
    if (stepResponsePlot)
        stepResponsePlot->SetSteadyState(system->GetSteadyStateGain(), system->GetSteadyStateInfinity(),
                                         linearsystems::IsStableForPlot(*system));
}
