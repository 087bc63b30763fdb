#pragma once
// The zeros/poles editor of a linear-system model: two lists (zeros and
// poles, a conjugate pair as one entry), the selected entry's real and
// imaginary part, the system gain or the root-locus gain, continuous or
// discrete with a sample time. Modeless; Apply hands the edited system to
// the model's selected sub-system and posts the notify message.

#include <vector>

#include "linear/linearsystem.h"
#include "platform/ui/dialog.h"
#include "simulator/dialogs/editornotice.h"

class LinearSystemModel;

class CZerosPolesEditorDialog : public ui::CDialog, public EditorNotice {
public:
    enum : int {
        kTabId = 1369,
        kPolesListId = 1370,
        kZerosListId = 1371,
        kAddId = 1372,
        kDeleteId = 1373,
        kRealId = 1375,
        kImaginaryId = 1376,
        kSystemGainId = 1381,
        kRootLocusGainId = 1382,
        kApplyId = 1391,
        kSampleTimeLabelId = 1400,
        kSystemGainChoiceId = 1419,
        kRootLocusChoiceId = 1420,
        kSampleTimeId = 1458,
        kSystemGainSpinId = 1472,
        kRootLocusSpinId = 1473,
        kRealSpinId = 1483,
        kImaginarySpinId = 1484,
        kDiscreteId = 1557,
        kHelpId = 1023,
    };

    explicit CZerosPolesEditorDialog(LinearSystemModel& model);

    // Roots as the system lists them (a complex root followed by its
    // conjugate).
    void Setup(const std::vector<Complex>& zeros, const std::vector<Complex>& poles, double systemGain,
               double rootLocusGain, bool readOnly, bool discrete, double sampleTime);
    int Apply();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::vector<Complex>& Shown() { return tab_ == 0 ? zeros_ : poles_; }
    int ListId() const { return tab_ == 0 ? kZerosListId : kPolesListId; }
    void Rebuild();
    void Refresh();
    bool Commit(bool withMessages);
    void ReadControls();
    void Step(int spinId, int delta);

    LinearSystemModel& model_;
    std::vector<Complex> zeros_, poles_;  // a pair as one entry, im > 0
    double systemGain_ = 1.0, rootLocusGain_ = 1.0;
    int gainChoice_ = 1;  // 0 system gain, 1 root-locus gain
    int tab_ = 1;
    int selected_ = -1;
    int readOnly_ = 0, discrete_ = 0;
    double sampleTime_ = 0.1;
};
