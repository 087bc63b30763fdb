#pragma once
// The perceptron's modeless editor and the small dialog that asks for the
// name of a new input or output.

#include <string>

#include "MaskDll/maskeditor.h"
#include "MaskDll/mlp/mlpmodel.h"
#include "platform/ui/dialog.h"

namespace mlp {

// Template 130 "Enter Name".
class CEnterNameDialog : public ui::CDialog {
public:
    explicit CEnterNameDialog(const std::string& label);
    void DoDataExchange(ui::CDataExchange* dx) override;
    std::string name;

    enum : int { kLabelId = 1021, kNameId = 1022 };

protected:
    bool OnInitDialog() override;
};

// A name of an input or output: it goes into the block's ports and model
// text, so it must be an identifier.
bool IsValidPortName(const std::string& name);

// Template 129 "Mlp Editor".
class CMlpEditorDialog : public ui::CDialog {
public:
    CMlpEditorDialog(MlpNetworkModel& model, MaskReadyMessage& ready);
    void DoDataExchange(ui::CDataExchange* dx) override;

    enum : int {
        kNameId = 1000, kHiddenId = 1001, kSpinId = 1002, kMomentumId = 1003, kRateId = 1004, kUnipolarId = 1005,
        kBipolarId = 1006, kLinearId = 1007, kNonLinearId = 1008, kFillId = 1009, kConst1Id = 1010, kConst2Id = 1011,
        kInputsId = 1013, kAddInputId = 1014, kDeleteInputId = 1015, kOutputsId = 1016, kAddOutputId = 1017,
        kDeleteOutputId = 1018, kConst1LabelId = 1023, kConst2LabelId = 1024, kFormulaId = 1025, kLoadId = 1026,
        kSaveId = 1027, kDiscreteId = 1028
    };

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void AddName(int listId, const char* label);
    void DeleteSelected(int listId);
    void UpdateEnabling();
    int Message(const char* text);

    MlpNetworkModel& model_;
    MaskReadyMessage& ready_;
    // The fields.
    std::string name_;
    int hidden_ = 5, activation_ = 0, outputType_ = 0, load_ = 0, save_ = 1, discrete_ = 0;
    double rate_ = 0.1, fill_ = 1.0, momentum_ = 0.0, const1_ = 1.0, const2_ = 1.0;
};

}  // namespace mlp
