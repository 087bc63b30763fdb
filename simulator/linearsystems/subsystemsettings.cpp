// What a sub-system reads of its model: the only place that knows the
// model's fields.
#include "simulator/linearsystems/linearsubsystem.h"
#include "simulator/linearsystems/linearsystemmodel.h"

// Without an owner the sub-system answers from its own standalone settings. Otherwise a fresh copy
// is filled from the owner at each call, so a change in the model shows at the next call.
linearsystems::AnalysisSettings LinearSubSystem::Settings() const
{
    if (!owner) return standalone;
    linearsystems::AnalysisSettings s;
    s.units = owner->units;
    s.markers = owner->markers;
    s.calculateRootLocus = owner->calculateRootLocus;
    s.calculateStepResponseValues = owner->calculateStepResponseValues;
    s.automaticRange = owner->automaticRange;
    s.minimumFrequency = owner->minimumFrequency;
    s.maximumFrequency = owner->maximumFrequency;
    // Discreteness is taken from the model's plant, not from this sub-system; a model without a
    // plant gives 0.
    LinearSubSystem* plant = owner->GetSubSystem(LinearSystemModel::Plant);
    s.plantDiscrete = plant ? plant->IsDiscrete() : 0;
    return s;
}

bool LinearSubSystem::ShowsRootLocus(const linearsystems::AnalysisSettings& s) const
{
    return s.calculateRootLocus && rootLocusAllowed;
}
