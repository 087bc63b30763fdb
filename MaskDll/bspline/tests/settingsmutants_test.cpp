// The B-spline network's SettingsBlock read from mutated texts
// (MaskDll/tests/settingsmutants.h).

#include "MaskDll/bspline/bsplinemodel.h"
#include "MaskDll/tests/settingsmutants.h"

namespace bspline {
namespace {

// Builds a model with one input and one region, writes its implementation text and passes that,
// the settings block expected back and a reader to the shared mutant check. The reader parses into
// a fresh model on each call, so nothing carries over between texts, and returns settings and
// notes together.
TEST(BSplineSettingsMutants, EveryLineReadsToTheSameSettingsOrIsSaid)
{
    BSplineNetworkModel a;
    a.name = "Net_1";
    a.networkOrder = 3;
    a.learningRate = 0.25;
    a.onlineLearning = 0;
    a.regularization = 1;
    a.regularizationWidth = 2.5;
    a.loadWeights = 1;
    a.saveWeights = 0;
    a.discrete = 1;
    a.inputSelectLearn = 1;
    a.AddInput();
    a.inputs[0].regions.push_back(BSplineRegionModel(3, 100, 250));
    const std::string text = a.GenerateImplementationText("bspline.dll");
    masktests::ExpectSettingsMutantsReadOrSaid(text, a.SettingsBlockText(), [](const std::string& t) {
        BSplineNetworkModel read;
        read.SetImplementationText(t);
        return masktests::SettingsRead{read.SettingsBlockText(), read.settingsNotes};
    });
}

}  // namespace
}  // namespace bspline
