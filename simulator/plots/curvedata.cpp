#include "simulator/plots/curvedata.h"

#include "simulator/plots/axis.h"
#include "simulator/plots/samplearray.h"
#include "simulator/plots/variabledata.h"

namespace {

// Index of the first sample that beats all earlier ones by `better`.
template <class Better>
int IndexOfExtreme(const SampleArray* s, Better better)
{
    if (!s || s->GetSize() == 0) return -1;
    int best = 0;
    for (int k = 1; k < s->GetSize(); ++k)
        if (better((*s)[k], (*s)[best])) best = k;
    return best;
}

// The walk of the extremum searches. `step` is +1 (right) or -1 (left);
// `beyond(a, b)` tells whether b lies beyond a in the direction of the
// extremum sought (larger for maxima, smaller for minima).
template <class Beyond>
int NextExtreme(const SampleArray* s, int i, int step, Beyond beyond)
{
    if (!s) return -1;
    const int n = s->GetSize();
    if (i < 0 || i >= n) return -1;
    auto inside = [n](int k) { return k >= 0 && k < n; };
    if (!inside(i + step)) return -1;

    int k = i;
    if (beyond((*s)[k], (*s)[k + step])) {
        k += step;
    } else {
        // Walk over the stretch heading away from the extremum.
        while (inside(k + step) && !beyond((*s)[k], (*s)[k + step])) k += step;
        if (!inside(k + step)) return -1;
        k += step;
    }
    // Climb while the next value does not turn back.
    while (inside(k + step) && !beyond((*s)[k + step], (*s)[k])) k += step;
    return k;
}

bool Larger(double a, double b) { return b > a; }
bool Smaller(double a, double b) { return b < a; }

}  // namespace

CurveData::CurveData(VariableDataList* list, VariableData* d) : data(d), owner(list)
{
    if (data) ++data->referenceCount;
}

CurveData::~CurveData()
{
    ReleaseAxis();
    if (!owner || !data) return;
    // One reference is ours, the other was counted by the list's Acquire.
    --data->referenceCount;
    owner->Release(data->GetName());
}

void CurveData::SetAxis(Axis* newAxis)
{
    if (newAxis) ++newAxis->useCount;
    axis = newAxis;
}

void CurveData::ReleaseAxis(Axis* which)
{
    if (which && which != axis) return;
    if (axis) --axis->useCount;
    axis = nullptr;
}

void CurveData::AutoScaleAxis(Axis* which)
{
    Axis* target = which ? which : axis;
    if (!target || !data) return;
    double lo = 0.0, hi = 0.0;
    if (!data->GetMinimum(lo) || !data->GetMaximum(hi)) return;
    // Autoscaling fits (and may narrow) an Automatic axis as well.
    const int mode = target->GetScaling();
    if (mode == Axis::Automatic) target->SetScaling(Axis::Post);
    target->SetAutoRange(lo, hi);
    if (mode == Axis::Automatic) target->SetScaling(mode);
}

SampleArray* CurveData::GetRun(int run) const { return data ? data->GetRun(run) : nullptr; }

int CurveData::GetVariableName(std::string& out) const
{
    if (!data) return 0;
    out = data->GetName();
    return 1;
}

int CurveData::GetVariableUnit(std::string& out) const
{
    if (!data) return 0;
    if (showUnit == 1) out = data->GetUnitText();
    return 1;
}

int CurveData::IndexOfMaximum(int run) const
{
    return IndexOfExtreme(GetRun(run), [](double a, double b) { return a > b; });
}

int CurveData::IndexOfMinimum(int run) const
{
    return IndexOfExtreme(GetRun(run), [](double a, double b) { return a < b; });
}

int CurveData::NextMaximum(int i, int run) const { return NextExtreme(GetRun(run), i, +1, Larger); }
int CurveData::NextMinimum(int i, int run) const { return NextExtreme(GetRun(run), i, +1, Smaller); }
int CurveData::PreviousMaximum(int i, int run) const { return NextExtreme(GetRun(run), i, -1, Larger); }
int CurveData::PreviousMinimum(int i, int run) const { return NextExtreme(GetRun(run), i, -1, Smaller); }
