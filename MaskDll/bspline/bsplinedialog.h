#pragma once
// The B-spline network's modeless editor. It edits a copy of the model,
// made when it is built, and hands the copy back on OK.

#include <string>

#include "MaskDll/bspline/bsplinemodel.h"
#include "MaskDll/maskeditor.h"
#include "platform/ui/dialog.h"

namespace bspline {

// The warning OK gives for a name that cannot go into the model text, or
// empty when the name is valid; what names the name ("Input", "Network").
std::string NameProblem(const char* what, const std::string& name);

// Template 129 "Korvex BSpline Editor".
class CBSplineEditorDialog : public ui::CDialog {
public:
    CBSplineEditorDialog(BSplineNetworkModel& model, MaskReadyMessage& ready);
    void DoDataExchange(ui::CDataExchange* dx) override;

    const BSplineNetworkModel& Copy() const { return copy_; }

    enum : int {
        kTabId = 1000, kAddInputId = 1001, kDeleteInputId = 1002, kInputNameId = 1003, kRegionsId = 1004,
        kLowerId = 1005, kUpperId = 1006, kSplinesId = 1007, kAddRegionId = 1009, kDeleteRegionId = 1010,
        kSplitId = 1011, kOrderId = 1012, kSplinesSpinId = 1013, kOrderSpinId = 1014, kNameId = 1015, kRateId = 1016,
        kRegularizationId = 1017, kWidthId = 1018, kRateLabelId = 1020, kWidthLabelId = 1021, kLoadId = 1022,
        kSaveId = 1023, kDiscreteId = 1024, kOnlineId = 1025, kAfterLeavingId = 1026, kSelectId = 1027
    };

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // Reads the controls into the copy; false (nothing stored) when a field
    // is refused.
    bool Store();
    void Refresh(bool rebuildTabs, bool rebuildList);
    void FillRows();
    void SelectRow(int row);
    void UpdateEnabling();
    BSplineInputModel* CurrentInput();

    BSplineNetworkModel& model_;
    MaskReadyMessage& ready_;
    BSplineNetworkModel copy_;
    int input_ = -1, region_ = -1;
    bool storing_ = false;
    // The fields.
    std::string name_, inputName_;
    int order_ = 1, learning_ = 0, regularization_ = 0, splines_ = 1;
    int load_ = 0, save_ = 0, discrete_ = 0, select_ = 0;
    double rate_ = 0.1, width_ = 0.0, lower_ = 0.0, upper_ = 0.0;
};

}  // namespace bspline
