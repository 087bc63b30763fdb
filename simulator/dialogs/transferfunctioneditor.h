#pragma once
// The transfer-function editor of a linear-system model: numerator and
// denominator coefficients (highest power first), continuous or discrete
// with a sample time, and the gains they give. Modeless; Apply hands the
// edited system to the model's selected sub-system and posts the notify
// message.

#include <vector>

#include "platform/ui/dialog.h"
#include "simulator/dialogs/editornotice.h"

class LinearSystemModel;

class CTransferFunctionEditorDialog : public ui::CDialog, public EditorNotice {
public:
    enum : int {
        kApplyId = 1391,
        kNumeratorId = 1394,
        kDenominatorId = 1395,
        kSteadyStateGainId = 1402,
        kRootLocusGainId = 1403,
        kSampleTimeLabelId = 1400,
        kSystemGainId = 1405,
        kSampleTimeId = 1458,
        kDiscreteId = 1557,
        kHelpId = 1023,
    };

    explicit CTransferFunctionEditorDialog(LinearSystemModel& model);

    // The data before the window is made.
    void Setup(const std::vector<double>& numerator, const std::vector<double>& denominator, bool readOnly,
               bool discrete, double sampleTime);
    // 1 when the edited system reached the model (or there was nothing to do).
    int Apply();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // Reads the controls; messages only when asked for.
    bool Validate(bool withMessages);
    void ShowGains();
    void EnableSampleTime();

    LinearSystemModel& model_;
    std::vector<double> numerator_{1.0}, denominator_{1.0};
    int readOnly_ = 0, discrete_ = 0;
    double sampleTime_ = 0.1;
};
