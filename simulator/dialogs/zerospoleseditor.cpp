/*
 * Shows and edits the zeros, poles and gain of a linear system on a working copy, which reaches
 * the model when Apply succeeds. Setup fills the members, and OnInitDialog then puts them into the
 * controls. From there on Commit moves typed text into the members, Rebuild redraws both lists and
 * ends in Refresh, and Refresh writes the root fields, the system gain and the enabled states back
 * from the members. A redraw thus overwrites typed text, so the tab handler commits before it
 * moves on. tab_ and selected_ together tell which entry the root fields belong to.
 */
#include "simulator/dialogs/zerospoleseditor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/cnumbers.h"
#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/tabctrl.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/spinstep.h"
#include "simulator/linearsystems/editortexts.h"
#include "simulator/linearsystems/linearsystemmodel.h"

using ui::ControlKind;

namespace {

// Shared by the labels that no code addresses. The sample time label has its own id because
// Refresh enables and disables it.
constexpr int kStatic = -1;
constexpr double kLargest = 1e307;

// Thirteen significant digits hide binary rounding noise: 0.30000000000000004 is shown as 0.3. The
// C formatting pairs with ParseDoubleC in ReadNumber.
std::string Number(double v)
{
    char text[64];
    platform::FormatC(text, sizeof text, "%.13lg", v);
    return text;
}

// Leaves v untouched when the text does not start with a number or the number is not finite.
// Callers rely on this: they preset v with the old value and ignore the result.
bool ReadNumber(const std::string& text, double& v)
{
    char* end = nullptr;
    const double r = platform::ParseDoubleC(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(r)) return false;
    v = r;
    return true;
}

// One entry per real root or conjugate pair.
std::vector<Complex> Entries(const std::vector<Complex>& roots)
{
    std::vector<Complex> entries;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        entries.push_back({roots[i].re, std::fabs(roots[i].im)});
        // The conjugate directly follows its root and is skipped. Roots -1, -2+3i, -2-3i give the
        // two entries {-1, 0} and {-2, 3}.
        if (roots[i].im != 0) ++i;
    }
    return entries;
}

// The reverse of Entries: {-2, 3} becomes -2+3i followed by -2-3i, and a real entry stays one
// root. The roots are allocated here, and the caller has to release them.
void Expand(const std::vector<Complex>& entries, MyCArray<Complex*>& roots)
{
    for (const Complex& e : entries) {
        roots.Add(new Complex{e.re, std::fabs(e.im)});
        if (e.im != 0) roots.Add(new Complex{e.re, -std::fabs(e.im)});
    }
}

}  // namespace

