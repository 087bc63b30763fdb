#pragma once
// CModelChooseDialog ("Model Chooser"): the model's hierarchy as a tree;
// OK gives the chosen submodel's name relative to the model (empty for the
// model itself).

#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/imagelist.h"
#include "simulator/dialogs/mycontrols.h"
#include "simulator/dialogs/variabletree.h"

class CModelChooseDialog : public ui::CDialog {
public:
    enum : int { kDescriptionId = 1461, kTreeId = 1031, kHelpId = 1023, kTreeLabelId = 1900 };

    // The tree stays the caller's.
    explicit CModelChooseDialog(TModel* tree, ui::CWnd* parent = nullptr);

    // A submodel's hierarchical name without the model's own name.
    void SetInitialSelection(const std::string& name) { initial_ = name; }
    // Shown above the tree; none when empty.
    std::string description;
    const std::string& GetChosenName() const { return chosen_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    void Layout(int width, int height);

    TModel* tree_;
    TreeControlFiller filler_;
    CMyTreeCtrl treeCtrl_;
    ui::CImageList images_;
    std::string initial_;
    std::string chosen_;
};
