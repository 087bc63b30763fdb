/*
 * Shows a model's hierarchy as a tree and hands back the relative path of the node picked in it.
 * The constructor only declares the controls and handlers; OnInitDialog fills the tree through
 * filler_, selects the node for initial_ and arranges the controls. Both description and initial_
 * are read while the dialog opens, so they must be set before that. OnOK turns the selected item
 * back into its TModel through filler_, which OnDestroy clears later.
 */
#include "simulator/dialogs/modelchoosedialog.h"

#include "platform/ui/controls.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/multirundialogsupport.h"
#include "simulator/dialogs/variablelist.h"

using ui::ControlKind;

namespace {

constexpr char kPlacement[] = "SubmodelChooserDialog";
constexpr int kGap = 10;

}  // namespace

CModelChooseDialog::CModelChooseDialog(TModel* tree, ui::CWnd* parent) : ui::CDialog(168, parent), tree_(tree)
{
    SetCaption("Model Chooser");
    SetSize(220, 200);
    SetIcon(141);
    Declare(ControlKind::Static, kDescriptionId, "Description", {7, 7, 213, 17});
    Declare(ControlKind::Static, kTreeLabelId, "Model Hierarchy:", {7, 22, 160, 31});
    Declare(ControlKind::Tree, kTreeId, "", {7, 32, 160, 193}, kHierarchyTreeStyle);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {166, 150, 213, 164}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {166, 165, 213, 179}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "&Help", {166, 180, 213, 194}, ui::WS_TABSTOP);
    OnCommand(kHelpId, ui::BN_CLICKED, [] { ShowHelpTopic("Standard_Program_Features/ModelChoosePage.htm", 1); });
    // The tree's own handling of a right click is all there is: no owner.
    OnNotify(kTreeId, ui::NM_RCLICK, [this](ui::NMHDR&) -> ui::LRESULT {
        treeCtrl_.OnRightButtonDown(0, ui::GetCursorPos());
        return 0;
    });
}

bool CModelChooseDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    SetDlgItemText(kDescriptionId, description);
    auto* tree = Control<ui::CTreeCtrl>(kTreeId);
    CreateSubmodelChooserImages(images_);
    if (tree) tree->SetImageList(&images_, ui::TVSIL_NORMAL);
    treeCtrl_.Attach(tree);
    filler_.Attach(tree);
    if (tree_ && tree) {
        // Submodels stay in the order in which the model met them.
        filler_.InsertSubtree(tree_, 0, 1, nullptr);
        tree->Expand(tree_->treeItem, ui::TVE_EXPAND);
        std::uintptr_t item = 0;
        // The item starts at 0, so the selection is left alone when the path leads to no node.
        filler_.FindItemByPath(InitialSelectionPath(*tree_, initial_), item, 0);
        if (item) tree->SelectItem(item);
    }
    RestoreDialogPlacement(*this, kPlacement);
    // The placement is restored first because it can change the size that Layout works with.
    const ui::Rect r = GetWindowRect();
    Layout(r.Width(), r.Height());
    return true;
}

// Stacks the buttons upwards from the bottom right corner and gives the tree the space left of
// them. With cx 220, cy 200 and buttons of 47 by 14, Help gets {163, 176, 210, 190}, Cancel the
// rows 157 to 171 and OK 138 to 152; the tree then ends at x 153.
void CModelChooseDialog::Layout(int cx, int cy)
{
    auto rect = [this](int id) {
        CWnd* c = GetDlgItem(id);
        return c ? c->GetWindowRect() : ui::Rect{};
    };
    auto move = [this](int id, const ui::Rect& r) {
        if (CWnd* c = GetDlgItem(id)) c->MoveWindow(r);
    };
    const bool described = !description.empty();
    ShowDlgItem(kDescriptionId, described);
    const ui::Rect text = rect(kDescriptionId);
    int top = 30;
    if (described) {
        move(kDescriptionId, {kGap, kGap, cx - kGap, kGap + text.Height()});
        // A text 10 high puts the tree at 40; the label ends 2 above it.
        top = kGap + text.Height() + 20;
    }
    const ui::Rect help = rect(kHelpId), cancel = rect(ui::IDCANCEL), ok = rect(ui::IDOK);
    const ui::Rect h{cx - kGap - help.Width(), cy - kGap - help.Height(), cx - kGap, cy - kGap};
    move(kHelpId, h);
    const ui::Rect c{h.left, h.top - kGap / 2 - cancel.Height(), h.right, h.top - kGap / 2};
    move(ui::IDCANCEL, c);
    move(ui::IDOK, {c.left, c.top - kGap / 2 - ok.Height(), c.right, c.top - kGap / 2});
    const ui::Rect label = rect(kTreeLabelId);
    move(kTreeLabelId, {kGap, top - 2 - label.Height(), h.left - kGap, top - 2});
    move(kTreeId, {kGap, top, h.left - kGap, cy - kGap});
}

void CModelChooseDialog::OnOK()
{
    auto* tree = Control<ui::CTreeCtrl>(kTreeId);
    // Clearing first makes a missing selection give the empty name, the same result as the model
    // itself.
    chosen_.clear();
    if (tree)
        if (const TModel* node = filler_.FindNode(tree->GetSelectedItem())) chosen_ = node->RelativePath();
    ui::CDialog::OnOK();
}

void CModelChooseDialog::OnDestroy()
{
    // The placement is read from the window, so it has to be stored before the base class finishes
    // the destruction.
    StoreDialogPlacement(*this, kPlacement);
    filler_.Clear();
    images_.DeleteImageList();
    ui::CDialog::OnDestroy();
}
