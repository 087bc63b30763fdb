#pragma once
// CAVISettingDialog: "AVI file options", where a recording of the 3D
// animation is set up (file, colour depth, real time or every sample,
// speed-up, size, frame rate), with an estimate of the movie it makes.
// CAviCompressionDialog: the choice of how frames are stored.

#include <string>

#include "platform/ui/dialog.h"

class CAVISettingDialog : public ui::CDialog {
public:
    enum : int {
        kFileNameId = 1344,
        kBrowseId = 1249,
        kDepth4Id = 1347,  // radio group 4, 8, 16, 32 bits
        kDepth8Id = 1348,
        kDepth16Id = 1349,
        kDepth32Id = 1350,
        kFrameRateId = 1351,
        kFrameRateSpinId = 1352,
        kRealTimeId = 1353,  // radio group real time, all frames
        kAllFramesId = 1354,
        kWidthId = 1355,
        kSpeedUpId = 1356,
        kWidthSpinId = 1357,
        kInfoId = 1358,
        kHeightId = 1360,
        kHeightSpinId = 1361,
        kCurrentSizeId = 1431,  // radio group of the video formats
        kUserSizeId = 1432,
        kPalId = 1433,
        kDvPalId = 1434,
        kNtscId = 1435,
        kDvNtscId = 1436,
        kHelpId = 1023,
        kSpeedUpLabelId = 1362,
        kFrameRateLabelId = 1363,
        kWidthLabelId = 1364,
        kHeightLabelId = 1365,
    };
    // Rates and speed-ups that make no movie are refused: a speed-up of 0
    // would record until cancelled, a rate of 0 divides by zero.
    static constexpr int kMinFrameRate = 1, kMaxFrameRate = 32786;

    explicit CAVISettingDialog(ui::CWnd* parent = nullptr);

    std::string fileName = "output.avi";
    std::string info;
    int frameSelection = 0;  // 0 real time, 1 all frames
    int colorDepth = 3;      // 0 4 bits, 1 8, 2 16, 3 32
    int frameRate = 20;
    double speedUp = 1.0;
    int width = 0, height = 0;
    int sizeChoice = 0;  // current window, user defined, PAL, DV-PAL, NTSC, DV-NTSC
    int samples = -1;    // -1: no run given
    double duration = 0.0;
    int currentWidth = 0, currentHeight = 0;

    // Recomputes the estimate from the controls and shows it.
    void UpdateInfo();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void Browse();
    void EnableSizeControls(bool size, bool rate);
};

// The text of the estimate for the values (empty when they make no movie).
std::string AviSettingsInfo(int samples, double duration, int allFrames, int depthChoice, int width, int height,
                            int frameRate, double speedUp);

class CAviCompressionDialog : public ui::CDialog {
public:
    enum : int { kUncompressedId = 1601, kMotionJpegId = 1602, kQualityId = 1603, kQualityLabelId = 1604 };
    explicit CAviCompressionDialog(ui::CWnd* parent = nullptr);

    int compression = 0;  // 0 full frames, 1 Motion JPEG
    int quality = 90;     // JPEG quality 1 to 100

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void EnableQuality();
};
