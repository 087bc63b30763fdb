/*
 * Runs the two cam-specific wizard pages, which edit copies of the model's values. LoadFromModel
 * fills a page's members and UpdateData(false) puts them into the controls; SaveToModel reads the
 * controls back, checks them, and on a refusal shows a message and returns false. The first page
 * settles the profile and the output kind, and the second page's Layout picks its rows and units
 * from these, so the first has to be saved before the second is loaded. The first page works in
 * percent where the model holds fractions.
 */
#include "MaskDll/camcurve/pages.h"

#include <cmath>

#include "MaskDll/profilewizard/profileequations.h"
#include "platform/messagebox.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/uidefs.h"

using ui::ControlKind;

namespace camcurve {

// The cast is unchecked: the pointer must be non-null and point to a ProfileModel, which is what
// createModel in camcurve.cpp makes.
ProfileModel& Model(profiles::ProfileWizardModel* model) { return static_cast<ProfileModel&>(*model); }

namespace {

// The cam's transmission ratio over the rise: the profile's velocity, or
// the crank-rod's for a rod twice the crank.
std::vector<profiles::PictureCurve> CamCurves(int profile, const ProfileModel* m)
{
    // Both ends are sampled, so the curve has 121 points, from u = 0 to u = 1.
    constexpr int kSamples = 120;
    profiles::ShapeParameters shape;
    // The model keeps n divided by alpha, so n is multiplied back here: a ratio of 3 with alpha
    // 0.1 gives 0.3. Without a model the default shape is drawn.
    if (m) shape = {m->cv, m->ca, m->alpha, m->ratio * m->alpha, m->bb, m->bm, 0};
    std::vector<double> values;
    for (int i = 0; i <= kSamples; ++i) {
        const double u = double(i) / kSamples;
        if (profile == CrankRod) {
            // The 4 is the squared quotient of rod and crank. As s * s is at most 1, the root
            // never falls below the root of 3 and the division is defined. Halfway, at u = 0.5, s
            // is 1 and c is 0, which gives 0.5.
            const double s = std::sin(3.141592653589793 * u), c = std::cos(3.141592653589793 * u);
            values.push_back((s - s * c / std::sqrt(4 - s * s)) / 2);
            continue;
        }
        try {
            values.push_back(profiles::EvaluateProfile(MotionProfileOf(profile), shape, u).df);
        } catch (...) {
            // One failing sample drops the whole curve, so no half-drawn profile is returned.
            return {};
        }
    }
    return {profiles::ScaledCurve(values, 22.5, 13)};
}

}  // namespace

// ---- Choose Profile ----

CChooseProfilePage::CChooseProfilePage() : WizardPage(110, "Choose Profile", ui::PSWIZB_NEXT, true)
{
    Declare(ControlKind::GroupBox, -1, "Choose Desired Motion Profile", {7, 7, 293, 38});
    Declare(ControlKind::ComboBox, kProfileComboId, "", {14, 19, 286, 120}, ui::CBS_DROPDOWNLIST | ui::WS_TABSTOP | ui::WS_VSCROLL);
    // The pictures share one rectangle, and ShowProfilePicture leaves just the chosen one visible.
    // The callback holds p by value because it can run after the loop variable is gone, and it
    // tests model at each run instead of now.
    for (int p = 0; p < kCamProfileCount; ++p)
        profiles::DeclarePicture(*this, Labels(p).picture, {7, 44, 150, 172},
                                 [this, p] { return CamCurves(p, model ? &Model(model) : nullptr); });
    Declare(ControlKind::Static, kLabelOneId, "Parameter One:", {160, 46, 260, 55});
    Declare(ControlKind::Edit, kEditOneId, "", {160, 57, 230, 68}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kPercentOneId, "%", {233, 59, 243, 68});
    Declare(ControlKind::Static, kLabelTwoId, "Parameter Two:", {160, 74, 260, 83});
    Declare(ControlKind::Edit, kEditTwoId, "", {160, 85, 230, 96}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kPercentTwoId, "%", {233, 87, 243, 96});
    Declare(ControlKind::GroupBox, -1, "Choose Output Type", {160, 110, 293, 150});
    Declare(ControlKind::RadioButton, kTranslationalId, "Translational Velocity", {167, 122, 286, 132},
            ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kRotationalId, "Rotational Velocity", {167, 136, 286, 146});
    OnCommand(kProfileComboId, ui::CBN_SELCHANGE, [this] { ShowProfilePicture(); });
}

// The same two edits serve different profiles, so their numbers land in one_ and two_; KeepEdits
// and FillEdits tie these to the values of a profile.
void CChooseProfilePage::DoDataExchange(ui::CDataExchange* dx)
{
    WizardPage::DoDataExchange(dx);
    ui::DDX_Text(dx, kEditOneId, one_);
    ui::DDX_Text(dx, kEditTwoId, two_);
    ui::DDX_Radio(dx, kTranslationalId, output_);
}

// profile_ must still be the profile under which the edits were filled, since it alone decides
// where the numbers go. For a profile without parameters nothing is stored.
void CChooseProfilePage::KeepEdits()
{
    switch (profile_) {
    case PartialTrapezoidal: cv_ = one_; break;
    case PartialCubic:
        cv_ = one_;
        ca_ = two_;
        break;
    case GenModSine:
        n_ = one_;
        alpha_ = two_;
        break;
    case Poly13579:
        bb_ = one_;
        bm_ = two_;
        break;
    default: break;
    }
}

// Mirrors KeepEdits. An edit the profile does not use keeps its old number, which KeepEdits then
// ignores.
void CChooseProfilePage::FillEdits()
{
    switch (profile_) {
    case PartialTrapezoidal: one_ = cv_; break;
    case PartialCubic: one_ = cv_, two_ = ca_; break;
    case GenModSine: one_ = n_, two_ = alpha_; break;
    case Poly13579: one_ = bb_, two_ = bm_; break;
    default: break;
    }
}

void CChooseProfilePage::LoadFromModel()
{
    auto* combo = Control<ui::CComboBox>(kProfileComboId);
    // Filled once, in profile order, so that a list index is also the profile number; without the
    // count test a second load would add the names again.
    if (combo && combo->GetCount() == 0)
        for (int p = 0; p < kCamProfileCount; ++p) combo->AddString(Labels(p).combo);
    const ProfileModel& m = Model(model);
    profile_ = m.profileType >= 0 && m.profileType < kCamProfileCount ? m.profileType : Ramp;
    if (combo) combo->SetCurSel(profile_);
    // Fractions become percentages, so 0.2 shows as 20. n_ is derived from alpha_ after that
    // scaling: alpha 0.1 with a ratio of 3 gives 10 and 30. The two jerks are not scaled.
    cv_ = m.cv * 100;
    ca_ = m.ca * 100;
    alpha_ = m.alpha * 100;
    n_ = alpha_ * m.ratio;
    bb_ = m.bb;
    bm_ = m.bm;
    output_ = m.outputIsTranslational ? 0 : 1;
    // The edits show the values of the profile shown, so that reading them
    // back keeps them.
    FillEdits();
    UpdateData(false);
}

void CChooseProfilePage::ShowProfilePicture()
{
    // The edits still hold the numbers of the profile shown before, so they are stored before
    // profile_ changes. Done later, going from PartialCubic to Poly13579 would put the CV
    // percentage into bb_. If the read fails, the stored values stay as they were.
    if (UpdateData(true)) KeepEdits();
    auto* combo = Control<ui::CComboBox>(kProfileComboId);
    if (!combo) return;
    if (combo->GetCurSel() < 0) combo->SetCurSel(Sine);
    profile_ = combo->GetCurSel();
    // Crank-Rod allows translational output only: the choice is forced here, the other button is
    // disabled, and the closing UpdateData(false) shows it. Picking another profile afterwards
    // leaves the output translational.
    if (profile_ == CrankRod) output_ = 0;
    EnableDlgItem(kRotationalId, profile_ != CrankRod);
    for (int p = 0; p < kCamProfileCount; ++p) ShowDlgItem(Labels(p).picture, p == profile_);

    const char* labels[2] = {"", ""};
    switch (profile_) {
    case PartialTrapezoidal: labels[0] = "Constant Velocity (CV) :"; break;
    case PartialCubic:
        labels[0] = "Constant Velocity (CV) :";
        labels[1] = "Constant Acceleration (CA) :";
        break;
    case GenModSine:
        labels[0] = "n :";
        labels[1] = "alpha :";
        break;
    case Poly13579:
        labels[0] = "Initial Jerk (BB) :";
        labels[1] = "Crossover Jerk (BM) :";
        break;
    default: break;
    }
    SetDlgItemText(kLabelOneId, labels[0]);
    SetDlgItemText(kLabelTwoId, labels[1]);
    const bool parameters = profile_ == PartialTrapezoidal || profile_ == PartialCubic || profile_ == GenModSine ||
                            profile_ == Poly13579;
    // PartialTrapezoidal shows one edit with a percent sign, PartialCubic and GenModSine two with
    // it, and Poly13579 two without.
    const bool second = parameters && profile_ != PartialTrapezoidal;
    const bool percent = profile_ == PartialTrapezoidal || profile_ == PartialCubic || profile_ == GenModSine;
    ShowDlgItem(kLabelOneId, parameters);
    ShowDlgItem(kEditOneId, parameters);
    ShowDlgItem(kLabelTwoId, second);
    ShowDlgItem(kEditTwoId, second);
    ShowDlgItem(kPercentOneId, percent);
    ShowDlgItem(kPercentTwoId, percent && second);

    FillEdits();
    UpdateData(false);
}

// Each refusal comes before the first write to the model, so a refused page leaves the model as it
// was.
bool CChooseProfilePage::SaveToModel()
{
    if (!UpdateData(true)) return false;
    KeepEdits();
    ProfileModel& m = Model(model);
    auto refuse = [this](const char* text) {
        editor->Message(text, platform::MB_OK);
        return false;
    };
    switch (profile_) {
    case PartialTrapezoidal:
        if (cv_ < 0 || cv_ > 100) return refuse("CV must be between 0% and 100%");
        break;
    case PartialCubic:
        if (cv_ < 0 || cv_ > 100 || ca_ < 0 || ca_ > 100) return refuse("Both CV and CA must be between 0% and 100%");
        // In percent: CV 20 with CA 20 leaves 25 - 10 - 5 = 10 and passes, while CV 20 with CA 40
        // leaves 0 and is refused.
        if (!(25 - ca_ / 2 - cv_ / 4 > 0))
            return refuse("Error in combination of CV and CA\nThe following condition should satisfy:\nCA/2 + CV/4 < 25%");
        break;
    case GenModSine:
        if (!(n_ > 0 && alpha_ > 0 && n_ > alpha_))
            return refuse("both parameter \"n\" and \"alpha\" should be larger than zero\nand \"n\"should be larger than "
                          "\"alpha\"");
        if (n_ >= 50)
            return refuse("alpha should be larger then 0%\nn should be smaller than 50%\nand n sohuld be larger than alpha");
        break;
    case CrankRod:
    case Sine:
        // Each accepted save sets these angles again, over those typed on the next page: a rise in
        // the first half turn, a return in the second.
        m.startAngle = 0;
        m.stopAngle = 180;
        m.returnAngle = 180;
        m.endAngle = 360;
        // The number is in the unit of the output kind the model had before this save, metres or
        // degrees. SetOutputTranslational below converts it if the page changes the kind, so this
        // line has to stay ahead of that call.
        m.stroke = m.outputIsTranslational ? 1 : 90;
        break;
    default: break;
    }
    m.profileType = profile_;
    // Called instead of setting the flag directly, because it also converts the stroke.
    m.SetOutputTranslational(output_ == 0 ? 1 : 0);
    m.cv = cv_ * 0.01;
    m.ca = ca_ * 0.01;
    m.alpha = alpha_ * 0.01;
    // Without an alpha the ratio has no value: it keeps the last one.
    if (alpha_ != 0 && std::isfinite(n_ / alpha_)) m.ratio = n_ / alpha_;
    m.bb = bb_;
    m.bm = bm_;
    return true;
}

// ---- Parameter Values ----

CParameterValuesPage::CParameterValuesPage() : WizardPage(109, "Parameter Values", ui::PSWIZB_BACK | ui::PSWIZB_NEXT, false)
{
    profiles::DeclarePicture(*this, 1005, {7, 7, 67, 55},
                             [] { return std::vector<profiles::PictureCurve>{profiles::MotionTypeCurve(1005)}; });
    profiles::DeclarePicture(*this, 1007, {7, 7, 67, 55},
                             [] { return std::vector<profiles::PictureCurve>{profiles::MotionTypeCurve(1007)}; });
    struct Row {
        int label, edit, unit;
        const char* text;
        const char* unitText;
    };
    // The crank row takes the place of the start row, which Crank-Rod hides.
    const Row rows[] = {{kStrokeLabelId, kStrokeId, kStrokeUnitId, "Stroke:", "{deg}"},
                        {kCrankLabelId, kCrankId, kCrankUnitId, "Crank Length:", "{m}"},
                        {kStartLabelId, kStartId, kStartUnitId, "Start Angle:", "{deg}"},
                        {kStopLabelId, kStopId, kStopUnitId, "Stop Angle:", "{deg}"},
                        {kReturnLabelId, kReturnId, kReturnUnitId, "Return Angle:", "{deg}"},
                        {kEndLabelId, kEndId, kEndUnitId, "End Angle:", "{deg}"}};
    int y = 62;
    for (const Row& r : rows) {
        // Trace of y: stroke 62, crank 77, then start steps back from 92 to 77 and shares the
        // crank's place, stop 92, return 107, end 122.
        if (r.label == kStartLabelId) y -= 15;
        Declare(ControlKind::Static, r.label, r.text, {7, y + 2, 70, y + 11});
        Declare(ControlKind::Edit, r.edit, "", {72, y, 140, y + 11}, ui::WS_TABSTOP);
        Declare(ControlKind::Static, r.unit, r.unitText, {143, y + 2, 170, y + 11});
        // Layout itself exchanges data with the controls; busy_ keeps a focus change during its
        // read from entering it again.
        OnCommand(r.edit, ui::EN_SETFOCUS, [this] {
            if (!busy_) Layout();
        });
        y += 15;
    }
    struct Shown {
        int label, value;
        const char* text;
    };
    const Shown shown[] = {{1041, kXMaxId, "Maximum x:"},
                           {1042, kVMaxId, "Maximum v:"},
                           {1043, kAMaxId, "Maximum a:"},
                           {kInitJerkLabelId, kInitJerkId, "Initial Jerk (0%):"},
                           {kCrossoverJerkLabelId, kCrossoverJerkId, "Crossover Jerk (50%):"}};
    y = 62;
    for (const Shown& s : shown) {
        Declare(ControlKind::Static, s.label, s.text, {175, y + 2, 235, y + 11});
        Declare(ControlKind::Static, s.value, "", {237, y + 2, 293, y + 11});
        y += 15;
    }
}

void CParameterValuesPage::DoDataExchange(ui::CDataExchange* dx)
{
    WizardPage::DoDataExchange(dx);
    ui::DDX_Text(dx, kStrokeId, stroke_);
    ui::DDX_Text(dx, kEndId, end_);
    ui::DDX_Text(dx, kReturnId, return_);
    ui::DDX_Text(dx, kStartId, start_);
    ui::DDX_Text(dx, kStopId, stop_);
    ui::DDX_Text(dx, kCrankId, crank_);
    ui::DDX_Text(dx, kXMaxId, xMax_);
    ui::DDX_Text(dx, kVMaxId, vMax_);
    ui::DDX_Text(dx, kAMaxId, aMax_);
    ui::DDX_Text(dx, kCrossoverJerkId, crossoverJerk_);
    ui::DDX_Text(dx, kInitJerkId, initJerk_);
    // The template's jerk labels give way to the page's own (empty) texts.
    ui::DDX_Text(dx, kInitJerkLabelId, initJerkLabel_);
    ui::DDX_Text(dx, kCrossoverJerkLabelId, crossoverJerkLabel_);
}

bool CParameterValuesPage::OnSetActive()
{
    if (editor) editor->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    // The first page may have changed the stroke, the angles or the output kind, so the model is
    // loaded at each activation. Layout must come second, as it begins by reading the controls
    // back.
    LoadFromModel();
    Layout();
    return ui::CPropertyPage::OnSetActive();
}

void CParameterValuesPage::LoadFromModel()
{
    const ProfileModel& m = Model(model);
    stroke_ = m.stroke;
    crank_ = m.crankLength;
    start_ = m.startAngle;
    stop_ = m.stopAngle;
    return_ = m.returnAngle;
    end_ = m.endAngle;
    UpdateData(false);
}

void CParameterValuesPage::Layout()
{
    busy_ = true;
    // Typed numbers are read first, so that the UpdateData(false) at the end writes them back and
    // not older ones.
    UpdateData(true);
    busy_ = false;
    const ProfileModel& m = Model(model);
    ShowDlgItem(1005, m.motionType == IntermittentStep);
    ShowDlgItem(1007, m.motionType == ContinuousPulse);
    const bool crank = m.profileType == CrankRod;
    for (int id : {int(kCrankLabelId), int(kCrankId), int(kCrankUnitId)}) ShowDlgItem(id, crank);
    SetDlgItemText(kStrokeLabelId, crank ? "Rod Length:" : "Stroke:");
    for (int id : {int(kStartLabelId), int(kStartId), int(kStartUnitId), int(kStopLabelId), int(kStopId), int(kStopUnitId)})
        ShowDlgItem(id, !crank);
    // Return and end angles matter only when the motion comes back down; Crank-Rod hides all four
    // angles.
    const bool fall = m.motionType == ContinuousPulse && !crank;
    for (int id : {int(kReturnLabelId), int(kReturnId), int(kReturnUnitId), int(kEndLabelId), int(kEndId), int(kEndUnitId)})
        ShowDlgItem(id, fall);
    SetDlgItemText(kStrokeUnitId, m.outputIsTranslational ? "{m}" : "{deg}");
    if (!(stop_ > start_)) xMax_ = vMax_ = aMax_ = crossoverJerk_ = initJerk_ = "Undetermined";
    UpdateData(false);
}

bool CParameterValuesPage::SaveToModel()
{
    busy_ = true;
    const bool read = UpdateData(true);
    busy_ = false;
    if (!read) return false;
    ProfileModel& m = Model(model);
    auto refuse = [this](const char* text) {
        editor->Message(text, platform::MB_OK);
        return false;
    };
    // Equal angles are refused too, because the generated equations divide by stop minus start.
    if (start_ >= stop_) return refuse("Stop Angle should be larger than the Start Angle");
    if (m.motionType == ContinuousPulse) {
        // A return angle equal to the stop angle passes and means no dwell at the top. Equal
        // return and end angles do not, since their difference is a divisor. The hidden angles of
        // Crank-Rod are checked as well; the 180, 180 and 360 from the first page pass.
        if (stop_ > return_) return refuse("Return Angle should be larger than the Stop Angle");
        if (return_ >= end_) return refuse("End Angle should be larger than the Return Angle");
    }
    // For Crank-Rod the stroke edit holds the rod length. With rod and crank equal, the root in
    // the generated dfu would be zero at u = 0.5.
    if (m.profileType == CrankRod && !(stroke_ > crank_)) return refuse("Rod Length should be larger than the Crank Length");
    m.stroke = stroke_;
    m.crankLength = crank_;
    m.returnAngle = return_;
    m.startAngle = start_;
    m.stopAngle = stop_;
    m.endAngle = end_;
    return true;
}

}  // namespace camcurve
