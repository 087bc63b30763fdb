#pragma once
// "BreakPoints": edits working copies of a model's breakpoints; OK hands
// them to the model, Cancel drops them. Each breakpoint's condition is
// edited in the condition dialog.

#include <memory>
#include <vector>

#include "platform/ui/dialog.h"
#include "simulator/model/breakpoint.h"

class Model;

class CBreakPointsDialog : public ui::CDialog {
public:
    enum : int {
        kListId = 1152,
        kEditConditionId = 1154,
        kActiveId = 1155,
        kSkipId = 1156,
        kOnceId = 1158,  // radio group: "&Once", "A&lways"
        kAlwaysId = 1159,
        kSpinId = 1161,
        kDeleteId = 1162,
        kAddId = 1163,
        kImportId = 1440,
        kHelpId = 1023,
    };

    explicit CBreakPointsDialog(Model* model, ui::CWnd* parent = nullptr);

    // The working copies, in list order.
    const std::vector<std::unique_ptr<BreakPoint>>& WorkingCopies() const { return working_; }
    int Selected() const { return selected_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // Stores the three controls into the selected breakpoint (nothing when
    // the skip count is no valid integer).
    void StoreControls();
    void LoadControls();
    void RebuildList();
    void RefreshTexts();
    void Select(int row);
    void Add();
    void Delete();
    void EditCondition();
    void Import();

    Model* model_;
    std::vector<std::unique_ptr<BreakPoint>> working_;
    int selected_ = -1;
};

// The dialog for a model under its idle lock; OK marks the experiment
// changed. A running model refuses with "Simulation Still running: Stop
// simulation first." in the log.
void ShowBreakPointsDialog(int model);
