#pragma once
// The wizard page of the parameters and initial values a multiple run
// varies: their list, and the range, spacing, distribution, nominal value
// and percentage of the selected one, in display units.

#include <string>

#include "simulator/dialogs/multirunwizardpage.h"

class CMulrunParsInitsPage : public CMulrunWizardPage {
public:
    enum : int {
        kListId = 1061,
        kAddId = 1062,
        kDeleteId = 1063,
        kAddGroupId = 1064,
        kMinimumId = 1066,
        kMaximumId = 1067,
        kMinimumSpinId = 1068,
        kMaximumSpinId = 1069,
        kLinearId = 1072,
        kLogarithmicId = 1073,
        kMeanId = 1076,
        kMeanSpinId = 1077,
        kDeviationId = 1079,
        kDeviationSpinId = 1080,
        kPercentageId = 1082,
        kPercentageSpinId = 1083,
        kNominalId = 1085,
        kNominalSpinId = 1086,
        kUniformId = 1408,
        kGaussianId = 1409,
        kExplanationId = 1692,
        kHelpId = 1023,
        // Labels and groups shown and hidden with their fields.
        kMinimumLabelId = 1501,
        kMaximumLabelId,
        kMeanLabelId,
        kDeviationLabelId,
        kNominalLabelId,
        kPercentageLabelId,
        kPercentSignId,
        kSweepGroupId,
        kDistributionGroupId,
    };
    static constexpr char kGroupPrompt[] = "Choose the part of the hierarchy for which all parameters should be chosen.";

    CMulrunParsInitsPage();

    int columns = 0;
    int selected = -1;
    std::string lastChosenName;
    int spacing = 0;  // 0 linear, 1 logarithmic
    double minimum = 0, maximum = 0, mean = 0, deviation = 0, nominal = 0;
    int distribution = 0;  // 0 uniform, 1 gaussian
    double percentage = 1;
    std::string explanation;

    void ShowParameterRow(int row, int insert);
    void RefreshParameterList();
    // False when a field cannot be read (its message was shown).
    bool StoreSelectedParameter();
    // 0 keeps the page: a field that cannot be read, or a nominal value
    // outside the range.
    int CheckNominalValue();
    void RemoveListColumns();

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardNext() override;
    ui::LRESULT OnWizardBack() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void AddParameter();
    void AddGroup();
    void DeleteParameter();
    void OnListClick();
    void AddFieldSpin(int spinId, double* value, double lowest);
    bool IsPresent(const class Variable* variable, int row, int column) const;
    void ShowGaussianFields();

    bool storing_ = false;
};
