/*
 * Holds up to eight linear systems in slots, forwards calls to the selected one and keeps the loop
 * functions, frequency responses and plots in step with changes. A setter opens an AnalysisMark,
 * changes the selected system and calls Recalculate, which forms the four computed systems from
 * the four given ones, computes the responses and refills the newest plot run. The outermost mark
 * owns the stop state and nested marks share it, so one stop ends the whole analysis.
 * CreateSubSystems must run first. A single-system model fills only the plant slot, so code that
 * walks the slots must expect empty ones.
 */
#include "simulator/linearsystems/linearsystemmodel.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "linear/polynom.h"
#include "platform/messagebox.h"
#include "simulator/app/messagelog.h"
#include "platform/profile.h"
#include "simulator/dialogs/abcdeditor.h"
#include "simulator/dialogs/transferfunctioneditor.h"
#include "simulator/dialogs/zerospoleseditor.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/simulatorexports.h"

namespace {

// The profile section of the stored flags; under another name the saved settings would no longer
// be found.
constexpr const char* kSection = "LinearSystem";

// Indexed by slot, so the order must follow the slot numbers. A name also starts the names of the
// sub-system's recorded variables, as in "Plant frequency".
const char* const kLoopNames[LinearSystemModel::kSlots] = {"PreFilter",
                                                           "Compensator",
                                                           "Plant",
                                                           "Measurement",
                                                           "Loop Transfer Function",
                                                           "Sensitivity Function",
                                                           "Compl. Sensitivity Function",
                                                           "Command Response"};

// Reads the transfer function of s into num and den. The counts are asked first, to size the
// arrays; when a count is not positive or the getter fails, it gives false and leaves num and den
// as they were.
bool ReadPolynoms(LinearSystem& s, Polynom& num, Polynom& den)
{
    const int nn = s.GetNrNumeratorCoefs(), nd = s.GetNrDenominatorCoefs();
    if (nn <= 0 || nd <= 0) return false;
    std::vector<double> a(nn), b(nd);
    if (!s.GetTransferPolynoms(a.data(), b.data())) return false;
    num.SetCoefficients(a.data(), nn);
    den.SetCoefficients(b.data(), nd);
    return true;
}

// Sets num/den, padded to one length with leading zeros; flag 1: the
// coefficients come from polynomial algebra, not from the user.
int SetPolynoms(LinearSystem& s, Polynom& num, Polynom& den)
{
    const int nn = num.GetNrCoefs(), nd = den.GetNrCoefs();
    // An empty denominator is refused; an empty numerator passes and becomes all zeros.
    if (nd == 0) return 0;
    // The library takes one order for both arrays, with the highest power first, so the shorter
    // one is shifted to the end. Numerator {1} over denominator {1, 2, 3}: n = 3, a = {0, 0, 1}, b
    // = {1, 2, 3}, order 2.
    const int n = nn > nd ? nn : nd;
    std::vector<double> a(n, 0.0), b(n, 0.0);
    for (int i = 0; i < nn; ++i) a[n - nn + i] = (*num.GetCoefficients())[i];
    for (int i = 0; i < nd; ++i) b[n - nd + i] = (*den.GetCoefficients())[i];
    return s.SetTransferPolynoms(a.data(), b.data(), n - 1, 1);
}

// Multiplies the factors, starting from the constant 1. The list holds pointers because an
// initializer_list copies its elements, which would copy each polynomial.
Polynom Product(std::initializer_list<const Polynom*> factors)
{
    Polynom p(0);  // 1
    for (const Polynom* f : factors) p.Multiply(*f);
    return p;
}

}  // namespace

LinearSystemModel::LinearSystemModel()
{
    // The three marker flags always start off; only these five persist.
    calculateRootLocus = platform::GetProfileInt(kSection, "CalculateRootLocus", calculateRootLocus);
    // The member's initial value is passed as the default, so a flag without a stored entry keeps
    // it.
    units.decibels = platform::GetProfileInt(kSection, "UseDecibels", units.decibels);
    units.degrees = platform::GetProfileInt(kSection, "UseDegrees", units.degrees);
    units.radPerSec = platform::GetProfileInt(kSection, "UseRadPerSec", units.radPerSec);
    calculateStepResponseValues =
        platform::GetProfileInt(kSection, "CalculateStepResponseValues", calculateStepResponseValues);
}

