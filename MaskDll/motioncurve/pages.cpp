/*
 * Implements two wizard pages that edit one shared ProfileModel: the profile with its output
 * signals, and the parameter values. On both, LoadFromModel copies the model into member fields
 * and on to the controls, and SaveToModel goes the other way and returns false when the input is
 * not acceptable. On the parameter page the chosen relation decides which quantities the rows
 * hold, so rows are assigned first, then loaded, computed and laid out. The calculation works on
 * the model, so edits count only once they are stored there.
 */
#include "MaskDll/motioncurve/pages.h"

#include <algorithm>
#include <cmath>

#include "MaskDll/motioncurve/relations.h"
#include "MaskDll/profilewizard/profileequations.h"
#include "platform/messagebox.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/uidefs.h"

using ui::ControlKind;

namespace motioncurve {

namespace {

// Indexed by the model's motionType: OnSetActive shows entry t when t == motionType, so type 2
// shows picture 1005. The order matches the picture ids in the motionTypes list of
// motioncurve.cpp.
const int kMotionPictures[kMotionTypeCount] = {1004, 1006, 1005, 1007};

}  // namespace

// The cast is unchecked: the pointer must be non-null and point to a ProfileModel, which is what
// this plug-in's createModel makes. The result refers to the wizard's own model, so writes through
// it are seen by the other pages.
ProfileModel& Model(profiles::ProfileWizardModel* model) { return static_cast<ProfileModel&>(*model); }

// Position, velocity and acceleration over the rise; the acceleration
// changes sign, so its axis is the middle of the box.
std::vector<profiles::PictureCurve> ProfileCurves(profiles::MotionProfile profile, const profiles::ShapeParameters& shape)
{
    constexpr int kSamples = 120;
    std::vector<double> position, velocity, acceleration;
    // Both ends are included, giving 121 samples: i = 0 is the start, 60 the middle (0.5) and 120
    // the end (1.0).
    for (int i = 0; i <= kSamples; ++i) {
        try {
            const profiles::ProfileSample s = profiles::EvaluateProfile(profile, shape, double(i) / kSamples);
            position.push_back(s.f);
            velocity.push_back(s.df);
            acceleration.push_back(s.d2f);
        } catch (...) {
            // One failed sample drops all three curves, so a partly filled set is never returned.
            return {};
        }
    }
    return {profiles::ScaledCurve(position, 22.5, 13), profiles::ScaledCurve(velocity, 22.5, 13),
            profiles::ScaledCurve(acceleration, 15, 7)};
}

// ---- Choose Profile ----

CChooseProfilePage::CChooseProfilePage() : WizardPage(110, "Choose Profile", ui::PSWIZB_BACK | ui::PSWIZB_NEXT, true)
{
    Declare(ControlKind::GroupBox, -1, "Choose Desired Motion Profile", {7, 7, 293, 38});
    Declare(ControlKind::ComboBox, kProfileComboId, "", {14, 19, 286, 120}, ui::CBS_DROPDOWNLIST | ui::WS_TABSTOP | ui::WS_VSCROLL);
    // The pictures share one rectangle, and ShowProfilePicture leaves just the selected one
    // visible. The curves are worked out when the callback runs, from the model's shape at that
    // moment, or from default shape parameters while no model is set.
    for (int p = 0; p < profiles::kMotionProfileCount; ++p)
        profiles::DeclarePicture(*this, Labels(p).picture, {7, 44, 150, 172}, [this, p] {
            return ProfileCurves(profiles::MotionProfile(p), model ? Model(model).Shape() : profiles::ShapeParameters{});
        });
    Declare(ControlKind::GroupBox, -1, "Choose Output Signals", {160, 44, 293, 100});
    Declare(ControlKind::CheckBox, kPositionId, "&Position", {167, 57, 280, 67}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kVelocityId, "&Velocity", {167, 71, 280, 81}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kAccelerationId, "&Acceleration", {167, 85, 280, 95}, ui::WS_TABSTOP);
    OnCommand(kProfileComboId, ui::CBN_SELCHANGE, [this] { ShowProfilePicture(); });
}

void CChooseProfilePage::DoDataExchange(ui::CDataExchange* dx)
{
    WizardPage::DoDataExchange(dx);
    ui::DDX_CBIndex(dx, kProfileComboId, profile_);
    ui::DDX_Check(dx, kPositionId, position_);
    ui::DDX_Check(dx, kVelocityId, velocity_);
    ui::DDX_Check(dx, kAccelerationId, acceleration_);
}

void CChooseProfilePage::LoadFromModel()
{
    auto* combo = Control<ui::CComboBox>(kProfileComboId);
    // Filled only while empty, because a second load would otherwise add every profile again and
    // shift the meaning of the indexes.
    if (combo && combo->GetCount() == 0)
        for (int p = 0; p < profiles::kMotionProfileCount; ++p) combo->AddString(Labels(p).combo);
    const ProfileModel& m = Model(model);
    // A stored type outside the list, such as -1, falls back to the first profile, so profile_ is
    // a usable combo index.
    profile_ = m.profileType >= 0 && m.profileType < profiles::kMotionProfileCount ? m.profileType : 0;
    position_ = m.doPosition;
    velocity_ = m.doVelocity;
    acceleration_ = m.doAcceleration;
    UpdateData(false);
}

void CChooseProfilePage::ShowProfilePicture()
{
    auto* combo = Control<ui::CComboBox>(kProfileComboId);
    if (!combo) return;
    // With nothing selected the first entry is taken, so that one picture is visible.
    if (combo->GetCurSel() < 0) combo->SetCurSel(0);
    const int selected = combo->GetCurSel();
    for (int p = 0; p < profiles::kMotionProfileCount; ++p) ShowDlgItem(Labels(p).picture, p == selected);
}

bool CChooseProfilePage::SaveToModel()
{
    if (!UpdateData(true)) return false;
    ProfileModel& m = Model(model);
    m.profileType = profile_;
    m.doPosition = position_;
    m.doVelocity = velocity_;
    m.doAcceleration = acceleration_;
    // The choices are already in the model at this point; returning false only reports that they
    // are not enough.
    if (!position_ && !velocity_ && !acceleration_) {
        editor->Message("At least one output signal should be chosen", platform::MB_OK);
        return false;
    }
    return true;
}

// ---- Parameter Value Relations ----

const int CParametersPage::kInputRows[8][2] = {{1056, 1055}, {1057, 1058}, {1059, 1060}, {1061, 1062},
                                               {1063, 1064}, {1084, 1085}, {1086, 1087}, {1088, 1089}};
const int CParametersPage::kOutputRows[9][2] = {{1065, 1070}, {1066, 1071}, {1067, 1072}, {1068, 1073}, {1069, 1074},
                                                {1075, 1076}, {1077, 1078}, {1079, 1080}, {1081, 1082}};

CParametersPage::CParametersPage()
    : WizardPage(111, "Parameter Value Relations", ui::PSWIZB_BACK | ui::PSWIZB_NEXT, true)
{
    for (int t = 0; t < kMotionTypeCount; ++t)
        profiles::DeclarePicture(*this, kMotionPictures[t], {7, 7, 67, 55}, [t] {
            return std::vector<profiles::PictureCurve>{profiles::MotionTypeCurve(kMotionPictures[t])};
        });
    Declare(ControlKind::GroupBox, -1, "Set the Parameter Values", {75, 3, 293, 32});
    Declare(ControlKind::ComboBox, kRelationComboId, "", {82, 14, 286, 100}, ui::CBS_DROPDOWNLIST | ui::WS_TABSTOP | ui::WS_VSCROLL);
    // The warnings take up to two lines across the page.
    SetSize(300, 205);
    Declare(ControlKind::Static, kWarningLabelId, "Warning:", {7, 180, 40, 189});
    Declare(ControlKind::Static, kWarningTextId, "", {42, 180, 293, 200});
    for (int i = 0; i < 8; ++i) {
        const int y = 62 + 13 * i;
        Declare(ControlKind::Static, kInputRows[i][0], "", {7, y + 2, 75, y + 11});
        Declare(ControlKind::Edit, kInputRows[i][1], "", {77, y, 140, y + 11}, ui::WS_TABSTOP);
        OnCommand(kInputRows[i][1], ui::EN_SETFOCUS, [this] { OnEditFocus(); });
    }
    for (int i = 0; i < 9; ++i) {
        // Rows are 13 units apart: row 0 starts at 62 and row 8 at 166, ending at 177, just above
        // the warning at 180. A tenth row would run into it.
        const int y = 62 + 13 * i;
        Declare(ControlKind::Static, kOutputRows[i][0], "", {150, y + 2, 222, y + 11});
        Declare(ControlKind::Static, kOutputRows[i][1], "", {224, y + 2, 293, y + 11});
    }
    OnCommand(kRelationComboId, ui::CBN_SELCHANGE, [this] { OnRelationChange(); });
}

void CParametersPage::DoDataExchange(ui::CDataExchange* dx)
{
    WizardPage::DoDataExchange(dx);
    // values_[i] belongs to whatever quantity row i holds now. After AssignRows, LoadFromModel
    // must refill it before anything is read back, or old numbers would be stored under other
    // quantities.
    for (std::size_t i = 0; i < inputs_.size() && i < 8; ++i) ui::DDX_Text(dx, kInputRows[i][1], values_[i]);
}

void CParametersPage::AssignRows()
{
    const ProfileModel& m = Model(model);
    inputs_ = RelationInputs(m.profileType, current_, m.motionType);
    outputs_ = RelationOutputs(m.profileType, current_, m.motionType);
}

void CParametersPage::LoadFromModel()
{
    ProfileModel& m = Model(model);
    // Percent inputs are fractions in the model and are shown times 100: 0.25 appears as 25, and
    // SaveToModel turns it back with 0.01.
    for (std::size_t i = 0; i < inputs_.size() && i < 8; ++i)
        values_[i] = InputValue(m, inputs_[i]) * (InputIsPercent(inputs_[i]) ? 100 : 1);
    UpdateData(false);
}

void CParametersPage::ShowOutputs(bool valid)
{
    for (std::size_t i = 0; i < outputs_.size() && i < 9; ++i)
        SetDlgItemText(kOutputRows[i][1], valid ? OutputText(Model(model), outputs_[i]) : "Not Valid");
}

// Works from the model, not from the edit boxes, and records the current relation there first. The
// new warning is only kept in warning_; it appears when Layout runs.
bool CParametersPage::Compute()
{
    ProfileModel& m = Model(model);
    m.relation = current_;
    const ComputeResult result = motioncurve::Compute(m);
    warning_ = result.warning;
    ShowOutputs(result.valid);
    return result.valid;
}

// Reads inputs_, outputs_ and warning_, so it has to come after AssignRows and Compute. Rows
// beyond the relation's quantities are blanked and hidden.
void CParametersPage::Layout()
{
    for (int i = 0; i < 8; ++i) {
        const bool shown = std::size_t(i) < inputs_.size();
        SetDlgItemText(kInputRows[i][0], shown ? InputLabel(inputs_[std::size_t(i)]) : "");
        ShowDlgItem(kInputRows[i][0], shown);
        ShowDlgItem(kInputRows[i][1], shown);
    }
    for (int i = 0; i < 9; ++i) {
        const bool shown = std::size_t(i) < outputs_.size();
        SetDlgItemText(kOutputRows[i][0], shown ? OutputLabel(outputs_[std::size_t(i)]) : "");
        ShowDlgItem(kOutputRows[i][0], shown);
        ShowDlgItem(kOutputRows[i][1], shown);
    }
    SetDlgItemText(kWarningTextId, warning_);
    ShowDlgItem(kWarningLabelId, !warning_.empty());
    ShowDlgItem(kWarningTextId, !warning_.empty());
}

bool CParametersPage::SaveToModel()
{
    // Cleared before reading, so that a refused exchange doesn't leave an earlier warning for
    // OnWizardNext to show.
    warning_.clear();
    busy_ = true;
    const bool read = UpdateData(true);
    busy_ = false;
    // The model is touched only after the whole exchange has passed, so a refused entry leaves it
    // as it was.
    if (!read) return false;
    ProfileModel& m = Model(model);
    for (std::size_t i = 0; i < inputs_.size() && i < 8; ++i)
        InputValue(m, inputs_[i]) = values_[i] * (InputIsPercent(inputs_[i]) ? 0.01 : 1);
    const bool valid = Compute();
    Layout();
    return valid;
}

bool CParametersPage::OnSetActive()
{
    if (editor) editor->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    // Without rows, the loops over them do nothing until AssignRows fills them for the present
    // profile and motion type.
    inputs_.clear();
    outputs_.clear();
    ProfileModel& m = Model(model);
    for (int t = 0; t < kMotionTypeCount; ++t) ShowDlgItem(kMotionPictures[t], t == m.motionType);
    auto* combo = Control<ui::CComboBox>(kRelationComboId);
    const std::vector<std::string> relations = RelationTexts(m.profileType);
    if (combo) {
        combo->ResetContent();
        for (const std::string& text : relations) combo->AddString(text);
    }
    // With three relations, a stored 3 or -1 becomes 0.
    current_ = m.relation >= 0 && m.relation < int(relations.size()) ? m.relation : 0;
    if (current_ != 0) {
        // The limits are first derived from the stored times.
        const int chosen = current_;
        // Compute writes current_ into the model's relation, so this pass sets it to 0 for a
        // while; the second Compute below puts the chosen one back.
        current_ = 0;
        AssignRows();
        LoadFromModel();
        Compute();
        current_ = chosen;
    }
    if (combo) combo->SetCurSel(current_);
    AssignRows();
    LoadFromModel();
    Compute();
    Layout();
    return ui::CPropertyPage::OnSetActive();
}

void CParametersPage::OnRelationChange()
{
    auto* combo = Control<ui::CComboBox>(kRelationComboId);
    const int selected = combo ? combo->GetCurSel() : 0;
    // Stored while current_ and the rows still belong to the old relation, so each number reaches
    // its own quantity. The result is ignored: the relation changes even if the values are
    // refused, and the rows are then reloaded from the model.
    SaveToModel();
    current_ = selected < 0 ? 0 : selected;
    AssignRows();
    LoadFromModel();
    Compute();
    Layout();
}

// Entering an edit box stores and recomputes what was typed so far, then rewrites the boxes from
// the model. An entry that could not be read is thereby replaced by the last stored value.
void CParametersPage::OnEditFocus()
{
    if (busy_) return;
    SaveToModel();
    LoadFromModel();
}

// Returning -1 keeps the wizard on this page, 0 lets it move on. The box appears only if the
// calculation gave a warning text.
ui::LRESULT CParametersPage::OnWizardNext()
{
    if (SaveToModel()) return 0;
    if (!warning_.empty()) platform::MessageBox(warning_.c_str(), "Korvex Warning", platform::MB_OK | platform::MB_ICONWARNING);
    return -1;
}

}  // namespace motioncurve
