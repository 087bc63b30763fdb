// The perceptron's SettingsBlock read from mutated texts
// (MaskDll/tests/settingsmutants.h).

#include "MaskDll/mlp/mlpmodel.h"
#include "MaskDll/tests/settingsmutants.h"

namespace mlp {
namespace {

TEST(MlpSettingsMutants, EveryLineReadsToTheSameSettingsOrIsSaid)
{
    MlpNetworkModel a;
    a.name = "Net_2";
    a.inputs = {"x", "y"};
    a.outputs = {"q"};
    a.nrHiddenNeurons = 17;
    a.momentumConstant = 0.25;
    a.learningRate = 2.5e-7;
    a.activationFunctionType = 1;
    a.outputType = 1;
    a.scalingFactor1 = -3;
    a.scalingFactor2 = 4.25;
    a.readWeights = 1;
    a.writeWeights = 0;
    a.initialFillScale = 0.5;
    a.discrete = 1;
    const std::string text = a.GenerateImplementationText("mlp.dll");
    // The callback reads each text into a fresh MlpNetworkModel, so nothing carries over from one
    // mutant to the next. It hands back the settings block written again from what was read, in
    // the same form as the SettingsBlockText() passed in as reference, with the notes that the
    // reading left in settingsNotes.
    masktests::ExpectSettingsMutantsReadOrSaid(text, a.SettingsBlockText(), [](const std::string& t) {
        MlpNetworkModel read;
        read.SetImplementationText(t);
        return masktests::SettingsRead{read.SettingsBlockText(), read.settingsNotes};
    });
}

}  // namespace
}  // namespace mlp
