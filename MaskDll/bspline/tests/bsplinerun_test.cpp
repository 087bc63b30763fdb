// The B-spline network's run time against closed forms: knot vectors, the
// partition of unity, the uniform B-splines of orders 2 to 4, the spec's
// recursion computed independently here, the tensor-product indices, the
// three ways of learning, the checks of the run-time arguments and the
// weight files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "MaskDll/bspline/bsplinerun.h"
#include "platform/texttable.h"
#include "platform/ui/scriptedui.h"
#include "weightfilefailures.h"

namespace {

using bspline::BSplineRunInput;
using bspline::BSplineRunNetwork;
using bspline::RunRegion;
using bspline::RunSettings;

std::string TempFile(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("kvx_bspline_" + std::to_string(::getpid()) + "_" + name)).string();
}

// B(e, k) exactly as the recursion is written, with 0/0 quotients as 0:
// an independent reference for the triangular form of the library.
double Recursion(const std::vector<double>& t, int e, int k, double x)
{
    if (k == 1) return t[std::size_t(e - 1)] <= x && x < t[std::size_t(e)] ? 1.0 : 0.0;
    const double a = t[std::size_t(e - 1)] - t[std::size_t(e - k)], b = t[std::size_t(e)] - t[std::size_t(e - k + 1)];
    return (a != 0.0 ? (x - t[std::size_t(e - k)]) / a * Recursion(t, e - 1, k - 1, x) : 0.0) +
           (b != 0.0 ? (t[std::size_t(e)] - x) / b * Recursion(t, e, k - 1, x) : 0.0);
}