LinearSystemModel::~LinearSystemModel()
{
    // First, while the systems that the editors show still exist.
    CloseEditors(0);
    // The sub-systems remove their own plots; nothing is to be told back.
    // A manager that went has said so, so a listened one is alive.
    if (listenedManager) listenedManager->RemovePlotRemovalListeners(this);
    listenedManager = nullptr;
    // Released here and not with the members, because a sub-system's destructor takes its plots
    // out of the plot manager and should find the model still whole.
    for (auto& s : slots) s.reset();
    // The simulator this model made goes with it (unless it was cleared
    // already, when its handle may name another one by now).
    if (ownSimulator >= 0 && GetBoundSimulator() && GetBoundSimulator() == SimulatorFromIndex(ownSimulator)) {
        // The binding goes before the simulator, so the model does not keep a pointer to one that
        // has been cleared.
        ForgetSimulator();
        ClearSimulator(ownSimulator);
    }
}

// ---- Creation and selection ----

void LinearSystemModel::CreateSubSystems(int single)
{
    // Starts from empty slots, so in the single case the other seven stay empty.
    for (auto& s : slots) s.reset();
    if (single) {
        // The single system takes the plant slot, so the questions put to the plant (sample time,
        // discreteness) work for both kinds of model.
        slots[Plant] = std::make_unique<LinearSubSystem>(this, "Linear System");
    } else {
        // The plant comes first: sub-systems read its discreteness through their owner, so slot 2
        // is filled before the others are constructed.
        for (int slot : {2, 0, 1, 3, 4, 5, 6, 7}) {
            slots[slot] = std::make_unique<LinearSubSystem>(this, kLoopNames[slot]);
            if (slot == Sensitivity || slot == ComplSensitivity) slots[slot]->SetRootLocusAllowed(0);
        }
    }
    selected = Plant;
}

// Null for a slot out of range as well as for an empty one, so callers need a single test.
LinearSubSystem* LinearSystemModel::GetSubSystem(int slot)
{
    return slot >= 0 && slot < kSlots ? slots[slot].get() : nullptr;
}

void LinearSystemModel::SetSelectedLinearSubSystem(int slot)
{
    // Slots -1 and 8 both become kNoSelection.
    const int next = slot >= 0 && slot < kSlots ? slot : kNoSelection;
    // Selecting the same slot again returns here and leaves open editors alone.
    if (next == selected) return;
    // An editor shows the system of the old selection.
    CloseEditors(0);
    selected = next;
}

// The sub-system keeps ownership; the pointer is good only until the slots are filled anew. The
// forwarders below turn null into their neutral value.
LinearSystem* LinearSystemModel::GetSelectedLinearSystem()
{
    LinearSubSystem* s = GetSelectedSubSystem();
    return s ? &s->System() : nullptr;
}

// ---- Forwarders ----

void LinearSystemModel::SetTolerance(double tolerance)
{
    if (LinearSystem* s = GetSelectedLinearSystem()) s->SetTolerance(tolerance);
}

double LinearSystemModel::GetTolerance()
{
    LinearSystem* s = GetSelectedLinearSystem();
    return s ? s->GetTolerance() : 0.0;
}

int LinearSystemModel::SetTransferPolynoms(double* num, double* den, int order, int flag)
{
    // The mark comes before the change and lives until the return, so it covers Recalculate too.
    // The other setters of a whole system follow the same pattern.
    const AnalysisMark mark(*this, "change");
    LinearSystem* s = GetSelectedLinearSystem();
    if (!s) return 0;
    const int result = s->SetTransferPolynoms(num, den, order, flag);
    // Runs after a refused setting as well; the caller still gets the setter's own result.
    Recalculate(1);
    return result;
}

