#pragma once
// CModelDlg ("Variable Chooser"): a model's hierarchy (with the favourites
// and probe trees) on the left, the variables of the selected submodel with
// values, units and kinds on the right. Modal in choose mode (the chosen
// variable is read after OK); modeless as the model's variable window,
// which the model refreshes after runs.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/imagelist.h"
#include "simulator/dialogs/mycontrols.h"
#include "simulator/dialogs/variablelist.h"
#include "simulator/dialogs/variabletree.h"

class Model;
class Variable;

class CModelDlg : public ui::CDialog, public TreeRightClickOwner {
public:
    enum : int {
        kTreeId = 1031,
        kListId = 1036,
        kShowMatrixId = 1511,
        kUnitId = 1531,
        kMatlabId = 1459,
        kExpandId = 1456,
        kShowGroupId = 1150,
        kShowVariablesId = 1000,
        kShowStatesId = 1002,
        kShowAliasId = 1004,
        kShowDependentId = 1001,
        kHelpId = 1023,
        kTreeLabelId = 1900,
        kListLabelId = 1901,
    };
    // Context menu commands.
    enum : int {
        kCopyVariablesCmd = 32807,
        kCopyValueCmd = 32808,
        kCopyWithUnitCmd = 32809,
        kCopySpecifiedCmd = 32810,
        kFavoritesCmd = 32813,
        kInputProbesCmd = 32814,
        kOutputProbesCmd = 32815,
    };
    // Columns of the list.
    enum : int { kNameColumn, kValueColumn, kQuantityColumn, kUnitColumn, kDescriptionColumn, kKindColumn,
                 kArithColumn };

    // The model tree stays the model's.
    CModelDlg(Model* model, TModel* modelTree, ui::CWnd* parent = nullptr);
    ~CModelDlg() override;

    // A variable's hierarchical name without the model's name, or
    // "favorites", "input probes", "output probes".
    void SetInitialSelection(const std::string& name) { initial_ = name; }
    int chooseMode = 0;

    // Re-reads the listed values from the model.
    void RefreshValues();

    // Results after OK.
    std::string chosenName;
    double* chosenCell = nullptr;
    int chosenRows = 0, chosenColumns = 0;
    Variable* chosenVariable = nullptr;
    int chosenElementRow = 0, chosenElementColumn = 0;

    // For the tests and the owner: the rows listed now.
    const std::vector<VariableRow>& Rows() const { return rows_; }
    TModel* SelectedNode() const;

    void OnTreeRightClick(unsigned flags, ui::Point point) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    ui::LRESULT WindowProc(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    void ReadOptions();
    void FillVariableList();
    void FollowSelectedRow();
    int SelectedRow() const;
    // The row shown at that list index (sorting moves rows), or null.
    const VariableRow* RowAt(int index) const;
    void SelectRow(int row);
    void OnUnitChosen();
    void OnHeaderClick(int column);
    void OnListRightClick();
    void OnListDoubleClick();
    void SelectionCommand(int kind);
    void CopyValue(bool withUnit);
    void CopySpecified();
    void CopyVariables();
    void SendToMatlab();
    void ShowMatrix();
    TModel* TreeOfKind(int kind) const;
    std::unique_ptr<TModel>& OwnedTreeOfKind(int kind);
    void Layout(int width, int height);
    void StoreProfile();
    void DeleteSelectionTrees();

    Model* model_;
    TModel* tree_;
    std::unique_ptr<TModel> favorites_, inputProbes_, outputProbes_;
    TreeControlFiller filler_;
    CMyTreeCtrl treeCtrl_;
    ui::CImageList treeImages_, listImages_;
    std::vector<VariableRow> rows_;
    std::string initial_;
    int showVariables_ = 1, showStates_ = 1, showAlias_ = 1, showDependent_ = 1, expand_ = 0;
    int quantityWidth_ = 120, unitWidth_ = 120, kindWidth_ = 80, arithWidth_ = 70;
    int sortState_ = 0;
    bool filling_ = false;
};