CZerosPolesEditorDialog::CZerosPolesEditorDialog(LinearSystemModel& model) : ui::CDialog(172, nullptr), model_(model)
{
    SetCaption("Zeros/Poles Editor");
    // Margins of 6 on every side, as the other editors of a linear system keep.
    SetSize(302, 200);
    Declare(ControlKind::Tab, kTabId, "", {6, 6, 296, 120});
    // Both lists take the same rectangle inside the tab; Rebuild shows the one that belongs to the
    // current tab.
    for (int id : {kZerosListId, kPolesListId})
        Declare(ControlKind::ListView, id, "", {10, 22, 292, 116},
                ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kAddId, "&Add", {6, 124, 50, 138}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kDeleteId, "&Delete", {54, 124, 98, 138}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kStatic, "Real:", {104, 126, 124, 136});
    Declare(ControlKind::Edit, kRealId, "", {126, 124, 190, 136}, ui::WS_TABSTOP);
    Declare(ControlKind::Spin, kRealSpinId, "", {190, 124, 198, 136});
    Declare(ControlKind::Static, kStatic, "Imag:", {202, 126, 222, 136});
    Declare(ControlKind::Edit, kImaginaryId, "", {224, 124, 288, 136}, ui::WS_TABSTOP);
    Declare(ControlKind::Spin, kImaginarySpinId, "", {288, 124, 296, 136});
    // The choices wide enough for their texts, the gains beside them.
    Declare(ControlKind::RadioButton, kSystemGainChoiceId, "System Gain:", {6, 144, 78, 154},
            ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kRootLocusChoiceId, "Root Locus Gain:", {6, 158, 78, 168});
    // WS_GROUP here ends the group begun at the first radio button, so that it holds just the two
    // gain choices.
    Declare(ControlKind::Edit, kSystemGainId, "", {80, 142, 142, 154}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::Spin, kSystemGainSpinId, "", {142, 142, 150, 154});
    Declare(ControlKind::Edit, kRootLocusGainId, "", {80, 156, 142, 168}, ui::WS_TABSTOP);
    Declare(ControlKind::Spin, kRootLocusSpinId, "", {142, 156, 150, 168});
    Declare(ControlKind::CheckBox, kDiscreteId, "Discrete Linear System", {160, 144, 296, 154}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kSampleTimeLabelId, "Sample Time h:", {160, 158, 220, 168});
    Declare(ControlKind::Edit, kSampleTimeId, "", {222, 156, 296, 168}, ui::WS_TABSTOP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {100, 180, 145, 194}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {150, 180, 195, 194}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kApplyId, "&Apply", {200, 180, 245, 194}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "Help", {250, 180, 296, 194}, ui::WS_TABSTOP);

    OnNotify(kTabId, ui::TCN_SELCHANGE, [this](ui::NMHDR&) -> ui::LRESULT {
        // Must run while tab_ still names the old tab, because Commit stores the root fields
        // through Shown(). Rebuild then fits selected_ to the other list.
        Commit(false);
        tab_ = Control<ui::CTabCtrl>(kTabId)->GetCurSel();
        Rebuild();
        return 0;
    });
    for (int id : {kZerosListId, kPolesListId})
        OnNotify(id, ui::NM_CLICK, [this, id](ui::NMHDR&) -> ui::LRESULT {
            Commit(false);
            selected_ = Control<ui::CListCtrl>(id)->GetNextItem(-1, ui::LVNI_SELECTED);
            Refresh();
            return 0;
        });
    for (int id : {kSystemGainChoiceId, kRootLocusChoiceId})
        OnCommand(id, ui::BN_CLICKED, [this] {
            // Commit reads the radio buttons before it can fail, so gainChoice_ is up to date for
            // Refresh even when the gain text is unreadable.
            Commit(false);
            Refresh();
        });
    // Entering one of these fields stores what was typed in the others, without any message about
    // text that is still incomplete.
    for (int id : {kRealId, kImaginaryId, kSystemGainId, kRootLocusGainId})
        OnCommand(id, ui::EN_SETFOCUS, [this] { Commit(false); });
    OnCommand(kAddId, ui::BN_CLICKED, [this] {
        Commit(false);
        Shown().push_back({0.0, 0.0});
        selected_ = static_cast<int>(Shown().size()) - 1;
        Rebuild();
    });
    OnCommand(kDeleteId, ui::BN_CLICKED, [this] {
        if (selected_ < 0 || selected_ >= static_cast<int>(Shown().size())) return;
        Shown().erase(Shown().begin() + selected_);
        // With -1, Rebuild selects the first remaining entry, if there is one. The fields are not
        // committed, as their text belonged to the erased entry.
        selected_ = -1;
        Rebuild();
    });
    OnCommand(kDiscreteId, ui::BN_CLICKED, [this] {
        ReadControls();
        // A discrete system is edited by its root-locus gain; Refresh keeps to the same rule and
        // disables the other choice.
        if (discrete_) gainChoice_ = 1;
        Rebuild();
    });
    OnCommand(kApplyId, ui::BN_CLICKED, [this] { Apply(); });
    for (int id : {kRealSpinId, kImaginarySpinId, kSystemGainSpinId, kRootLocusSpinId})
        OnNotify(id, ui::UDN_DELTAPOS, [this, id](ui::NMHDR& h) -> ui::LRESULT {
            Step(id, reinterpret_cast<ui::NMUPDOWN&>(h).iDelta);
            return 1;  // the spin stays at rest
        });
    OnCommand(kHelpId, ui::BN_CLICKED,
              [] { platform::ShowHelpTopic("LinearSystemEditor.chm", "Editor/Zeros_and_Poles.htm"); });
}