int LinearSystemModel::GetTransferPolynoms(double* num, double* den)
{
    LinearSystem* s = GetSelectedLinearSystem();
    return s ? s->GetTransferPolynoms(num, den) : 0;
}

int LinearSystemModel::SetABCD(double* a, double* b, double* c, double* d, int n)
{
    const AnalysisMark mark(*this, "change");
    LinearSystem* s = GetSelectedLinearSystem();
    if (!s) return 0;
    const int result = s->SetABCD(a, b, c, d, n, 1, 1, 0);
    Recalculate(1);
    return result;
}

int LinearSystemModel::SetABCD(CMatrix& a, CMatrix& b, CMatrix& c, CMatrix& d)
{
    const AnalysisMark mark(*this, "change");
    LinearSystem* s = GetSelectedLinearSystem();
    if (!s) return 0;
    const int result = s->SetABCD(a, b, c, d, 0);
    Recalculate(1);
    return result;
}

int LinearSystemModel::GetABCD(double* a, double* b, double* c, double* d)
{
    LinearSystem* s = GetSelectedLinearSystem();
    return s ? s->GetABCD(a, b, c, d) : 0;
}

int LinearSystemModel::GetOrder(int form)
{
    LinearSystem* s = GetSelectedLinearSystem();
    return s ? s->GetOrder(form) : -1;
}

int LinearSystemModel::GetNrZeros()
{
    LinearSystem* s = GetSelectedLinearSystem();
    return s ? s->GetNrZeros() : 0;
}

int LinearSystemModel::GetNrPoles()
{
    LinearSystem* s = GetSelectedLinearSystem();
    return s ? s->GetNrPoles() : 0;
}

int LinearSystemModel::GetZerosPoles(double* zeros, double* poles, double* systemGain, double* rootLocusGain)
{
    LinearSystem* s = GetSelectedLinearSystem();
    if (!s) return 0;
    // Pairs each root list with its output array, so that zeros and poles pass through the same
    // check and the same copy loop.
    const struct {
        MyCArray<Complex*>* roots;
        double* out;
    } lists[] = {{s->GetZeros(), zeros}, {s->GetPoles(), poles}};
    // As the library's getters: a missing array is refused where there is
    // something to write, never passed over with success.
    bool missing = !systemGain || !rootLocusGain;
    // With no zeros a null zeros array is accepted; with two poles a null poles array is refused.
    // The check comes before any writing, so a refused call leaves the caller's arrays untouched.
    for (const auto& l : lists) missing |= !l.out && l.roots && l.roots->GetSize() > 0;
    if (missing) {
        platform::MessageBox("Missing array for the results", "Korvex Message", platform::MB_OK);
        return 0;
    }
    for (const auto& l : lists) {
        if (!l.roots || !l.out) continue;
        for (int i = 0; i < l.roots->GetSize(); ++i) {
            const Complex* c = (*l.roots)[i];
            // Root i fills places 2i and 2i + 1: the second root goes to out[2] and out[3]. A null
            // entry is written as 0, 0 to keep the later pairs in place.
            l.out[2 * i] = c ? c->re : 0.0;
            l.out[2 * i + 1] = c ? c->im : 0.0;
        }
    }
    *systemGain = s->GetSystemGain();
    *rootLocusGain = s->GetRootLocusGain();
    return 1;
}

int LinearSystemModel::SetZerosPoles(double* zRe, double* zIm, double* pRe, double* pIm, int n, double gain,
                                     int gainKind)
{
    const AnalysisMark mark(*this, "change");
    LinearSystem* s = GetSelectedLinearSystem();
    if (!s) return 0;
    // The member's result: a failed conversion is no success.
    const int result = s->SetZerosPoles(zRe, zIm, pRe, pIm, n, gain, gainKind, 0);
    Recalculate(1);
    return result;
}

double LinearSystemModel::GetSystemGain()
{
    LinearSystem* s = GetSelectedLinearSystem();
    return s ? s->GetSystemGain() : 0.0;
}

double LinearSystemModel::GetRootLocusGain()
{
    LinearSystem* s = GetSelectedLinearSystem();
    return s ? s->GetRootLocusGain() : 0.0;
}

