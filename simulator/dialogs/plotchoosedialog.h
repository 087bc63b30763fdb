#pragma once
// CPlotChooseDialog: picks one of a model's plots by title. The result is
// the plot's place in the model's plot list, -1 for none.

#include "platform/ui/dialog.h"

class Model;

class CPlotChooseDialog : public ui::CDialog {
public:
    enum : int { kPlotListId = 1722 };

    explicit CPlotChooseDialog(ui::CWnd* parent = nullptr);
    void SetModel(Model* model) { model_ = model; }
    int GetSelectedPlot() const { return selection_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    Model* model_ = nullptr;
    int selection_ = -1;
};
