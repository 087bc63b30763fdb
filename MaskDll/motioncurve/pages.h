/*
 * Declares the two pages and the state each keeps between the model and its controls. Both derive
 * from WizardPage and exchange data through LoadFromModel and SaveToModel; the parameter page also
 * recalculates on activation, on a relation change, on entering an edit box and on Next.
 */
#pragma once
// The motion-profile wizard's own pages: Choose Profile (110) and
// Parameter Value Relations (111).

#include <string>
#include <vector>

#include "MaskDll/motioncurve/profilemodel.h"
#include "MaskDll/profilewizard/wizard.h"

namespace motioncurve {

ProfileModel& Model(profiles::ProfileWizardModel* model);

// A picture of the profile's position, velocity and acceleration.
std::vector<profiles::PictureCurve> ProfileCurves(profiles::MotionProfile profile, const profiles::ShapeParameters& shape);

class CChooseProfilePage : public profiles::WizardPage {
public:
    CChooseProfilePage();
    void LoadFromModel() override;
    bool SaveToModel() override;
    void ShowPictures() override { ShowProfilePicture(); }
    void ShowProfilePicture();

    enum : int { kProfileComboId = 1045, kPositionId = 1022, kVelocityId = 1036, kAccelerationId = 1037 };

private:
    void DoDataExchange(ui::CDataExchange* dx) override;
    int profile_ = 0;
    int position_ = 1, velocity_ = 1, acceleration_ = 1;
};

class CParametersPage : public profiles::WizardPage {
public:
    CParametersPage();
    bool OnSetActive() override;
    void LoadFromModel() override;
    bool SaveToModel() override;
    ui::LRESULT OnWizardNext() override;

    enum : int { kRelationComboId = 1083, kWarningLabelId = 1091, kWarningTextId = 1090 };
    // Each row is {label id, value id}. The value is an edit box for inputs and a static text for
    // outputs.
    static const int kInputRows[8][2];
    static const int kOutputRows[9][2];

    const std::string& Warning() const { return warning_; }

private:
    void DoDataExchange(ui::CDataExchange* dx) override;
    void AssignRows();
    bool Compute();
    void ShowOutputs(bool valid);
    void Layout();
    void OnRelationChange();
    void OnEditFocus();

    // Index of the relation in the combo box; it decides the contents of inputs_ and outputs_.
    int current_ = 0;
    std::vector<int> inputs_, outputs_;
    // Numbers as displayed, percentages included, parallel to inputs_; entries past its size are
    // not in use.
    double values_[8] = {};
    std::string warning_;
    bool busy_ = false;  // a refused exchange moves the focus: no second store inside
};

}  // namespace motioncurve