int LinearSystemModel::BalanceABCD()
{
    const AnalysisMark mark(*this, "change");
    LinearSystem* s = GetSelectedLinearSystem();
    if (!s) return 0;
    // Closed before the state-space matrices that an editor may show are replaced.
    CloseEditors(0);
    const int result = s->BalanceABCD();
    Recalculate(1);
    return result;
}

// Does not recalculate; the caller has to do so once its own change is complete.
void LinearSystemModel::ResetSelectedToUnity()
{
    if (LinearSubSystem* s = GetSelectedSubSystem()) s->ResetToUnity();
}

int LinearSystemModel::IsDiscrete()
{
    LinearSystem* s = GetSelectedLinearSystem();
    return s ? s->IsDiscrete() : 0;
}

double LinearSystemModel::GetSampleTime()
{
    LinearSystem* s = GetSelectedLinearSystem();
    return s ? s->GetSampleTime() : 0.0;
}

int LinearSystemModel::GetTransformMethod()
{
    LinearSystem* s = GetSelectedLinearSystem();
    // Without a system the answer is the bilinear method, the one SetSampleTime uses.
    return s ? static_cast<int>(s->GetTransformMethod()) : c2dBilinear;
}

// Replaces the selected system by an edited one in steps: check h, save the old coefficients,
// reset to 1/1, set the sample time, let setForm write the new form, recalculate. setForm runs
// only after the sample time was accepted.
int LinearSystemModel::ApplyEditedSystem(double h, const std::function<int(LinearSystem&)>& setForm)
{
    const AnalysisMark mark(*this, "change");
    LinearSystem* s = GetSelectedLinearSystem();
    if (!s) return 0;
    // Accepts -1, 0 and finite positive values. A NaN fails here too, since isfinite rejects it,
    // and nothing has been changed yet.
    if (!(h == -1 || (std::isfinite(h) && h >= 0))) return 0;
    const int nn = s->GetNrNumeratorCoefs(), nd = s->GetNrDenominatorCoefs();
    // At least one element each, so data() is usable even when the system has no coefficients.
    std::vector<double> num(nn > 0 ? nn : 1), den(nd > 0 ? nd : 1);
    const bool saved = nn > 0 && nd > 0 && s->GetTransferPolynoms(num.data(), den.data());
    const double oldH = s->GetSampleTime();
    // The edited form already belongs to the new sample time. On 1/1 the call below has only a
    // trivial system to convert, not the old one that is about to be replaced.
    ResetSelectedToUnity();
    if (!SetSampleTime(h)) {
        // The user's system is not lost on a failed Apply (h was checked
        // above, so this is a numerical failure; a continuous system comes
        // back exactly from its coefficients).
        if (saved && !(oldH > 0)) s->SetTransferPolynoms(num.data(), den.data(), static_cast<int>(den.size()) - 1, 0);
        return 0;
    }
    const int result = setForm(*s);
    Recalculate(1);
    return result;
}

// ---- Sample time ----

int LinearSystemModel::SetSampleTime(double h)
{
    LinearSystem* s = GetSelectedLinearSystem();
    // Only the selected system is converted; on a refusal the flag and the remembered time stay as
    // they were.
    if (!s || !s->SetSampleTime(h, c2dBilinear)) return 0;
    if (h > 0) {
        // Only positive times are remembered. After 0.01 and then 0 the model counts as
        // continuous, but 0.01 is still there to be proposed next time.
        rememberedSampleTime = h;
        discrete = 1;
    } else {
        discrete = 0;
    }
    return 1;
}

int LinearSystemModel::SetAllSampleTimes(double h, int method)
{
    // The conversion changes the systems that the editors show.
    CloseEditors(0);
    int all = 1;
    // Does not stop at a refusal: the remaining slots are still tried, so after a 0 some systems
    // may have the new sample time and others the old one.
    for (auto& s : slots)
        if (s && !s->SetSampleTime(h, method)) all = 0;
    if (!all) {
        // A refused conversion (the library has no zero-order hold): the
        // flag follows the plant as it is, the proposal stays.
        discrete = IsPlantDiscrete();
        return 0;
    }
    if (h > 0) {
        rememberedSampleTime = h;
        discrete = 1;
    } else {
        discrete = 0;
    }
    return all;
}

