#pragma once
// The settings of a Fourier analysis of plot curves: the sample count (a
// power of two, stepped by the spin), first N samples or all resampled,
// the window, the output and its scaling. The description shows the
// frequency range the choice gives.

#include "platform/ui/dialog.h"
#include "simulator/analysis/fftanalysis.h"

class CFftPropertiesDialog : public ui::CDialog {
public:
    enum : int {
        kSamplesId = 1458,
        kDescriptionId = 1465,
        kSpinId = 1468,
        kFirstSamplesId = 1470,  // radio group: first N, all resampled
        kAllSamplesId = 1471,
        kLogXId = 1472,
        kLogYId = 1473,
        kSharedYId = 1474,
        kSubtractDcId = 1475,
        kIntegrateId = 1476,
        kWindowNoneId = 1477,  // radio group: none, Hamming, Hann, quadratic
        kWindowQuadraticId = 1480,
        kHertzId = 1481,  // radio group: Hertz, rad/sec
        kRadPerSecId = 1482,
        kAmplitudePhaseId = 1483,  // radio group: the three outputs
        kDensityId = 1485,
        kAccurateId = 1486,
        kHelpId = 1023,
    };

    // What the analysis proposes and what the run offers.
    CFftPropertiesDialog(unsigned proposedSamples, bool equidistant, int availablePoints, double timeSpan,
                         ui::CWnd* parent = nullptr);

    // The choice after OK.
    fftanalysis::Settings settings;
    int logX = 0, logY = 0, sharedY = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    bool Update();
    void OnSpin(int code, int pos);
    void ChooseFirstSamples();
    void SetSamples(unsigned n);
    static int SpinPosition(unsigned n);
    void ReadProfile();
    void WriteProfile() const;

    bool equidistant_;
    int available_;
    double span_;
    unsigned samples_;
};