// Fills members and touches no control, so it has to come before OnInitDialog to be seen. A
// read-only editor is set up as continuous, whatever the caller passes for discrete and h.
void CZerosPolesEditorDialog::Setup(const std::vector<Complex>& zeros, const std::vector<Complex>& poles,
                                    double systemGain, double rootLocusGain, bool readOnly, bool discrete, double h)
{
    zeros_ = Entries(zeros);
    poles_ = Entries(poles);
    systemGain_ = systemGain;
    rootLocusGain_ = rootLocusGain;
    readOnly_ = readOnly;
    discrete_ = readOnly ? 0 : discrete;
    // A sample time of -1 is stored as 0. Commit refuses 0 for a discrete system, so a positive
    // time has to be typed before it can be applied.
    sampleTime_ = readOnly ? 0 : (h == -1 ? 0 : h);
}

bool CZerosPolesEditorDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    auto* tabs = Control<ui::CTabCtrl>(kTabId);
    tabs->InsertItem(0, "Zeros");
    tabs->InsertItem(1, "Poles");
    // Has to agree with the initial tab_ of 1, as the lists are shown by tab_ and not by the tab
    // control.
    tabs->SetCurSel(1);
    for (int id : {kZerosListId, kPolesListId}) {
        auto* list = Control<ui::CListCtrl>(id);
        list->InsertColumn(0, "Number", ui::LVCFMT_LEFT, 50);
        list->InsertColumn(1, "Real", ui::LVCFMT_LEFT, 124);
        list->InsertColumn(2, "Imaginary", ui::LVCFMT_LEFT, 124);
    }
    for (int id : {kRealSpinId, kImaginarySpinId, kSystemGainSpinId, kRootLocusSpinId}) {
        auto* spin = Control<ui::CSpinButtonCtrl>(id);
        // Resting at 10 in a range of 9 to 11 leaves one step free either way. The UDN_DELTAPOS
        // handler refuses the move, so the spin can be clicked without end.
        spin->SetRange(9, 11);
        spin->SetPos(10);
    }
    // Refresh does not write these three controls, so they get their values here. ReadControls
    // takes them back from now on, and an unset check box would turn discrete_ off.
    CheckDlgButton(kDiscreteId, discrete_);
    SetDlgItemText(kSampleTimeId, Number(sampleTime_));
    SetDlgItemText(kRootLocusGainId, Number(rootLocusGain_));
    if (readOnly_) {
        for (int id : {kSystemGainId, kRealId, kImaginaryId}) GetDlgItem(id)->ModifyStyle(0, ui::ES_READONLY);
        for (int id : {kRootLocusGainId, kRootLocusSpinId, kAddId, kDeleteId, kApplyId, kSystemGainChoiceId,
                       kRootLocusChoiceId})
            EnableDlgItem(id, false);
    }
    selected_ = poles_.empty() ? -1 : 0;
    Rebuild();
    return true;
}

// Takes what can be read at any time; an unreadable number keeps its former value. The system gain
// is left to Commit, which treats an unreadable one as a failure.
void CZerosPolesEditorDialog::ReadControls()
{
    discrete_ = IsDlgButtonChecked(kDiscreteId) != 0;
    gainChoice_ = IsDlgButtonChecked(kSystemGainChoiceId) ? 0 : 1;
    double v;
    if (ReadNumber(GetDlgItemText(kSampleTimeId), v)) sampleTime_ = v;
    if (ReadNumber(GetDlgItemText(kRootLocusGainId), v)) rootLocusGain_ = v;
}

