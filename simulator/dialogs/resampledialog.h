#pragma once
// CResampleDialog: the time range and the sample time (or frequency, or
// omega) to which the newest recorded run is resampled, or only cut when
// "Resample" is cleared, and where the result goes.

#include "simulator/dialogs/sampledialog.h"

class CResampleDialog : public CSampleTimeDialog {
public:
    enum : int {
        kStartId = 1459,
        kFinishId = 1460,
        kResampleId = 1602,
        kFullRangeId = 1603,
        kReplaceLastRunId = 1599,  // radio group, in this order
        kAddNewRunId = 1600,
        kDataOutputId = 1601,
    };
    enum Output : int { ReplaceLastRun = 0, AddNewRun = 1, DataOutput = 2 };

    explicit CResampleDialog(ui::CWnd* parent = nullptr);

    double earliestStart = 0.0;  // limits of the range, not shown
    double latestFinish = 100.0;
    double startTime = 0.0;
    double finishTime = 100.0;
    int resample = 1;
    int output = AddNewRun;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void EnableSampling();
    void ShowFullRange();
};
