#pragma once
// The result dialogs of the two analysis run types: the variation
// analysis, in which the user narrows each parameter's range and sees the
// share and distribution of the runs left, and the sensitivity table.

#include <string>

#include "platform/ui/dialog.h"
#include "simulator/plots/plotpreview.h"

class CMultipleRun;

class CMulrunResultsAnalysisDialog : public ui::CDialog {
public:
    enum : int {
        kListId = 1639,
        kValueSliderId = 1641,
        kLowerSliderId = 1642,
        kUpperSliderId = 1643,
        kMinTextId = 1644,
        kMaxTextId = 1645,
        kPercentageId = 1647,
        kParametersGroupId = 1648,
        kResultGroupId = 1649,
        kRunsUsedId = 1650,
        kHistogramId = 1651,
        kValuesId = 1696,
        kHelpId = 1023,
    };

    explicit CMulrunResultsAnalysisDialog(CMultipleRun* run, ui::CWnd* parent = nullptr);

    std::string minText = "Min";
    std::string maxText = "Max";
    std::string percentageText = "Percentage";
    int selected = -1;

    CHistogramPlotButton& HistogramButton() { return histogram_; }
    // Selection, table, sliders, texts and histogram from the run.
    void UpdateView();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void OnSlider(int code, int pos, ui::CWnd* control);
    void ShowRow(int row);
    void ShowHistogramProperties();
    // The results of the selected runs become the histogram's data.
    void ShowSelectedResults();

    CMultipleRun* run_;
    CHistogramPlotButton histogram_;
};

class CMulrunSensitivityAnalysisDialog : public ui::CDialog {
public:
    enum : int { kTitleId = 1697, kListId = 1694, kValuesId = 1696, kHelpId = 1124 };
    static constexpr char kUndetermined[] = "Cannot determine relative result";

    explicit CMulrunSensitivityAnalysisDialog(CMultipleRun* run, ui::CWnd* parent = nullptr);

    std::string title = "y=Result";
    // Places the controls for a client size in pixels (the size change).
    void Resize(int width, int height);

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void FillTable();

    CMultipleRun* run_;
};

// Opens the dialog of the run's type: 10 the variation analysis, 5 the
// sensitivity table; nothing for other types (the opener holds the lock).
void RunMulrunAnalysisDialog(CMultipleRun* run);
// The results table of the run (the opener holds the lock).
void RunMultipleRunResultsDialog(CMultipleRun* run);
