#pragma once
// The "Frequency Response Settings" dialog of a model: its input and output
// probes, and one frequency-response record per input/output combination
// with its linearisation and frequency-range settings. It edits working
// copies and gives them back to the model's records only on OK.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/imagelist.h"
#include "simulator/export.h"

class LinearizationInfo;

class KVX_SIMULATOR_CLASS CFreqResponseDialog : public ui::CDialog {
public:
    enum : int {
        kAbsToleranceId = 1458,
        kRelToleranceId = 1459,
        kMinId = 1460,
        kMaxId = 1461,
        kInputsId = 1728,
        kOutputsId = 1729,
        kAddResponseId = 1730,
        kResponsesId = 1731,
        kDeleteResponseId = 1733,
        kSymbolicId = 1734,
        kNumericId = 1735,
        kAtStartId = 1736,
        kUseAbsTolId = 1738,
        kInEditorId = 1741,
        kAsBodeId = 1742,
        kAddInputId = 1744,
        kAddOutputId = 1745,
        kDeleteInputId = 1746,
        kDeleteOutputId = 1747,
        kCombinationId = 1748,
        kAtCurrentTimeId = 1750,
        kAutoRangeId = 1796,
        kHzId = 1799,
        kRadPerSecId = 1800,
        // Labels of the edits, enabled with them.
        kAbsToleranceLabelId = 1801,
        kRelToleranceLabelId = 1802,
        kMinLabelId = 1803,
        kMaxLabelId = 1804,
    };

    explicit CFreqResponseDialog(int model, ui::CWnd* parent = nullptr);
    ~CFreqResponseDialog() override;

    // The model's variable chooser starting at a name: true with the chosen
    // name. Without one the add-probe buttons do nothing.
    std::function<bool(const std::string& current, std::string& chosen)> chooseVariable;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void FillProbes(int inputSelection, int outputSelection);
    void Refresh();
    bool Save();
    void SelectRecord(int index);
    void AddResponse();
    void DeleteResponse();
    void AddProbe(bool input);
    void DeleteProbe(bool input);
    void GiveBackRecords();
    std::string SelectedProbe(int listId) const;

    int model_;
    ui::CImageList probeImages_;  // shown by both probe lists
    std::vector<std::unique_ptr<LinearizationInfo>> working_;
    int current_ = -1;  // the record the shown settings belong to
    int typeRadio_ = 0, timeRadio_ = 0, outputRadio_ = 0, unitRadio_ = 0;
    int useAbsTol_ = 1, autoRange_ = 1;
    double absTolerance_ = 1e-6, relTolerance_ = 0.001, min_ = 0.1, max_ = 100000;
};

// Runs the dialog for the model (index): 1, 0 for a bad model.
KVX_SIMULATOR_API int FrequencyResponsePlotDialog(int model);