TEST(BSplineKnots, EndKnotsAreExtrapolatedFromTheOuterRegions)
{
    BSplineRunInput two({{4, 0.0, 4.0}}, 2);
    EXPECT_EQ(two.Knots(), (std::vector<double>{-1, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(two.BasisCount(), 5);
    BSplineRunInput three({{2, 0.0, 1.0}, {1, 1.0, 3.0}}, 3);
    EXPECT_EQ(three.Knots(), (std::vector<double>{-1, -0.5, 0, 0.5, 1, 3, 5, 7}));
    BSplineRunInput one({{10, 0.0, 100.0}}, 1);
    EXPECT_EQ(one.Knots().size(), 11u);
    EXPECT_EQ(one.Knots().back(), 100.0);
}

// Uniform B-splines at u in [0, 1) of their interval, first function first.
std::vector<double> Uniform(int order, double u)
{
    switch (order) {
    case 1: return {1.0};
    case 2: return {1 - u, u};
    case 3: return {(1 - u) * (1 - u) / 2, (-2 * u * u + 2 * u + 1) / 2, u * u / 2};
    default:
        return {(1 - u) * (1 - u) * (1 - u) / 6, (3 * u * u * u - 6 * u * u + 4) / 6,
                (-3 * u * u * u + 3 * u * u + 3 * u + 1) / 6, u * u * u / 6};
    }
}

TEST(BSplineValues, UniformSplinesTakeTheirClosedForms)
{
    for (int order = 1; order <= 4; ++order)
        for (double x : {0.0, 1.5, 2.0, 3.25, 4.999, 7.75}) {
            BSplineRunInput input({{8, 0.0, 8.0}}, order);
            int first = -1;
            double values[25];
            input.Values(x, first, values);
            const double cell = std::floor(x);
            EXPECT_EQ(first, int(cell)) << order << " " << x;
            const std::vector<double> expected = Uniform(order, x - cell);
            for (int d = 0; d < order; ++d) EXPECT_NEAR(values[d], expected[std::size_t(d)], 1e-14) << order << " " << x;
        }
    // The spec's cases: order 2 at 1.5 on [0, 4], order 4 at a knot.
    BSplineRunInput two({{4, 0.0, 4.0}}, 2);
    EXPECT_DOUBLE_EQ(two.Value(1, 1.5), 0.5);
    EXPECT_DOUBLE_EQ(two.Value(2, 1.5), 0.5);
    BSplineRunInput four({{8, 0.0, 8.0}}, 4);
    // Basis function b is the cubic centred on knot b - 1.
    EXPECT_NEAR(four.Value(5, 5.0), 1.0 / 6, 1e-15);
    EXPECT_NEAR(four.Value(6, 5.0), 2.0 / 3, 1e-15);
    EXPECT_NEAR(four.Value(7, 5.0), 1.0 / 6, 1e-15);
    EXPECT_EQ(four.Value(8, 5.0), 0.0);
    EXPECT_EQ(four.Value(4, 5.0), 0.0);
}

// On uneven regions (a region of zero width among them) the values sum to
// one inside the range and equal the recursion written out.
TEST(BSplineValues, PartitionOfUnityAndTheRecursionOnUnevenRegions)
{
    const std::vector<RunRegion> regions{{3, -2.0, 1.0}, {1, 1.0, 1.0}, {5, 1.0, 1.5}, {2, 1.5, 9.0}};
    for (int order = 1; order <= 7; ++order) {
        BSplineRunInput input(regions, order);
        for (int i = 0; i <= 400; ++i) {
            const double x = -2.0 + 11.0 * i / 400.0 - 1e-9 * (i == 400);
            int first = -1;
            double values[25];
            input.Values(x, first, values);
            ASSERT_GE(first, 0);
            ASSERT_LE(first + order, input.BasisCount());
            double sum = 0.0;
            for (int d = 0; d < order; ++d) {
                sum += values[d];
                EXPECT_GE(values[d], -1e-15);
                EXPECT_NEAR(values[d], Recursion(input.Knots(), first + d + order, order, x), 1e-12) << order << " " << x;
            }
            EXPECT_NEAR(sum, 1.0, 1e-12) << order << " " << x;
        }
    }
}

// Outside [lower bound, upper end) nothing is active, and the indices stay
// those of the input's basis functions, also with fewer splines than the
// order.
TEST(BSplineValues, PositionsOutsideTheRangeActivateNothing)
{
    for (int order : {1, 3, 6})
        for (double x : {-1e9, -0.001, 4.0, 4.5, 1e300, std::nan("")}) {
            BSplineRunInput input({{2, 0.0, 4.0}}, order);
            int first = -1;
            double values[25];
            input.Values(x, first, values);
            EXPECT_GE(first, 0);
            EXPECT_LE(first + order, input.BasisCount());
            for (int d = 0; d < order; ++d) EXPECT_EQ(values[d], 0.0);
        }
}

// ---- Networks through the run-time functions ----

std::vector<double> InitArray(int order, double rate, int online, int regularization, double width,
                              const std::vector<std::vector<double>>& inputs, int load = 0, int save = 0)
{
    std::vector<double> v{double(inputs.size()), double(order), rate, double(online), double(regularization), width,
                          double(load), double(save)};
    for (const auto& input : inputs) v.insert(v.end(), input.begin(), input.end());
    return v;
}

struct Net {
    network::InstanceTables table;
    double id = -1.0;
    int Init(const std::vector<double>& init) { return bspline::BSplineInit(table, init.data(), int(init.size()), &id, 1); }
    BSplineRunNetwork& Network() { return *static_cast<BSplineRunNetwork*>(table.ById(0)); }
    // Read with the id, the time, the error and the inputs.
    double Read(double time, double e, std::vector<double> x, int major = 1)
    {
        std::vector<double> in{id, time, e};
        in.insert(in.end(), x.begin(), x.end());
        double out = std::nan("");
        EXPECT_EQ(bspline::BSplineRead(table, in.data(), int(in.size()), &out, 1, major), 0);
        return out;
    }
};

TEST(BSplineNetwork, OrderOneOnOneRegion)
{
    Net n;
    ASSERT_EQ(n.Init(InitArray(1, 0.1, 1, 0, 0, {{1, 0, 10, 100}})), 0);
    EXPECT_EQ(n.Network().WeightCount(), 10);
    std::vector<bspline::ActiveRecord> set(1);
    const double x = 35;
    n.Network().ActiveSet(&x, set);
    EXPECT_EQ(set[0].index, 3);
    EXPECT_EQ(set[0].value, 1.0);
    n.Network().Weights()[3] = 2.0;
    EXPECT_EQ(n.Read(0, 1, {35}), 2.0);  // the first Read learns nothing
    EXPECT_EQ(n.Read(1, 1, {35}, 0), 2.0);  // nor does a minor step
    EXPECT_DOUBLE_EQ(n.Read(2, 1, {35}), 2.1);  // weight 3 rises by rate * error
    EXPECT_EQ(n.Read(3, 0, {-5}), 0.0);  // below the range
}

TEST(BSplineNetwork, TwoInputsIndexTheirProductsByStrides)
{
    Net n;
    // Order 1: 3 and 4 basis functions.
    ASSERT_EQ(n.Init(InitArray(1, 0.1, 1, 0, 0, {{1, 0, 3, 3}, {1, 0, 4, 4}})), 0);
    EXPECT_EQ(n.Network().WeightCount(), 12);
    std::vector<bspline::ActiveRecord> set(1);
    for (int b1 = 0; b1 < 3; ++b1)
        for (int b2 = 0; b2 < 4; ++b2) {
            const double x[] = {b1 + 0.5, b2 + 0.5};
            n.Network().ActiveSet(x, set);
            EXPECT_EQ(set[0].index, 4 * b1 + b2);
        }
    // Order 2: (3 + 1) by (4 + 1) weights, four active products.
    Net m;
    ASSERT_EQ(m.Init(InitArray(2, 0.1, 1, 0, 0, {{1, 0, 3, 3}, {1, 0, 4, 4}})), 0);
    EXPECT_EQ(m.Network().WeightCount(), 20);
    std::vector<bspline::ActiveRecord> four(4);
    const double x[] = {1.25, 2.5};
    m.Network().ActiveSet(x, four);
    const int indices[] = {5 * 1 + 2, 5 * 2 + 2, 5 * 1 + 3, 5 * 2 + 3};  // input 1's digit varies fastest
    const double values[] = {0.75 * 0.5, 0.25 * 0.5, 0.75 * 0.5, 0.25 * 0.5};
    for (int a = 0; a < 4; ++a) {
        EXPECT_EQ(four[std::size_t(a)].index, indices[a]);
        EXPECT_DOUBLE_EQ(four[std::size_t(a)].value, values[a]);
    }
}

// Online learning of a straight line with order 2: the weights become the
// line's values at the knots, so the network is the line.
TEST(BSplineNetwork, OnlineLearningOfALineConvergesAtTheKnots)
{
    Net n;
    ASSERT_EQ(n.Init(InitArray(2, 0.5, 1, 0, 0, {{1, 0, 4, 4}})), 0);
    auto line = [](double x) { return 2 * x - 1; };
    double e = 0.0;
    for (int k = 0; k < 4000; ++k) {
        const double x = std::fmod(k * 0.618034, 1.0) * 4.0;
        e = line(x) - n.Read(k, e, {x});
        // The error reaches Read one step late; here the step is the same
        // input again, as the model's delay gives it.
        e = line(x) - n.Read(k + 0.5, e, {x});
    }
    // Basis function b peaks at knot b of 0 .. 4.
    for (int b = 0; b <= 4; ++b) EXPECT_NEAR(n.Network().Weights()[std::size_t(b)], line(b), 1e-6) << b;
    EXPECT_NEAR(n.Read(1e4, 0, {2.7}, 0), line(2.7), 1e-6);
}

// Learning after leaving a spline applies nothing while the input stays in
// its interval; when it moves on, the function left behind gets rate *
// gradient sum / activation sum.
TEST(BSplineNetwork, LearningAfterLeavingASpline)
{
    Net n;
    ASSERT_EQ(n.Init(InitArray(1, 0.5, 0, 0, 0, {{1, 0, 10, 100}})), 0);
    n.Read(0, 0, {35});        // first call
    n.Read(1, 1.0, {36});      // learns into accumulators only
    n.Read(2, 3.0, {37});
    EXPECT_EQ(n.Network().Weights()[3], 0.0);
    n.Read(3, 2.0, {55});      // the error of the last step in spline 3
    EXPECT_EQ(n.Network().Weights()[3], 0.0);
    n.Read(4, 1.0, {56});      // spline 3 has left the set: applied now
    EXPECT_DOUBLE_EQ(n.Network().Weights()[3], 0.5 * (1.0 + 3.0 + 2.0) / 3.0);
    EXPECT_EQ(n.Network().Weights()[5], 0.0);
}

// Regularized learning with width 1: samples at 0.25 and 0.75 fall into
// the first window [0, 1], whose mean error (0.75 * 2 + 0.25 * 4) / 1 the
// first sample after time 1 applies to the records' shares. A weight
// changes only once its function has left the learning set and its last
// share is closed: here by rate * correction / activation sum, the
// correction 2.5 * 1 + (4 / 1.5) * 1.5 + 0.5 * 1 + 0 + 0 of five windows
// and the activation sum 5 of its five samples.
TEST(BSplineNetwork, RegularizedLearningAveragesOverWindows)
{
    Net n;
    ASSERT_EQ(n.Init(InitArray(1, 1.0, 0, 1, 1.0, {{1, 0, 10, 100}})), 0);
    const struct {
        double t, e, x;
    } samples[] = {{0, 0, 35}, {0.25, 2, 35}, {0.75, 4, 35}, {1.5, 1, 35}, {2.5, 0, 35}, {3.5, 0, 75}, {4.5, 0, 75}};
    for (const auto& s : samples) {
        n.Read(s.t, s.e, {s.x});
        EXPECT_EQ(n.Network().Weights()[3], 0.0) << s.t;
    }
    n.Read(5.5, 0, {75});
    EXPECT_NEAR(n.Network().Weights()[3], 7.0 / 5.0, 1e-14);
    EXPECT_EQ(n.Network().Weights()[7], 0.0);
}

// With the select flag the network learns where the select values say.
TEST(BSplineNetwork, SelectValuesChooseWhereItLearns)
{
    Net n;
    ASSERT_EQ(n.Init(InitArray(1, 1.0, 1, 0, 0, {{1, 0, 10, 100}})), 0);
    const double id = 0;
    EXPECT_EQ(bspline::BSplineSetInputSelectsUpdate(n.table, &id, 1), 0);
    const double wrong = 1;
    EXPECT_EQ(bspline::BSplineSetInputSelectsUpdate(n.table, &wrong, 1), 1);
    double out = 0;
    const double first[] = {0, 0, 0, 35, 75}, second[] = {0, 1, 1, 35, 75};
    ASSERT_EQ(bspline::BSplineRead(n.table, first, 5, &out, 1, 1), 0);
    ASSERT_EQ(bspline::BSplineRead(n.table, second, 5, &out, 1, 1), 0);
    EXPECT_EQ(n.Network().Weights()[7], 1.0);
    EXPECT_EQ(n.Network().Weights()[3], 0.0);
}

TEST(BSplineRunTime, InitChecksItsValues)
{
    const struct {
        const char* name;
        std::vector<double> init;
    } bad[] = {
        {"too few", {1, 1, 0.1, 1, 0, 0, 0}},
        {"no inputs", InitArray(1, 0.1, 1, 0, 0, {})},
        {"order 0", InitArray(0, 0.1, 1, 0, 0, {{1, 0, 10, 100}})},
        {"order 26", InitArray(26, 0.1, 1, 0, 0, {{1, 0, 10, 100}})},
        {"more inputs than values", {3, 1, 0.1, 1, 0, 0, 0, 0, 1, 0, 10, 100}},
        {"more regions than values", InitArray(1, 0.1, 1, 0, 0, {{2, 0, 10, 100}})},
        {"no region", InitArray(1, 0.1, 1, 0, 0, {{0, 0, 10, 100}})},
        {"no splines", InitArray(1, 0.1, 1, 0, 0, {{1, 0, 0, 100}})},
        {"upper below lower", InitArray(1, 0.1, 1, 0, 0, {{1, 0, 10, -1}})},
        {"not a number", InitArray(1, std::nan(""), 1, 0, 0, {{1, 0, 10, 100}})},
        {"infinite bound", InitArray(1, 0.1, 1, 0, 0, {{1, -1.0 / 0.0, 10, 100}})},
        {"window of 0", InitArray(1, 0.1, 0, 1, 0, {{1, 0, 10, 100}})},
        {"25^5 active", InitArray(25, 0.1, 1, 0, 0, {{1, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}})},
        {"2^25 weights", InitArray(1, 0.1, 1, 0, 0, {{1, 0, 32768, 1}, {1, 0, 1024, 1}})},
    };
    for (const auto& c : bad) {
        Net n;
        EXPECT_EQ(n.Init(c.init), 1) << c.name;
        // The instance stays, not ready: Read gives 0.
        EXPECT_EQ(n.id, 0.0) << c.name;
        ASSERT_EQ(n.table.Count(), 1) << c.name;
        EXPECT_FALSE(n.Network().Ready()) << c.name;
        double out = 7.0;
        const double read[] = {0, 0, 1, 5};
        EXPECT_EQ(bspline::BSplineRead(n.table, read, 4, &out, 1, 1), 0);
        EXPECT_EQ(out, 0.0);
    }
    // 25^4 active products are within the bounds.
    Net big;
    EXPECT_EQ(big.Init(InitArray(25, 0.1, 1, 0, 0, {{1, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}})), 0);
}

TEST(BSplineRunTime, ReadTakesTheIdByTheRules)
{
    Net n;
    ASSERT_EQ(n.Init(InitArray(1, 0.1, 1, 0, 0, {{1, 0, 10, 100}})), 0);
    n.Network().Weights()[3] = 4.0;
    double out = 0;
    const double withId[] = {0, 0, 0, 35}, withoutId[] = {0, 0, 35};
    EXPECT_EQ(bspline::BSplineRead(n.table, withId, 4, &out, 1, 0), 0);
    EXPECT_EQ(out, 4.0);
    EXPECT_EQ(bspline::BSplineRead(n.table, withoutId, 3, &out, 1, 0), 0);
    EXPECT_EQ(out, 4.0);
    EXPECT_EQ(bspline::BSplineRead(n.table, withoutId, 2, &out, 1, 0), 1);  // shorter than the inputs
    EXPECT_EQ(bspline::BSplineRead(n.table, withId, 4, &out, 0, 0), 1);     // no room for the output
    // With two instances an id that names none is an error.
    ASSERT_EQ(n.Init(InitArray(1, 0.1, 1, 0, 0, {{1, 0, 10, 100}})), 0);
    EXPECT_EQ(n.id, 1.0);
    const double second[] = {1, 0, 0, 35}, none[] = {2, 0, 0, 35};
    EXPECT_EQ(bspline::BSplineRead(n.table, second, 4, &out, 1, 0), 0);
    EXPECT_EQ(out, 0.0);
    EXPECT_EQ(bspline::BSplineRead(n.table, none, 4, &out, 1, 0), 1);
    network::InstanceTables empty;
    EXPECT_EQ(bspline::BSplineRead(empty, withId, 4, &out, 1, 0), 1);
}

// The name travels as a text id in a number cell.
TEST(BSplineRunTime, TheNameComesAsATextId)
{
    Net n;
    ASSERT_EQ(n.Init(InitArray(1, 0.1, 1, 0, 0, {{1, 0, 10, 100}})), 0);
    const double text = platform::StoreText("Plant");
    const double good[] = {0, text}, noText[] = {0, 12345678.0}, raw[] = {0, 0.5};
    EXPECT_EQ(bspline::SetBSplineName(n.table, good, 1), 1);
    EXPECT_EQ(bspline::SetBSplineName(n.table, noText, 2), 1);
    EXPECT_EQ(bspline::SetBSplineName(n.table, raw, 2), 1);
    EXPECT_EQ(n.Network().name, "");
    EXPECT_EQ(bspline::SetBSplineName(n.table, good, 2), 0);
    EXPECT_EQ(n.Network().name, "Plant");
    platform::ReleaseText(text);
    network::InstanceTables empty;
    EXPECT_EQ(bspline::SetBSplineName(empty, good, 2), 1);
}

// ---- Weight files ----

TEST(BSplineWeightFile, TextsRoundTripExactlyAndShortOnesAreRefused)
{
    Net n;
    ASSERT_EQ(n.Init(InitArray(2, 0.1, 1, 0, 0, {{1, 0, 3, 3}})), 0);
    std::vector<double>& w = n.Network().Weights();
    ASSERT_EQ(w.size(), 4u);
    w = {1.0 / 3.0, -2e-300, 123456.78901234567, 0.1};
    const std::string text = n.Network().WeightText();
    Net m;
    ASSERT_EQ(m.Init(InitArray(2, 0.1, 1, 0, 0, {{1, 0, 3, 3}})), 0);
    ASSERT_TRUE(m.Network().ReadWeightText(text));
    EXPECT_EQ(m.Network().Weights(), w);
    for (const char* bad : {"1 2 3", "1 2 x 4", "1 2 nan 4", "1 2 inf 4", ""}) {
        EXPECT_FALSE(m.Network().ReadWeightText(bad)) << bad;
        EXPECT_EQ(m.Network().Weights(), w) << bad;
    }
    EXPECT_TRUE(m.Network().ReadWeightText("1 2 3 4 5 6 7 8 9"));
    EXPECT_EQ(m.Network().Weights(), (std::vector<double>{1, 2, 3, 4}));
}

// P - 1 values: the message and zero weights; P + 5: the first P. The
// titles carry the name once it is set (after Init in the model text).
TEST(BSplineWeightFile, FilesAreChosenAtInitAndSavedAtTheEndOfTheRun)
{
    ui::ScriptedUi person;
    const std::string shortFile = TempFile("short.wgt"), longFile = TempFile("long.wgt"), saved = TempFile("saved.wgt");
    std::ofstream(shortFile) << "1 2 3 ";
    std::ofstream(longFile) << "1 2 3 4 5 6 7 8 9 ";
    const std::vector<double> init = InitArray(2, 0.1, 1, 0, 0, {{1, 0, 3, 3}}, 1, 1);

    Net a;
    person.AnswerNextFile({shortFile});
    EXPECT_EQ(a.Init(init), 0);
    EXPECT_EQ(a.Network().Weights(), (std::vector<double>(4, 0.0)));
    ASSERT_EQ(person.MessageTexts().size(), 1u);
    EXPECT_EQ(person.MessageTexts()[0], "The number of Weights in the file do not correspond\nto the number of weights "
                                        "in the model\nInitializing with zero\n\n(the weight file \"" +
                                            shortFile + "\" at line 1, value 4: the text ends after 3 of the 4 weights)");
    EXPECT_EQ(person.Messages()[0].caption, "Message");

    Net b;
    person.AnswerNextFile({longFile});
    b.table.StartRun();
    EXPECT_EQ(b.Init(init), 0);
    EXPECT_EQ(b.Network().Weights(), (std::vector<double>{1, 2, 3, 4}));
    ASSERT_EQ(person.MessageTexts().size(), 2u);
    EXPECT_EQ(person.MessageTexts()[1], "The weight file \"" + longFile +
                                            "\" at line 1, value 5: the 4 weights end before; what follows is not read");
    ASSERT_EQ(person.FileRequests().size(), 2u);
    EXPECT_EQ(person.FileRequests()[1].title, "Open Weight File");
    EXPECT_EQ(person.FileRequests()[1].defaultExtension, "wgt");
    b.Network().name = "Plant";
    b.Network().Weights()[2] = 1.0 / 3.0;
    person.AnswerNextFile({saved});
    EXPECT_TRUE(b.table.EndRun());
    ASSERT_EQ(person.FileRequests().size(), 3u);
    EXPECT_EQ(person.FileRequests()[2].title, "Save Weight File for \"Plant\"");
    EXPECT_TRUE(person.FileRequests()[2].flags & ui::OFN_OVERWRITEPROMPT);
    std::ifstream in(saved);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "1 2 0.33333333333333331 4 ");
    for (const auto& f : {shortFile, longFile, saved}) std::filesystem::remove(f);
}

// A save that fails is shown with the file and the reason, and an older
// file stays whole.
TEST(BSplineWeightFile, ASaveThatFailsSaysWhyAndKeepsTheOldFile)
{
    for (const network::FailedSave& c : network::kFailedSaves) {
        ui::ScriptedUi person;
        network::FailedSaveSituation situation(c, TempFile("failing"));
        Net net;
        net.table.StartRun();
        ASSERT_EQ(net.Init(InitArray(2, 0.1, 1, 0, 0, {{1, 0, 3, 3}}, 0, 1)), 0);
        net.Network().Weights()[2] = 1.0 / 3.0;
        person.AnswerNextFile({situation.Path()});
        if (situation.Replaces()) person.AnswerNextMessage(platform::IDYES);
        {
            network::FailedSaveLimit limit(c);
            EXPECT_FALSE(net.table.EndRun());
        }
        ASSERT_EQ(person.MessageTexts().size(), situation.Replaces() ? 2u : 1u) << c.name;
        EXPECT_EQ(person.MessageTexts().back(),
                  "Cannot write the weight file \"" + situation.Path() + "\": " + c.reason);
        EXPECT_EQ(person.Messages().back().caption, "Message");
        situation.ExpectKept();
    }
}

}  // namespace
