// Extreme-value search over the runs of a recorded variable.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "simulator/plots/curvedata.h"
#include "simulator/plots/samplearray.h"
#include "simulator/plots/variabledata.h"

namespace {

// A list holding one variable whose newest run has the given samples.
struct Bound {
    VariableDataList list;
    CurveData* curve = nullptr;

    explicit Bound(const std::vector<double>& samples)
    {
        VariableData* d = list.Acquire("y", nullptr);
        d->NewRun();
        for (double v : samples) d->Record(v);
        curve = new CurveData(&list, d);
    }
    ~Bound() { delete curve; }
};

// Brute-force reference: the first place after i (in the direction dir)
// where the values move towards the extremum, then the first place from
// there that is followed by a move away from it, or the end of the run.
int ReferenceNext(const std::vector<double>& v, int i, int dir, bool maximum)
{
    const int n = static_cast<int>(v.size());
    auto toward = [&](int from, int to) { return maximum ? v[to] > v[from] : v[to] < v[from]; };
    auto valid = [n](int k) { return k >= 0 && k < n; };
    if (!valid(i)) return -1;
    int j = -1;
    for (int k = i + dir; valid(k); k += dir)
        if (toward(k - dir, k)) {
            j = k;
            break;
        }
    if (j < 0) return -1;
    for (int k = j; valid(k); k += dir)
        if (!valid(k + dir) || toward(k + dir, k)) return k;
    return -1;
}

TEST(CurveDataTest, SearchesOnTheDocumentedRun)
{
    Bound b({1, 3, 2, 5, 4});
    const CurveData& c = *b.curve;
    EXPECT_EQ(c.NextMaximum(0, 0), 1);
    EXPECT_EQ(c.NextMaximum(1, 0), 3);
    EXPECT_EQ(c.NextMaximum(3, 0), -1);  // only falls after it
    EXPECT_EQ(c.PreviousMinimum(3, 0), 2);
    EXPECT_EQ(c.PreviousMaximum(0, 0), -1);
    EXPECT_EQ(c.NextMinimum(0, 0), 2);
    EXPECT_EQ(c.NextMinimum(3, 0), 4);  // the last sample ends the fall
    EXPECT_EQ(c.PreviousMaximum(4, 0), 3);
    EXPECT_EQ(c.PreviousMaximum(2, 0), 1);
}

TEST(CurveDataTest, FlatStretchesAndEnds)
{
    Bound b({2, 2, 5, 5, 5, 1, 1, 3});
    const CurveData& c = *b.curve;
    // A plateau counts as one extremum; the walk stops at its far end.
    EXPECT_EQ(c.NextMaximum(0, 0), 4);
    EXPECT_EQ(c.PreviousMaximum(7, 0), 2);
    EXPECT_EQ(c.NextMinimum(2, 0), 6);
    EXPECT_EQ(c.PreviousMinimum(4, 0), 0);
    for (int i : {-1, 8, 100}) {
        EXPECT_EQ(c.NextMaximum(i, 0), -1) << i;
        EXPECT_EQ(c.PreviousMinimum(i, 0), -1) << i;
    }
    EXPECT_EQ(c.NextMinimum(7, 0), -1);  // no sample after the last
    EXPECT_EQ(c.PreviousMinimum(0, 0), -1);
}

TEST(CurveDataTest, MissingAndEmptyRunsGiveMinusOne)
{
    Bound b({1, 2});
    b.list.Find("y")->NewRun();  // run 0 is now empty, run 1 holds {1, 2}
    const CurveData& c = *b.curve;
    EXPECT_EQ(c.IndexOfMaximum(0), -1);
    EXPECT_EQ(c.IndexOfMinimum(0), -1);
    EXPECT_EQ(c.IndexOfMaximum(1), 1);
    EXPECT_EQ(c.IndexOfMaximum(2), -1);
    EXPECT_EQ(c.NextMaximum(0, 2), -1);
    EXPECT_EQ(c.PreviousMinimum(1, -1), -1);
    CurveData unbound(nullptr, nullptr);
    EXPECT_EQ(unbound.IndexOfMinimum(0), -1);
    EXPECT_EQ(unbound.NextMinimum(0, 0), -1);
    std::string name = "kept";
    EXPECT_EQ(unbound.GetVariableName(name), 0);
    EXPECT_EQ(name, "kept");
}

TEST(CurveDataTest, IndexOfExtremaMatchesMinmaxElement)
{
    const std::vector<std::vector<double>> table = {
        {2, 7, 7}, {5}, {3, 3, 3}, {-1, -4, 2, -4, 2}, {0.5, -0.25, 1e300, -1e300, 1e300},
    };
    for (const auto& v : table) {
        Bound b(v);
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        // minmax_element gives the last of equal maxima; the first is wanted.
        const int firstHi = static_cast<int>(std::find(v.begin(), v.end(), *hi) - v.begin());
        EXPECT_EQ(b.curve->IndexOfMaximum(0), firstHi);
        EXPECT_EQ(b.curve->IndexOfMinimum(0), lo - v.begin());
    }
    Bound doc({2, 7, 7});
    EXPECT_EQ(doc.curve->IndexOfMaximum(0), 1);
}

TEST(CurveDataTest, WalksAgreeWithReferenceOnRandomRuns)
{
    std::mt19937 gen(20240611);
    std::uniform_int_distribution<int> level(0, 4);  // few levels: many plateaus
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<double> v(1 + trial % 17);
        for (double& x : v) x = level(gen);
        Bound b(v);
        const CurveData& c = *b.curve;
        const int n = static_cast<int>(v.size());
        for (int i = -1; i <= n; ++i) {
            EXPECT_EQ(c.NextMaximum(i, 0), ReferenceNext(v, i, +1, true)) << trial << " " << i;
            EXPECT_EQ(c.NextMinimum(i, 0), ReferenceNext(v, i, +1, false)) << trial << " " << i;
            EXPECT_EQ(c.PreviousMaximum(i, 0), ReferenceNext(v, i, -1, true)) << trial << " " << i;
            EXPECT_EQ(c.PreviousMinimum(i, 0), ReferenceNext(v, i, -1, false)) << trial << " " << i;
        }
    }
}

TEST(CurveDataTest, ResultsAreLocalExtremaOfTheRun)
{
    // Whatever the walk, a found maximum is not below either neighbour.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(200);
    for (double& x : v) x = u(gen);
    Bound b(v);
    for (int i = 0; i < 200; ++i) {
        for (int k : {b.curve->NextMaximum(i, 0), b.curve->PreviousMaximum(i, 0)}) {
            if (k < 0) continue;
            if (k > 0) {
                EXPECT_GE(v[k], v[k - 1]);
            }
            if (k < 199) {
                EXPECT_GE(v[k], v[k + 1]);
            }
        }
    }
}

TEST(CurveDataTest, GivesBackBothReferences)
{
    VariableDataList list;
    VariableData* d = list.Acquire("y", nullptr);
    auto* c = new CurveData(&list, d);
    EXPECT_EQ(d->referenceCount, 2);
    d->SetUnitText("{m}");
    std::string unit;
    ASSERT_EQ(c->GetVariableUnit(unit), 1);
    EXPECT_EQ(unit, "{m}");
    c->showUnit = 0;
    unit = "unchanged";
    c->GetVariableUnit(unit);
    EXPECT_EQ(unit, "unchanged");
    delete c;
    EXPECT_EQ(list.Find("y"), nullptr);
}

}  // namespace