double LinearSystemModel::GetProposedSampleTime()
{
    LinearSubSystem* plant = GetSubSystem(Plant);
    if (!plant) return 0.0;
    // A discrete model proposes the plant's present sample time, a continuous one the last that
    // was used.
    return discrete ? plant->System().GetSampleTime() : rememberedSampleTime;
}

int LinearSystemModel::IsPlantDiscrete()
{
    LinearSubSystem* plant = GetSubSystem(Plant);
    // An empty plant slot counts as continuous.
    return plant ? plant->System().IsDiscrete() : 0;
}

// ---- Analysis ----

int LinearSystemModel::CalculateLoopFunctions()
{
    int ok = 1;
    // The loop needs all eight slots. A single-system model therefore gives 0, yet its frequency
    // response is still computed further down.
    for (const auto& s : slots)
        if (!s) ok = 0;
    Polynom nF(-1), dF(-1), nC(-1), dC(-1), nP(-1), dP(-1), nH(-1), dH(-1);
    if (ok && (!ReadPolynoms(slots[PreFilter]->System(), nF, dF) || !ReadPolynoms(slots[Compensator]->System(), nC, dC) ||
               !ReadPolynoms(slots[Plant]->System(), nP, dP) || !ReadPolynoms(slots[Measurement]->System(), nH, dH)))
        ok = 0;
    if (ok) {
        // With C = 2, P = 1/(s+1) and H = 1: open = 2, loopDen = s+1 and closedDen = s+3. That
        // gives the loop transfer 2/(s+1), the sensitivity (s+1)/(s+3) and the complementary
        // sensitivity 2/(s+3).
        Polynom open = Product({&nC, &nP, &nH});
        Polynom loopDen = Product({&dC, &dP, &dH});
        Polynom closedDen = Product({&dC, &dP, &dH});
        // Add changes closedDen in place. loopDen is a product of its own because it is still
        // needed unchanged, as the numerator of the sensitivity.
        closedDen.Add(open);
        // F C P / (1 + C P H) with the fractions cleared: dH moves into the numerator, and dF
        // multiplies both terms of the denominator. Common factors are not cancelled here.
        Polynom rNum = Product({&dH, &nF, &nC, &nP});
        Polynom rDen = Product({&dF, &dC, &dP, &dH});
        rDen.Add(Product({&dF, &nC, &nP, &nH}));
        // All four are set even when one fails; a single 0 makes the result 0.
        ok &= SetPolynoms(slots[LoopTransfer]->System(), open, loopDen);
        ok &= SetPolynoms(slots[Sensitivity]->System(), loopDen, closedDen);
        ok &= SetPolynoms(slots[ComplSensitivity]->System(), open, closedDen);
        ok &= SetPolynoms(slots[CommandResponse]->System(), rNum, rDen);
    }
    // Whether or not the loop could be formed; all of them or none.
    const AnalysisMark mark(*this);
    // Computed aside first, so a stop halfway leaves no mixture of old and new responses in the
    // slots.
    std::array<linearsystems::FrequencyResponse, kSlots> computed;
    for (int i = 0; i < kSlots && !mark.Stopped(); ++i)
        if (slots[i]) slots[i]->ComputeFrequencyResponse(computed[i]);
    if (mark.Stopped()) {
        PostLogError("Calculation of the frequency responses stopped: each keeps the one before");
        return ok;
    }
    // A slot whose response came out empty takes the empty one, so no response of an earlier
    // system stays behind.
    for (int i = 0; i < kSlots; ++i)
        if (slots[i]) slots[i]->TakeFrequencyResponse(std::move(computed[i]));
    return ok;
}

