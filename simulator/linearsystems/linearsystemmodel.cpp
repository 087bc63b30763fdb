#include "simulator/linearsystems/linearsystemmodel.h"

#include <cmath>
#include <vector>

#include "linear/polynom.h"
#include "platform/profile.h"
#include "simulator/app/messagelog.h"
#include "simulator/model/tables.h"

namespace {

constexpr const char* kSection = "LinearSystem";

const char* const kLoopNames[LinearSystemModel::kSlots] = {"PreFilter",
                                                           "Compensator",
                                                           "Plant",
                                                           "Measurement",
                                                           "Loop Transfer Function",
                                                           "Sensitivity Function",
                                                           "Compl. Sensitivity Function",
                                                           "Command Response"};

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

// Sets num/den, padded to one length with leading zeros.
int SetPolynoms(LinearSystem& s, Polynom& num, Polynom& den)
{
    const int nn = num.GetNrCoefs(), nd = den.GetNrCoefs();
    if (nd == 0) return 0;
    const int n = nn > nd ? nn : nd;
    std::vector<double> a(n, 0.0), b(n, 0.0);
    for (int i = 0; i < nn; ++i) a[n - nn + i] = (*num.GetCoefficients())[i];
    for (int i = 0; i < nd; ++i) b[n - nd + i] = (*den.GetCoefficients())[i];
    return s.SetTransferPolynoms(a.data(), b.data(), n - 1, 0);
}

Polynom Product(std::initializer_list<const Polynom*> factors)
{
    Polynom p(0);  // 1
    for (const Polynom* f : factors) p.Multiply(*f);
    return p;
}

}  // namespace

LinearSystemModel::LinearSystemModel()
{
    calculateRootLocus = platform::GetProfileInt(kSection, "CalculateRootLocus", calculateRootLocus);
    units.decibels = platform::GetProfileInt(kSection, "UseDecibels", units.decibels);
    units.degrees = platform::GetProfileInt(kSection, "UseDegrees", units.degrees);
    units.radPerSec = platform::GetProfileInt(kSection, "UseRadPerSec", units.radPerSec);
    calculateStepResponseValues =
        platform::GetProfileInt(kSection, "CalculateStepResponseValues", calculateStepResponseValues);
}

LinearSystemModel::~LinearSystemModel() = default;

void LinearSystemModel::CreateSubSystems(int single)
{
    for (auto& s : slots) s.reset();
    if (single) {
        slots[Plant] = std::make_unique<LinearSubSystem>("Linear System", 1);
    } else {
        for (int slot : {2, 0, 1, 3, 4, 5, 6, 7})
            slots[slot] = std::make_unique<LinearSubSystem>(kLoopNames[slot],
                                                            slot == Sensitivity || slot == ComplSensitivity ? 0 : 1);
    }
    selected = Plant;
}

LinearSubSystem* LinearSystemModel::GetSubSystem(int slot)
{
    return slot >= 0 && slot < kSlots ? slots[slot].get() : nullptr;
}

void LinearSystemModel::SetSelectedLinearSubSystem(int slot)
{
    selected = slot >= 0 && slot < kSlots ? slot : kNoSelection;
}

LinearSystem* LinearSystemModel::GetSelectedLinearSystem()
{
    LinearSubSystem* s = GetSubSystem(selected);
    return s ? &s->System() : nullptr;
}

