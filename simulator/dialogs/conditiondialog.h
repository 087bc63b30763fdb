#pragma once
// "BreakPoint Condition Dialog": the variable a breakpoint tests, the
// comparison, and the value or second variable it compares with.

#include <functional>
#include <string>

#include "platform/ui/dialog.h"

class BreakPoint;
class Model;

// Opens the variable chooser for a condition field, preset on its text:
// 1 with the chosen name (and the chosen shape: rows and columns both above
// 0 for a whole matrix or vector), 0 when cancelled. The model's Variable
// Chooser unless another is installed; with an empty one the buttons do
// nothing.
using ConditionVariableChooser =
    std::function<int(Model& model, const std::string& preset, std::string& name, int& rows, int& cols)>;
ConditionVariableChooser SetConditionVariableChooser(ConditionVariableChooser chooser);

class CConditionDialog : public ui::CDialog {
public:
    enum : int {
        kVariable1Id = 1164,
        kChoose1Id = 1165,
        kConditionId = 1167,
        kValueId = 1168,
        kVariable2Id = 1169,
        kChoose2Id = 1170,
        kUseVariable2Id = 1171,  // radio group: "Variable 2 :", "Value :"
        kUseValueId = 1172,
        kUnitId = 1533,
        kHelpId = 1124,
    };

    CConditionDialog(Model* model, BreakPoint* breakPoint, ui::CWnd* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void EnableCompare();
    void OnRadio(bool variable2);
    void Choose(bool second);
    // The unit text ("{..}") of the variable named in Variable 1.
    std::string UnitTextOfVariable1() const;

    Model* model_;
    BreakPoint* point_;
    double value_ = 0.0;
};