// Refills both lists, settles selected_ and then refreshes the fields. Text not yet committed is
// lost, so callers that want it commit first.
void CZerosPolesEditorDialog::Rebuild()
{
    for (int id : {kZerosListId, kPolesListId}) {
        const std::vector<Complex>& entries = id == kZerosListId ? zeros_ : poles_;
        auto* list = Control<ui::CListCtrl>(id);
        list->DeleteAllItems();
        int number = 1;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const editortexts::RootRow row = editortexts::FormatRootRow(number, entries[i].re, entries[i].im);
            // Numbers count roots, not rows, so a pair takes two: the entries -1, -2±3i and -5 get
            // the numbers 1, 2 and 4.
            number += entries[i].im != 0 ? 2 : 1;
            const int r = list->InsertItem(static_cast<int>(i), row.number);
            list->SetItemText(r, 1, row.real);
            list->SetItemText(r, 2, row.imaginary);
        }
        ShowDlgItem(id, id == ListId());
    }
    // An index from a longer list is dropped, then the first entry takes over. Going from row 3 of
    // the poles to a list of two zeros gives -1, then 0; an empty list stays at -1.
    if (selected_ >= static_cast<int>(Shown().size())) selected_ = -1;
    if (selected_ < 0 && !Shown().empty()) selected_ = 0;
    if (selected_ >= 0) Control<ui::CListCtrl>(ListId())->SetItemState(selected_, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    Refresh();
}

// Writes members to controls without reading any. With no valid selection the root fields show 0
// and are disabled.
void CZerosPolesEditorDialog::Refresh()
{
    const bool have = selected_ >= 0 && selected_ < static_cast<int>(Shown().size());
    SetDlgItemText(kRealId, Number(have ? Shown()[selected_].re : 0.0));
    SetDlgItemText(kImaginaryId, Number(have ? Shown()[selected_].im : 0.0));
    EnableDlgItem(kRealId, have);
    EnableDlgItem(kImaginaryId, have);
    if (discrete_) gainChoice_ = 1;
    CheckRadioButton(kSystemGainChoiceId, kRootLocusChoiceId,
                     gainChoice_ == 0 ? kSystemGainChoiceId : kRootLocusChoiceId);
    // OnInitDialog disabled these controls for a read-only editor, and they must not be enabled
    // again here.
    if (!readOnly_) {
        EnableDlgItem(kSystemGainChoiceId, !discrete_);
        EnableDlgItem(kRootLocusGainId, gainChoice_ == 1);
        EnableDlgItem(kRootLocusSpinId, gainChoice_ == 1);
    }
    EnableDlgItem(kSystemGainId, gainChoice_ == 0 && !discrete_);
    EnableDlgItem(kSystemGainSpinId, gainChoice_ == 0 && !discrete_);
    EnableDlgItem(kSampleTimeLabelId, discrete_);
    EnableDlgItem(kSampleTimeId, discrete_);
    SetDlgItemText(kSystemGainId, Number(systemGain_));
}

