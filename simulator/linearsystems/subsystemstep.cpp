// The step response of a linear sub-system into its step-response plot:
// the horizon from the system's time scales (or a manual time axis), the
// simulation in the model's own simulator (which records the time and
// output that the plot shows), and the steady state.
#include <cstdio>

#include "platform/messagebox.h"
#include "simulator/linearsystems/linearsubsystem.h"
#include "simulator/linearsystems/stephorizon.h"
#include "simulator/linearsystems/linearsystemmodel.h"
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
    // The simulation is the model's: a sub-system on its own has none.
    if (!owner) return;
    // A stopped change starts no run, and a stopped run tries no other
    // method.
    for (int method = 0; method < 4 && !owner->AnalysisStopped("step response"); ++method) {
        // A failed build leaves the plot's steady state as it was.
        if (!owner->BuildStepResponseSimulation(this, method)) return;
        // An earlier attempt's samples are not part of this one.
        Load(plot, "time", {});
        Load(plot, "y", {});
        if (owner->RunStepResponseSimulation(finish)) break;
    }
    if (stepResponsePlot)
        stepResponsePlot->SetSteadyState(system->GetSteadyStateGain(), system->GetSteadyStateInfinity(),
                                         linearsystems::IsStableForPlot(*system));
}
