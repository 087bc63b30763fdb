#pragma once
// The state-space editor of a linear-system model: the matrices A, B, C
// and D as texts, continuous or discrete with a sample time. Modeless;
// Apply hands the edited system to the model's selected sub-system and
// posts the notify message.

#include "platform/ui/dialog.h"
#include "simulator/dialogs/editornotice.h"
#include "simulator/linearsystems/editortexts.h"

class LinearSystemModel;

class CABCDEditorDialog : public ui::CDialog, public EditorNotice {
public:
    enum : int {
        kAId = 1385,
        kBId = 1386,
        kCId = 1387,
        kDId = 1388,
        kApplyId = 1391,
        kSampleTimeLabelId = 1400,
        kSampleTimeId = 1458,
        kDiscreteId = 1557,
        kHelpId = 1023,
    };

    explicit CABCDEditorDialog(LinearSystemModel& model);

    void Setup(const editortexts::Matrix matrices[4], bool readOnly, bool discrete, double sampleTime);
    int Apply();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    bool Validate();
    void EnableSampleTime();

    LinearSystemModel& model_;
    editortexts::Matrix matrices_[4];
    int readOnly_ = 0, discrete_ = 0;
    double sampleTime_ = 0.1;
};
