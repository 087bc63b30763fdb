#pragma once
// CParInitsDlg ("Parameter/Initial Values Editor"): the model's parameter
// tree on the left; on three tabs the parameters, initial values and
// constants of the selected submodel and below; the selected row's value in
// a control of its type. Edits go into the tree's copies and reach the
// model on Apply or OK, all at once, under the model's lock. Modal in
// choose mode (the chosen name is read after OK), modeless as the model's
// parameter editor.

#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/imagelist.h"
#include "simulator/dialogs/variablelist.h"
#include "simulator/dialogs/variabletree.h"

class Model;

class CParInitsDlg : public ui::CDialog {
public:
    enum : int {
        kTreeId = 1031,
        kTabId = 1018,
        kParametersListId = 1016,
        kInitialValuesListId = 1017,
        kConstantsListId = 1019,
        kValueLabelId = 1113,
        kRealId = 1020,
        kRealSpinId = 1479,
        kIntegerId = 1021,
        kIntegerSpinId = 1480,
        kTrueId = 1042,
        kFalseId = 1043,
        kStringId = 1041,
        kBrowseId = 1249,
        kEditMatrixId = 1457,
        kMatlabSendId = 1459,
        kMatlabReadId = 1460,
        kUnitId = 1531,
        kExpandId = 1456,
        kEnterValueId = 1078,
        kApplyId = 1368,
        kImportId = 1440,
        kHelpId = 1023,
        kTreeLabelId = 1900,
    };
    enum Tab : int { ParametersTab = 0, InitialValuesTab = 1, ConstantsTab = 2 };
    // Columns of the lists.
    enum : int { kNameColumn, kValueColumn, kQuantityColumn, kUnitColumn, kDescriptionColumn, kArithColumn };
    // Sent when a MATLAB read this dialog asked for has finished.
    static constexpr unsigned kMatlabValuesReadMessage = 1225;

    // The parameter tree stays the model's.
    CParInitsDlg(Model* model, TModel* parameterTree, int chooseMode, ui::CWnd* parent = nullptr);
    ~CParInitsDlg() override;

    // A parameter's, initial value's or constant's name without the
    // model's name, or a submodel's.
    void SetInitialSelection(const std::string& name) { initial_ = name; }
    // Rewrites the Value column of the single-value rows; with reRead the
    // entries take the model's values first.
    void FillValues(int reRead);

    // Results after Apply or OK.
    std::string chosenName;
    double* chosenCell = nullptr;
    int chosenRows = 0, chosenColumns = 0;

    int CurrentTab() const { return tab_; }
    const std::vector<VariableRow>& Rows(int tab) const { return rows_[tab]; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    ui::LRESULT WindowProc(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    enum EditKind : int { NoEdit = -1, RealEdit = 0, IntegerEdit = 1, BooleanEdit = 2, StringEdit = 3 };

    TModel* SelectedNode() const;
    int ListId(int tab) const;
    ui::CListCtrl* List(int tab) const;
    int SelectedRow() const;
    const VariableRow* SelectedEntryRow() const;
    void SelectRow(int tab, int row);
    void FillLists(bool refill);
    void SetControls();
    bool ReadControls();
    void WriteControls();
    int StoreValue();
    int CommitToModel();
    void SetChosenName();
    void OnApply();
    void OnEnter();
    void OnTabChange();
    void OnListClick();
    void OnListDoubleClick();
    void OnUnitChosen();
    void OnRealSpin(int direction);
    void OnHeaderClick(int column);
    void Browse();
    void EditMatrix();
    void MatlabSend();
    void MatlabRead();
    void Import();
    void StoreProfile();
    void Layout(int width, int height);

    Model* model_;
    TModel* tree_;
    int chooseMode_;
    TreeControlFiller filler_;
    ui::CImageList treeImages_, listImages_;  // the list images serve all three lists
    int tab_ = ParametersTab;
    std::vector<VariableRow> rows_[3];
    EditKind editing_ = NoEdit;
    // The row whose value the controls hold: its tab and its place in
    // rows_ (the list may have moved it by sorting); -1 for none.
    int editTab_ = 0;
    int editAt_ = -1;
    const VariableRow* EditedRow(int& listIndex) const;
    double real_ = 0.0;
    int integer_ = 0;
    int boolean_ = 0;  // 0 True, 1 False
    std::string text_;
    int expand_ = 0;
    int widths_[3][3] = {{120, 120, 70}, {120, 120, 70}, {120, 120, 70}};
    int sortState_[3] = {};
    std::string initial_;
    bool filling_ = false;
};
