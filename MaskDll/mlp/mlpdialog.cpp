/*
 * Builds the perceptron's editor and its name prompt, and carries settings between a shared
 * MlpNetworkModel and the controls. OnInitDialog copies the model into member fields,
 * DoDataExchange moves those fields to and from the controls, and OnOK checks them before it
 * writes the model and posts the ready message. The two port lists stay outside that exchange:
 * they are filled, edited and read back by hand. Until OnOK passes its checks the model is
 * untouched, so Cancel has nothing to undo.
 */
#include "MaskDll/mlp/mlpdialog.h"

#include "platform/messagebox.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/uidefs.h"

using ui::ControlKind;

namespace mlp {

// ---- Enter Name ----

CEnterNameDialog::CEnterNameDialog(const std::string& label) : ui::CDialog(130, nullptr)
{
    SetCaption("Enter Name");
    SetSize(186, 62);
    // Rectangles are left, top, right, bottom: Cancel at {129, 41, 179, 55} is 50 wide and 14
    // high, within the 186 by 62 dialog.
    Declare(ControlKind::Static, kLabelId, label, {7, 9, 60, 19});
    Declare(ControlKind::Edit, kNameId, "", {62, 7, 179, 19}, ui::WS_TABSTOP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {70, 41, 120, 55}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {129, 41, 179, 55}, ui::WS_TABSTOP);
}

bool CEnterNameDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    // The focus is placed by hand so that typing can start at once; returning false keeps the
    // dialog manager from moving it to its own default control.
    GotoDlgCtrl(GetDlgItem(kNameId));
    return false;
}

void CEnterNameDialog::DoDataExchange(ui::CDataExchange* dx) { ui::DDX_Text(dx, kNameId, name); }

// Output names are also used as stems: GenerateTypeText turns y into y_error, which is an
// identifier only if y is one.
bool IsValidPortName(const std::string& name) { return network::IsIdentifier(name); }

// ---- Mlp Editor ----

