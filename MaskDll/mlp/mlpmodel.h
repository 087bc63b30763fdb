#pragma once
// The editor model of a multilayer-perceptron block: its settings, the
// SettingsBlock that keeps them at the head of the implementation text and
// the type, icon and implementation texts generated from them.

#include <string>
#include <vector>

#include "MaskDll/networkplugin/networkmodule.h"

namespace mlp {

class MlpNetworkModel : public network::NetworkEditorModel {
public:
    MlpNetworkModel();

    std::string name = "MlpNetwork";
    std::string typeText, implementationText;
    std::vector<std::string> inputs{"Input0"}, outputs{"Output0"};
    int nrHiddenNeurons = 5;
    double momentumConstant = 0.0;
    double learningRate = 0.1;
    int activationFunctionType = 0;  // 0 unipolar, 1 bipolar sigmoid
    int outputType = 0;              // 0 linear, 1 non-linear
    double scalingFactor1 = 1.0, scalingFactor2 = 1.0;
    double initialFillScale = 1.0;
    int readWeights = 0, writeWeights = 1;
    int discrete = 0;

    std::string SettingsBlockText() const;
    // Reads the block at the head of the text as described; the places where
    // it was read leniently go to settingsNotes (none for a text without a
    // block).
    void ReadSettingsBlock(const std::string& text);
    std::vector<std::string> settingsNotes;

    void SetImplementationText(const std::string& text) override;
    std::vector<std::string> SettingsNotes() const override { return settingsNotes; }
    std::string GenerateImplementationText(const std::string& moduleName) override;
    void SetTypeText(const std::string& text) override { typeText = text; }
    std::string GenerateTypeText() override;
    std::string IconText() const override;
};

}  // namespace mlp
