#pragma once
// The cam wizard's own pages: Choose Profile (110) and Parameter Values
// (109).

#include <string>

#include "MaskDll/camcurve/profilemodel.h"
#include "MaskDll/profilewizard/wizard.h"

namespace camcurve {

ProfileModel& Model(profiles::ProfileWizardModel* model);

class CChooseProfilePage : public profiles::WizardPage {
public:
    CChooseProfilePage();
    void LoadFromModel() override;
    bool SaveToModel() override;
    void ShowPictures() override { ShowProfilePicture(); }
    void ShowProfilePicture();

    enum : int {
        kProfileComboId = 1045, kLabelOneId = 1050, kLabelTwoId = 1051, kEditOneId = 1052, kEditTwoId = 1053,
        kPercentOneId = 1054, kPercentTwoId = 1055, kTranslationalId = 1056, kRotationalId = 1057
    };

private:
    void DoDataExchange(ui::CDataExchange* dx) override;
    // The two edit values into the page's values of the profile shown.
    void KeepEdits();
    // The page's values of the profile shown into the two edits.
    void FillEdits();

    int profile_ = 0;
    double cv_ = 20, ca_ = 20, n_ = 30, alpha_ = 10, bb_ = 0, bm_ = 0;  // percentages, jerks
    double one_ = 0, two_ = 0;
    int output_ = 1;  // 0 translational, 1 rotational
};

class CParameterValuesPage : public profiles::WizardPage {
public:
    CParameterValuesPage();
    bool OnSetActive() override;
    void LoadFromModel() override;
    bool SaveToModel() override;
    void Layout();

    enum : int {
        kStrokeId = 1008, kStartId = 1009, kStopId = 1010, kReturnId = 1011, kEndId = 1012, kCrankId = 1020,
        kCrankLabelId = 1021, kCrankUnitId = 1061, kStrokeLabelId = 1014, kStrokeUnitId = 1060, kStartLabelId = 1015,
        kStopLabelId = 1016, kReturnLabelId = 1017, kEndLabelId = 1018, kXMaxId = 1038, kVMaxId = 1039, kAMaxId = 1040,
        kInitJerkId = 1044, kCrossoverJerkId = 1046, kInitJerkLabelId = 1045, kCrossoverJerkLabelId = 1047,
        // The "{deg}" units of the four angle rows.
        kStartUnitId = 1066, kStopUnitId = 1067, kReturnUnitId = 1068, kEndUnitId = 1069
    };

private:
    void DoDataExchange(ui::CDataExchange* dx) override;

    double stroke_ = 0, crank_ = 0, start_ = 0, stop_ = 0, return_ = 0, end_ = 0;
    std::string xMax_, vMax_, aMax_, initJerk_, crossoverJerk_, initJerkLabel_, crossoverJerkLabel_;
    bool busy_ = false;
};

}  // namespace camcurve