int LinearSystemModel::SetTransferPolynoms(double* num, double* den, int order, int flag)
{
    LinearSystem* s = GetSelectedLinearSystem();
    if (!s) return 0;
    const int result = s->SetTransferPolynoms(num, den, order, flag);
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
    LinearSystem* s = GetSelectedLinearSystem();
    if (!s) return 0;
    const int result = s->SetABCD(a, b, c, d, n, 1, 1, 0);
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

int LinearSystemModel::SetSampleTime(double h)
{
    LinearSystem* s = GetSelectedLinearSystem();
    if (!s || !s->SetSampleTime(h, c2dBilinear)) return 0;
    if (h > 0) {
        rememberedSampleTime = h;
        discrete = 1;
    } else {
        discrete = 0;
    }
    return 1;
}

int LinearSystemModel::SetZerosPoles(double* zRe, double* zIm, double* pRe, double* pIm, int n, double gain,
                                     int gainKind)
{
    LinearSystem* s = GetSelectedLinearSystem();
    if (!s) return 0;
    // The member's result: a failed conversion is no success.
    const int result = s->SetZerosPoles(zRe, zIm, pRe, pIm, n, gain, gainKind, 0);
    Recalculate(1);
    return result;
}

int LinearSystemModel::ApplyEditedSystem(double h, const std::function<int(LinearSystem&)>& setForm)
{
    LinearSystem* s = GetSelectedLinearSystem();
    if (!s) return 0;
    if (!(h == -1 || (std::isfinite(h) && h >= 0))) return 0;
    const int nn = s->GetNrNumeratorCoefs(), nd = s->GetNrDenominatorCoefs();
    std::vector<double> num(nn > 0 ? nn : 1), den(nd > 0 ? nd : 1);
    const bool saved = nn > 0 && nd > 0 && s->GetTransferPolynoms(num.data(), den.data());
    const double oldH = s->GetSampleTime();
    double one[] = {1.0}, alsoOne[] = {1.0};
    s->SetTransferPolynoms(one, alsoOne, 0, 0);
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

double LinearSystemModel::GetProposedSampleTime()
{
    LinearSubSystem* plant = GetSubSystem(Plant);
    if (!plant) return 0.0;
    return discrete ? plant->System().GetSampleTime() : rememberedSampleTime;
}

int LinearSystemModel::CalculateLoopFunctions()
{
    for (const auto& s : slots)
        if (!s) return 0;
    Polynom nF(-1), dF(-1), nC(-1), dC(-1), nP(-1), dP(-1), nH(-1), dH(-1);
    if (!ReadPolynoms(slots[PreFilter]->System(), nF, dF) || !ReadPolynoms(slots[Compensator]->System(), nC, dC) ||
        !ReadPolynoms(slots[Plant]->System(), nP, dP) || !ReadPolynoms(slots[Measurement]->System(), nH, dH))
        return 0;
    Polynom open = Product({&nC, &nP, &nH});
    Polynom closedDen = Product({&dC, &dP, &dH});
    Polynom loopDen = Product({&dC, &dP, &dH});
    closedDen.Add(open);
    Polynom rNum = Product({&dH, &nF, &nC, &nP});
    Polynom rDen = Product({&dF, &dC, &dP, &dH});
    Polynom rDen2 = Product({&dF, &nC, &nP, &nH});
    rDen.Add(rDen2);
    Polynom sNum = Product({&dC, &dP, &dH});
    int ok = SetPolynoms(slots[LoopTransfer]->System(), open, loopDen);
    ok &= SetPolynoms(slots[Sensitivity]->System(), sNum, closedDen);
    ok &= SetPolynoms(slots[ComplSensitivity]->System(), open, closedDen);
    ok &= SetPolynoms(slots[CommandResponse]->System(), rNum, rDen);
    return ok;
}

void LinearSystemModel::Recalculate(int full)
{
    if (full) CalculateLoopFunctions();
    for (int slot = 0; slot < kSlots; ++slot)
        if (slots[slot] && (slots[slot]->HasFrequencyPlot() || !slots[slot]->Response().frequency.empty()))
            CalculateFrequencyResponse(slot);
    for (auto& s : slots)
        if (s) s->PushPoleZeroData(discrete);
}

void LinearSystemModel::RecomputeMarkers()
{
    for (auto& s : slots)
        if (s) s->RecomputeMarkers(units, markers);
}

int LinearSystemModel::CalculateFrequencyResponse(int slot, linearsystems::MarkerSink* sink)
{
    LinearSubSystem* s = GetSubSystem(slot);
    if (!s) return 0;
    double lo = 0, hi = 0;
    if (!automaticRange && minimumFrequency > 0 && maximumFrequency > 0) {
        lo = std::log10(minimumFrequency);
        hi = std::log10(maximumFrequency);
    } else {
        s->System().DetermineFrequencyRange(lo, hi);
    }
    if (!linearsystems::CalculateFrequencyResponse(s->System(), lo, hi, units, s->Response())) return 0;
    if (sink) linearsystems::AddMarkers(s->Response(), units, markers, *sink);
    if (s->HasFrequencyPlot()) {
        s->RecomputeMarkers(units, markers);
        s->PushFrequencyData(units);
    }
    return 1;
}

int LinearSystemModel::SetFrequencyRange(int automatic, double minimum, double maximum, int inHz)
{
    automaticRange = automatic;
    minimumFrequency = minimum;
    maximumFrequency = maximum;
    const int radPerSec = inHz ? 0 : 1;
    if (radPerSec != units.radPerSec) {
        units.radPerSec = radPerSec;
        // Data computed in the old unit would be shown under the new one.
        Recalculate(0);
    }
    return 1;
}

LinearSystemModel* LinearSystemModelFromIndex(int model)
{
    return dynamic_cast<LinearSystemModel*>(ModelFromIndex(model));
}
