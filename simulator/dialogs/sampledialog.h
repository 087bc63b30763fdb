#pragma once
// CSampleDialog: the sample time (or frequency, or omega: the three fields
// follow each other) and the transformation with which a continuous linear
// system is made discrete. The caller sets the sample time and the method
// before opening and reads them after OK.

#include "linear/linearsystem.h"
#include "platform/ui/dialog.h"

class CSampleDialog : public ui::CDialog {
public:
    enum : int {
        kFrequencyId = 1143,
        kOmegaId = 1146,
        kSampleTimeId = 1458,
        kTustinId = 1604,  // radio group, in this order
        kForwardEulerId = 1605,
        kBackwardId = 1606,
        kZeroOrderHoldId = 1607,
        kHelpId = 1023,
    };

    explicit CSampleDialog(ui::CWnd* parent = nullptr);

    // The linear library's transformation numbers, mapped to the radio
    // buttons; anything unknown means the bilinear transformation.
    void SetTransformMethod(int libraryMethod);
    int GetTransformMethod() const;

    double frequency = 10.0;
    double sampleTime = 0.1;
    double omega;
    int method = 0;  // index of the checked radio button

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void FollowField(int id);
};