CMlpEditorDialog::CMlpEditorDialog(MlpNetworkModel& model, MaskReadyMessage& ready)
    : ui::CDialog(129, nullptr), model_(model), ready_(ready)
{
    // The dialog keeps references to the model and the ready message, so both must outlive it.
    SetCaption("Mlp Editor");
    SetSize(330, 258);
    Declare(ControlKind::Static, -1, "Network Name:", {7, 9, 70, 19});
    Declare(ControlKind::Edit, kNameId, "", {75, 7, 250, 19}, ui::WS_TABSTOP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {270, 7, 323, 21}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {270, 25, 323, 39}, ui::WS_TABSTOP);

    Declare(ControlKind::GroupBox, -1, "Interface", {7, 26, 250, 116});
    Declare(ControlKind::Static, -1, "Inputs:", {14, 37, 70, 46});
    // LBS_SORT orders the names, and OnOK stores them in list order: inputs b, a come back as a,
    // b, and the generated ports and readInputs follow that order.
    Declare(ControlKind::ListBox, kInputsId, "", {14, 47, 120, 94}, ui::LBS_SORT | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kAddInputId, "Add Input", {14, 97, 65, 110}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kDeleteInputId, "Delete Input", {69, 97, 120, 110}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, -1, "Outputs:", {134, 37, 190, 46});
    Declare(ControlKind::ListBox, kOutputsId, "", {134, 47, 243, 94}, ui::LBS_SORT | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kAddOutputId, "Add Output", {134, 97, 186, 110}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kDeleteOutputId, "Delete Output", {190, 97, 243, 110}, ui::WS_TABSTOP);

    Declare(ControlKind::Static, -1, "Number Hidden Neurons:", {7, 124, 100, 134});
    Declare(ControlKind::Edit, kHiddenId, "", {105, 122, 150, 134}, ui::ES_NUMBER | ui::WS_TABSTOP);
    Declare(ControlKind::Spin, kSpinId, "", {150, 122, 160, 134}, ui::UDS_SETBUDDYINT | ui::UDS_ARROWKEYS);
    Declare(ControlKind::Static, -1, "Learning rate:", {7, 140, 100, 150});
    Declare(ControlKind::Edit, kRateId, "", {105, 138, 160, 150}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, -1, "Initial Weights Fill Scale:", {7, 156, 100, 166});
    Declare(ControlKind::Edit, kFillId, "", {105, 154, 160, 166}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, -1, "Momentum Constant:", {7, 172, 100, 182});
    Declare(ControlKind::Edit, kMomentumId, "", {105, 170, 160, 182}, ui::WS_TABSTOP);

    Declare(ControlKind::GroupBox, -1, "Activation Function Type", {170, 120, 323, 154});
    // WS_GROUP marks where a radio group starts, and DDX_Radio counts from there: Unipolar is 0
    // and Bipolar 1, the values activationFunctionType holds. Changing the order of the buttons
    // would change the meaning of stored settings. Linear and Non-Linear below work the same way.
    Declare(ControlKind::RadioButton, kUnipolarId, "Unipolar Sigmoid", {177, 130, 316, 140}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kBipolarId, "Bipolar Sigmoid", {177, 141, 316, 151});
    Declare(ControlKind::GroupBox, -1, "Output Type", {170, 157, 323, 191});
    Declare(ControlKind::RadioButton, kLinearId, "Linear", {177, 167, 316, 177}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kNonLinearId, "Non-Linear", {177, 178, 316, 188});

    Declare(ControlKind::GroupBox, -1, "Bipolar Sigmoid Activation Function Scale", {7, 194, 323, 224});
    Declare(ControlKind::Static, kFormulaId, "act = const2 * tanh( const1 * v )", {14, 206, 140, 216});
    Declare(ControlKind::Static, kConst1LabelId, "Constant1:", {145, 206, 185, 216});
    Declare(ControlKind::Edit, kConst1Id, "", {187, 204, 230, 216}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kConst2LabelId, "Constant2:", {235, 206, 273, 216});
    Declare(ControlKind::Edit, kConst2Id, "", {275, 204, 318, 216}, ui::WS_TABSTOP);

    Declare(ControlKind::CheckBox, kLoadId, "Load Weights at Start of Simulation", {7, 229, 165, 239}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kSaveId, "Save Weights at End of Simulation", {7, 241, 165, 251}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kDiscreteId, "Network is Discrete", {170, 229, 323, 239}, ui::WS_TABSTOP);

    OnCommand(kAddInputId, ui::BN_CLICKED, [this] { AddName(kInputsId, "Input Name:"); });
    OnCommand(kAddOutputId, ui::BN_CLICKED, [this] { AddName(kOutputsId, "Output Name:"); });
    OnCommand(kDeleteInputId, ui::BN_CLICKED, [this] { DeleteSelected(kInputsId); });
    OnCommand(kDeleteOutputId, ui::BN_CLICKED, [this] { DeleteSelected(kOutputsId); });
    for (int id : {int(kUnipolarId), int(kBipolarId)})
        OnCommand(id, ui::BN_CLICKED, [this] {
            // A click changes only the button, so activation_ must be fetched from the controls
            // before UpdateEnabling looks at it.
            UpdateData(true);
            UpdateEnabling();
        });
}

bool CMlpEditorDialog::OnInitDialog()
{
    if (auto* spin = Control<ui::CSpinButtonCtrl>(kSpinId)) {
        spin->SetBuddy(GetDlgItem(kHiddenId));
        // This bounds the arrows only; a typed count is held to the wider range in DoDataExchange.
        spin->SetRange(1, 32767);
    }
    name_ = model_.name;
    hidden_ = model_.nrHiddenNeurons;
    rate_ = model_.learningRate;
    fill_ = model_.initialFillScale;
    activation_ = model_.activationFunctionType;
    outputType_ = model_.outputType;
    momentum_ = model_.momentumConstant;
    const1_ = model_.scalingFactor1;
    const2_ = model_.scalingFactor2;
    load_ = model_.readWeights;
    save_ = model_.writeWeights;
    discrete_ = model_.discrete;
    for (const auto& [id, names] : {std::pair{int(kInputsId), &model_.inputs}, std::pair{int(kOutputsId), &model_.outputs}})
        if (auto* list = Control<ui::CListBox>(id)) {
            // Filled here because DoDataExchange does not cover the lists.
            for (const std::string& n : *names) list->AddString(n);
            list->SetCurSel(0);
        }
    // The base call shows the fields in the controls, so they must hold the model's values by now;
    // otherwise the editor would open with the defaults of the header.
    ui::CDialog::OnInitDialog();
    UpdateEnabling();
    return true;
}

void CMlpEditorDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kNameId, name_);
    ui::DDX_Text(dx, kHiddenId, hidden_);
    ui::DDV_MinMaxInt(dx, hidden_, 0, 1000000);
    ui::DDX_Text(dx, kRateId, rate_);
    ui::DDX_Text(dx, kFillId, fill_);
    ui::DDX_Radio(dx, kUnipolarId, activation_);
    ui::DDX_Radio(dx, kLinearId, outputType_);
    ui::DDX_Text(dx, kMomentumId, momentum_);
    ui::DDX_Text(dx, kConst1Id, const1_);
    ui::DDX_Text(dx, kConst2Id, const2_);
    ui::DDX_Check(dx, kLoadId, load_);
    ui::DDX_Check(dx, kSaveId, save_);
    ui::DDX_Check(dx, kDiscreteId, discrete_);
}

void CMlpEditorDialog::UpdateEnabling()
{
    // The constants scale only the bipolar function. Greyed out, they keep their values, and OnOK
    // still stores them.
    const bool bipolar = activation_ == 1;
    for (int id : {int(kFormulaId), int(kConst1Id), int(kConst2Id), int(kConst1LabelId), int(kConst2LabelId)})
        EnableDlgItem(id, bipolar);
}

int CMlpEditorDialog::Message(const char* text)
{
    return platform::MessageBox(text, "Error", platform::MB_OK | platform::MB_ICONWARNING);
}

void CMlpEditorDialog::AddName(int listId, const char* label)
{
    CEnterNameDialog enter(label);
    if (enter.DoModal() != ui::IDOK) return;
    if (!IsValidPortName(enter.name)) {
        Message("The chosen name is not valid");
        return;
    }
    // In a sorted list the new name can land anywhere, so the index AddString returns is the one
    // to select.
    if (auto* list = Control<ui::CListBox>(listId)) list->SetCurSel(list->AddString(enter.name));
}

void CMlpEditorDialog::DeleteSelected(int listId)
{
    auto* list = Control<ui::CListBox>(listId);
    // GetCurSel is negative when nothing is selected, as in an empty list.
    if (!list || list->GetCurSel() < 0) return;
    list->DeleteString(list->GetCurSel());
}

void CMlpEditorDialog::OnOK()
{
    // Each failed check returns before the first write to model_, leaving the editor open for
    // correction.
    if (!UpdateData(true)) return;
    auto* inputs = Control<ui::CListBox>(kInputsId);
    auto* outputs = Control<ui::CListBox>(kOutputsId);
    if (!inputs || !outputs || inputs->GetCount() == 0 || outputs->GetCount() == 0) {
        Message("No Inputs are given");
        return;
    }
    // The exchange accepts 0 to 1000000, so a typed 0 gets this far and is stopped here.
    if (hidden_ <= 0) {
        Message("Number of hidden neurons should be bigger than zero");
        return;
    }
    if (rate_ < 0.0) {
        Message("Learning rate should be larger or equal to zero");
        return;
    }
    model_.name = name_;
    model_.nrHiddenNeurons = hidden_;
    model_.learningRate = rate_;
    model_.initialFillScale = fill_;
    // Anything but 1, such as -1 for no button chosen, is stored as 0.
    model_.activationFunctionType = activation_ == 1 ? 1 : 0;
    model_.outputType = outputType_ == 1 ? 1 : 0;
    model_.momentumConstant = momentum_;
    model_.scalingFactor1 = const1_;
    model_.scalingFactor2 = const2_;
    model_.readWeights = load_;
    model_.writeWeights = save_;
    model_.discrete = discrete_;
    // The lists replace the model's names whole, which is how deletions reach it.
    model_.inputs.clear();
    for (int i = 0; i < inputs->GetCount(); ++i) model_.inputs.push_back(inputs->GetText(i));
    model_.outputs.clear();
    for (int i = 0; i < outputs->GetCount(); ++i) model_.outputs.push_back(outputs->GetText(i));
    // Posted only once the model is complete, since the message announces that its new settings
    // can be fetched.
    ready_.Post();
    EndDialog(ui::IDOK);
}

}  // namespace mlp
