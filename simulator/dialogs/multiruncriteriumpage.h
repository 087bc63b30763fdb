#pragma once
// The wizard page of the result of every run: a function of var1 - var2,
// var2 a variable or a value, and the bandwidth of the tolerance analyses.

#include <string>

#include "simulator/dialogs/multirunwizardpage.h"

class CMulrunCriteriumPage : public CMulrunWizardPage {
public:
    enum : int {
        kVariableId = 1056,
        kClearVariableId = 1456,
        kChooseVariableId = 1054,
        kCompareVariableChoiceId = 1706,
        kCompareValueChoiceId = 1707,
        kCompareVariableId = 1058,
        kCompareValueId = 1705,
        kClearCompareId = 1457,
        kChooseCompareId = 1057,
        kEndValueId = 1570,
        kSumAbsoluteId = 1566,
        kSumSquareId = 1567,
        kIntegralAbsoluteId = 1571,
        kIntegralSquareId = 1572,
        kBandwidthGroupId = 1629,
        kBelowPercentId = 1630,
        kAbovePercentId = 1631,
        kBelowLabelId = 1632,
        kAboveLabelId = 1633,
        kSymmetricId = 1634,
        kBelowId = 1458,
        kAboveId = 1459,
        kExplanationId = 1692,
        kHelpId = 1023,
    };

    CMulrunCriteriumPage();

    std::string resultName;
    std::string compareName;
    int function = 0;  // ResultVarUsage 0 to 4
    int symmetric = 1;
    std::string belowLabel = "Below/Above:";
    double above = 5, below = 5;
    std::string explanation;
    double compareValue = 0;
    int compareChoice = 1;  // 0 variable, 1 value

    void ReadSettings();
    int WriteSettings() override;
    void UpdateControls();

protected:
    bool OnSetActive() override;
    ui::LRESULT OnWizardNext() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    // compare: the compare variable instead of the result variable.
    void ChooseVariable(bool compare);
};