// Brings typed text into the members; false means it stopped before the root fields. Handlers pass
// false to stay quiet while someone is still typing, and Apply passes true to explain a refusal.
bool CZerosPolesEditorDialog::Commit(bool withMessages)
{
    ReadControls();
    double gain;
    if (!ReadNumber(GetDlgItemText(kSystemGainId), gain)) {
        if (withMessages && gainChoice_ == 0)
            platform::MessageBox("Wrong value for system gain", "System Gain Error",
                                 platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    // Stored before the root fields are handled, because a Rebuild below writes the gain field
    // again from this member.
    systemGain_ = gain;
    // A discrete system needs its sample time whether or not an entry is
    // selected.
    if (discrete_ && !(sampleTime_ > 0)) {
        if (withMessages)
            platform::MessageBox("Sample Time h should be positive", "Error", platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    if (selected_ >= 0 && selected_ < static_cast<int>(Shown().size())) {
        // The old values stand in for a field that cannot be read, so a half-typed number changes
        // nothing.
        double re = Shown()[selected_].re, im = Shown()[selected_].im;
        ReadNumber(GetDlgItemText(kRealId), re);
        ReadNumber(GetDlgItemText(kImaginaryId), im);
        // Compared by magnitude, since entries keep im at 0 or above: typing -3 where 3 is stored
        // changes nothing. Without a change the lists are not rebuilt.
        if (re != Shown()[selected_].re || std::fabs(im) != Shown()[selected_].im) {
            Shown()[selected_] = {re, std::fabs(im)};
            const int keep = selected_;
            Rebuild();
            selected_ = keep;
        }
    }
    return true;
}

// Works through the edit fields: the stepped value is written as text, and Commit takes it from
// there as if it had been typed.
void CZerosPolesEditorDialog::Step(int spinId, int delta)
{
    int direction = delta > 0 ? 11 : 9;
    auto* spin = GetDlgItem(spinId);
    if (spinId == kRealSpinId || spinId == kImaginarySpinId) {
        if (selected_ < 0 || selected_ >= static_cast<int>(Shown().size())) return;
        // Takes in a number typed just before the click, so that the step starts from it.
        Commit(false);
        double v = spinId == kRealSpinId ? Shown()[selected_].re : Shown()[selected_].im;
        SpinStepDouble(&v, &direction, spin, -kLargest, kLargest, 0, 0);
        SetDlgItemText(spinId == kRealSpinId ? kRealId : kImaginaryId, Number(v));
        Commit(false);
    } else {
        const int edit = spinId == kSystemGainSpinId ? kSystemGainId : kRootLocusGainId;
        double v = 0;
        if (!ReadNumber(GetDlgItemText(edit), v)) return;
        SpinStepDouble(&v, &direction, spin, -kLargest, kLargest, 0, 0);
        SetDlgItemText(edit, Number(v));
        Commit(false);
    }
    // Every spin click is applied at once.
    Apply();
}

// Returns 1 when the model took the system, and also when there is no window and so nothing to
// apply. It returns 0 when read-only, when Commit refuses or when the model does.
int CZerosPolesEditorDialog::Apply()
{
    if (!GetSafeHwnd()) return 1;
    if (readOnly_) return 0;
    if (!Commit(true)) return 0;
    MyCArray<Complex*> zeros, poles;
    Expand(zeros_, zeros);
    Expand(poles_, poles);
    // A continuous system is handed over with a sample time of 0.
    const double h = discrete_ ? sampleTime_ : 0.0;
    const bool systemGain = gainChoice_ == 0;
    const int result = model_.ApplyEditedSystem(h, [&](LinearSystem& s) {
        return s.SetZerosPoles(zeros, poles, systemGain ? systemGain_ : rootLocusGain_, systemGain ? 1 : 0, 0);
    });
    // Released before the result is looked at, so that a refused system goes through here too.
    zeros.DeleteAll();
    poles.DeleteAll();
    if (!result) return 0;
    // Both gains are taken back from the system, since just one of them was handed over. Refresh
    // writes the system gain, so the root-locus field is set here.
    if (LinearSystem* s = model_.GetSelectedLinearSystem()) {
        systemGain_ = s->GetSystemGain();
        rootLocusGain_ = s->GetRootLocusGain();
        SetDlgItemText(kRootLocusGainId, Number(rootLocusGain_));
    }
    Refresh();
    PostNotice();
    return 1;
}

void CZerosPolesEditorDialog::OnOK()
{
    // A refused edit keeps the dialog open. Apply gives 0 for a read-only editor as well, which
    // must still be able to close.
    if (!Apply() && !readOnly_) return;
    ui::CDialog::OnOK();
}