// The first mark on a model makes the CallMark and registers itself; one made while it lives
// leaves its own call null and asks the first through the model.
LinearSystemModel::AnalysisMark::AnalysisMark(LinearSystemModel& m, const char* phase) : model(m)
{
    if (!model.analysisMark) {
        call = std::make_unique<CallMark>(model);
        // Nothing to wait for: the call goes on at once.
        call->Begin();
        model.analysisMark = this;
        // The check captures this mark, so it must be taken out of the systems before the mark
        // goes; the destructor does that.
        for (auto& s : model.slots)
            if (s) s->System().SetStopCheck([this] { return call->Look("frequencies"); });
    }
    // The answer is dropped: a constructor cannot end the work, so the code that follows has to
    // ask again.
    if (phase) Look(phase);
}

LinearSystemModel::AnalysisMark::~AnalysisMark()
{
    // A nested mark leaves everything in place, because the outer analysis is still running.
    if (model.analysisMark != this) return;
    for (auto& s : model.slots)
        if (s) s->System().SetStopCheck({});
    model.analysisMark = nullptr;
}

// Asks for the stop state without naming a phase. Going through the model lets a nested mark see a
// stop that came in through the outer one.
bool LinearSystemModel::AnalysisMark::Stopped() const
{
    const AnalysisMark* first = model.analysisMark;
    return first && first->call && first->call->Stopped();
}

bool LinearSystemModel::AnalysisMark::Look(const char* phase) const
{
    const AnalysisMark* first = model.analysisMark;
    return first && first->call && first->call->Look(phase);
}

// With a phase it looks again under that name, with null it only asks whether a stop is known.
// Outside an analysis it gives false.
bool LinearSystemModel::AnalysisStopped(const char* phase) const
{
    return analysisMark && (phase ? analysisMark->Look(phase) : analysisMark->Stopped());
}

void LinearSystemModel::Recalculate(int full)
{
    // Inside a setter this joins the setter's mark; called alone, it becomes the first mark and
    // puts the stop checks in place itself.
    const AnalysisMark mark(*this);
    EnsureSimulator();
    ListenToPlotRemovals();
    if (full) {
        // A stop seen here ends the work before the loop functions are touched, so systems 4 to 7
        // also keep their old polynomials.
        if (mark.Look("responses")) {
            PostLogError("Calculation of the frequency responses stopped: each keeps the one before");
            return;
        }
        CalculateLoopFunctions();
        // Stopped: the runs and the plots keep what they show.
        if (mark.Stopped()) return;
    }
    // The analysis data replace the newest run; older runs (frequency data
    // read from files) stay beside them.
    if (PlotManager* m = GetOwnPlotManager()) {
        // Must come before the sub-systems recalculate, because they load their values into the
        // newest run.
        m->ClearLastRun();
        m->CreateNewRun();
    }
    // The answer is not used: from here on the new run has been started, and it is filled to the
    // end.
    mark.Look("plots");
    // After the loop functions, since markers and pole-zero data are taken from the systems and
    // responses just made.
    for (auto& s : slots)
        if (s) s->Recalculate(full);
    ScaleAndRedraw();
}

void LinearSystemModel::ScaleAndRedraw()
{
    if (PlotManager* m = GetOwnPlotManager()) {
        // Scales first, so that the redraw already uses the new axes.
        m->AutoScale();
        m->Redraw();
    }
}

int LinearSystemModel::CalculateMinimumBSplineWidth(double* width, std::string& report)
{
    // Cleared first, so a failed call does not leave the text of an earlier one.
    report.clear();
    LinearSubSystem* t = GetSubSystem(ComplSensitivity);
    return t && width ? t->CalculateMinimumBSplineWidth(width, report) : 0;
}

// Looked up from the handle at each call and not kept as a pointer; callers test for null.
PlotManager* LinearSystemModel::GetOwnPlotManager() const { return PlotManagerFromIndex(GetPlotManager()); }

LinearSystemModel* LinearSystemModelFromIndex(int model)
{
    // The cast gives null for a model of another kind and also when the table gave null, so one
    // test covers both.
    return dynamic_cast<LinearSystemModel*>(ModelFromIndex(model));
}
