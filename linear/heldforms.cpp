// LinearSystem: what a setting member that fails leaves. The forms derived
// from the given one are dropped and the given form stays; but a given form
// whose gains overflow the doubles describes no system a caller could use,
// so such a setting is refused whole and the system stays as it was; and
// so is one whose forms hold values beyond what the numerical routines take.

#include <algorithm>
#include <cmath>
#include <vector>

#include "linear/heldforms.h"
#include "linear/internal.h"
#include "linear/linearsystem.h"
#include "linear/routinerange.h"
#include "linear/verify.h"

using linear_detail::AllFinite;
using linear_detail::ElementCount;

LinearSystem::HeldForms LinearSystem::TakeForms() const
{
    HeldForms held;
    for (int i = 0; i < 3; ++i) held.orders[i] = orders[i];
    held.gain = gain;
    const CMatrix* const forms[6] = {A, B, C, D, numerator, denominator};
    for (int i = 0; i < 6; ++i) held.matrices[i] = forms[i] ? new CMatrix(*forms[i]) : nullptr;
    for (int i = 0; i < zeros.GetSize(); ++i) held.zeros.push_back(*zeros.items[i]);
    for (int i = 0; i < poles.GetSize(); ++i) held.poles.push_back(*poles.items[i]);
    return held;
}

void LinearSystem::RestoreForms(HeldForms& held)
{
    Clear();
    for (int i = 0; i < 3; ++i) orders[i] = held.orders[i];
    gain = held.gain;
    CMatrix** const forms[6] = {&A, &B, &C, &D, &numerator, &denominator};
    for (int i = 0; i < 6; ++i) {
        *forms[i] = held.matrices[i];
        held.matrices[i] = nullptr;
    }
    for (const Complex& z : held.zeros) zeros.Add(new Complex(z));
    for (const Complex& p : held.poles) poles.Add(new Complex(p));
}

bool LinearSystem::FormsFinite()
{
    if (!AllFinite(A) || !AllFinite(B) || !AllFinite(C) || !AllFinite(D) || !AllFinite(numerator) ||
        !AllFinite(denominator) || !AllFinite(zeros) || !AllFinite(poles) || !std::isfinite(gain))
        return false;
    // The gains are ratios of coefficients: finite coefficients may still
    // give one beyond the doubles.
    if (!HasTransferFunction()) return true;
    for (double g : {GetSystemGain(), GetRootLocusGain(), GetAdjustedRootLocusGain()})
        if (!std::isfinite(g)) return false;
    return true;
}

bool LinearSystem::FormsInRange() const
{
    if (!linear_detail::MatricesInRange({A, B, C, D})) return false;
    // A leading denominator coefficient of 0 is refused by the routine
    // itself, before it computes anything.
    if (!HasTransferFunction() || denominator->data[0] == 0.0) return true;
    return linear_detail::RealisationInRange(numerator->data, denominator->data,
                                             std::min(ElementCount(numerator), ElementCount(denominator)));
}

void LinearSystem::DropDerivedForms(int given)
{
    if (given != 0) {
        FreeMatrices();
        orders[0] = -1;
    }
    if (given != 1) {
        FreePolynoms();
        orders[1] = -1;
    }
    if (given != 2) {
        EmptyRootLists();
        orders[2] = -1;
        gain = 1.0;
    }
}

int LinearSystem::RefuseSetting(HeldForms& before, int given)
{
    DropDerivedForms(given);
    if (!FormsFinite() || !FormsInRange()) RestoreForms(before);
    return 0;
}
