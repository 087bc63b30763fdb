#pragma once
// The sample dialogs: the sample time, frequency and omega fields follow
// each other (CSampleTimeDialog, shared), and CSampleDialog adds the
// transformation with which a continuous linear system is made discrete.
// The caller sets the sample time and the method before opening and reads
// them after OK.

#include "linear/linearsystem.h"
#include "platform/ui/dialog.h"

class CSampleTimeDialog : public ui::CDialog {
public:
    enum : int {
        kFrequencyId = 1143,
        kOmegaId = 1146,
        kSampleTimeId = 1458,
        kSampleTimeLabelId = 1400,
        kFrequencyLabelId = 1508,
        kHelpId = 1023,
    };

    double frequency;
    double sampleTime;
    double omega;

protected:
    CSampleTimeDialog(int resource, ui::CWnd* parent, double sampleTime);
    // The three fields with their labels, one under the other from top.
    void DeclareSampleFields(int top, int editRight);
    // Derives frequency and omega from the sample time, fills the controls
    // and keeps the window on top.
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    // Shows the refusal when the sample time is no positive number.
    bool SampleTimeAccepted() const;

private:
    void FollowField(int id);
};

class CSampleDialog : public CSampleTimeDialog {
public:
    enum : int {
        kTustinId = 1604,  // radio group, in this order
        kForwardEulerId = 1605,
        kBackwardId = 1606,
        kZeroOrderHoldId = 1607,
    };

    explicit CSampleDialog(ui::CWnd* parent = nullptr);

    // The linear library's transformation numbers, mapped to the radio
    // buttons; anything unknown means the bilinear transformation.
    void SetTransformMethod(int libraryMethod);
    int GetTransformMethod() const;

    int method = 0;  // index of the checked radio button

protected:
    void OnOK() override;
    void DoDataExchange(ui::CDataExchange* dx) override;
};
