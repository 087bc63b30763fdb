// Magnitudes at the ends of the doubles (the largest double, 1.7e308 beside
// tiny values, subnormals, 0) through every member that hands values to the
// numerical routines: conversions, zeros and poles, frequency data, root
// locus, gains, balancing, filters and sample-time conversions. Each row runs
// in a child process of its own and must end within the time limit (the
// routines' scaling loops never end on an infinite value), and every answer
// reported as a success holds finite numbers.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "childrows.h"
#include "linear/linearsystem.h"
#include "platform/testhosts.h"
#include "testsupport.h"

using namespace lineartest;

namespace {

const double kMax = DBL_MAX;
const double kSubnormal = 4.9406564584124654e-324;

// All rows together normally take well under a second; the limit only
// tells a row that never ends from a slow one on a loaded machine.
const int kLimitSeconds = 60;

const char kOutOfRange[] = "The values of the system are too large for the numerical routines";

using Failures = std::string;

void Fail(Failures& f, const std::string& what) { f += what + "\n"; }

// The system every row starts from.
void SetBase(LinearSystem& s) { SetFirstOrderBase(s); }

bool IsBase(LinearSystem& s)
{
    Vec n, d;
    TransferFunction(s, n, d);
    return s.GetOrder(0) == 1 && SameTransferFunction(n, d, {0.5, 1.5}, {1, 1}, 1e-12) &&
           SameRoots(RootsOf(s.GetPoles()), {-1.0}, 1e-12) && SameRoots(RootsOf(s.GetZeros()), {-3.0}, 1e-12);
}

// Every answer a caller can ask for without the numerical routines: each
// getter that reports success hands out finite numbers, and so does every
// gain.
void CheckAnswers(LinearSystem& s, const std::string& when, Failures& f)
{
    if (CMatrix* a = s.GetA()) {
        const CMatrix *b = s.GetB(), *c = s.GetC(), *d = s.GetD();
        auto size = [](const CMatrix* m) { return static_cast<std::size_t>(m ? m->rows * m->cols : 0) + 1; };
        Vec va(size(a)), vb(size(b)), vc(size(c)), vd(size(d));
        if (s.GetABCD(va.data(), vb.data(), vc.data(), vd.data()) == 1) {
            va.pop_back();
            vb.pop_back();
            vc.pop_back();
            vd.pop_back();
            if (!AllFinite(va) || !AllFinite(vb) || !AllFinite(vc) || !AllFinite(vd)) Fail(f, when + ": GetABCD not finite");
        }
    }
    const int count = std::max(s.GetNrNumeratorCoefs(), s.GetNrDenominatorCoefs());
    Vec num(static_cast<std::size_t>(count) + 1), den(static_cast<std::size_t>(count) + 1);
    if (s.GetTransferPolynoms(num.data(), den.data()) == 1 && !(AllFinite(num) && AllFinite(den)))
        Fail(f, when + ": GetTransferPolynoms not finite");
    for (MyCArray<Complex*>* roots : {s.GetZeros(), s.GetPoles()})
        for (const Cplx& r : RootsOf(roots))
            if (!std::isfinite(r.real()) || !std::isfinite(r.imag())) Fail(f, when + ": a root is not finite");
    for (double g : {s.GetSystemGain(), s.GetRootLocusGain(), s.GetAdjustedRootLocusGain(), s.GetSteadyStateGain()})
        if (!std::isfinite(g)) Fail(f, when + ": a gain is not finite");
    double lo = 0.0, hi = 0.0;
    s.DetermineFrequencyRange(lo, hi);
    if (!std::isfinite(lo) || !std::isfinite(hi)) Fail(f, when + ": the frequency range is not finite");
}

// A member run on the system a row has set; it checks its own answers.
struct Use {
    std::string name;
    std::function<void(LinearSystem&, Failures&)> run;
};

void CheckFrequencyData(LinearSystem& s, double lo, double hi, double warp, Failures& f, const std::string& name)
{
    const int n = 40;
    Vec w(n), re(n), im(n);
    if (s.GetRealImData(w.data(), re.data(), im.data(), lo, hi, n, 1, warp) == 1 &&
        !(AllFinite(w) && AllFinite(re) && AllFinite(im)))
        Fail(f, name + ": real/imaginary data not finite");
    for (int decibels : {0, 1}) {
        if (s.GetAmplPhaseData(w.data(), re.data(), im.data(), lo, hi, n, 1, decibels, 1) == 1 &&
            !(AllFinite(w) && AllFinite(re) && AllFinite(im)))
            Fail(f, name + ": amplitude/phase data not finite");
    }
}

std::vector<Use> Uses()
{
    std::vector<Use> uses = {
        {"answers", [](LinearSystem&, Failures&) {}},
        {"frequency data", [](LinearSystem& s, Failures& f) { CheckFrequencyData(s, 0, 0, 0, f, "automatic"); }},
        {"frequency data far out", [](LinearSystem& s, Failures& f) { CheckFrequencyData(s, -300, 300, 0, f, "wide"); }},
        {"warped frequency data", [](LinearSystem& s, Failures& f) { CheckFrequencyData(s, -3, 3, 0.1, f, "warped"); }},
        {"time scales", [](LinearSystem& s, Failures& f) {
             double t = 0.0, m = 0.0;
             if (s.GetSettlingTime(t) == 1 && !std::isfinite(t)) Fail(f, "settling time not finite");
             if (s.GetMinimumDamping(m) == 1 && !std::isfinite(m)) Fail(f, "minimum damping not finite");
         }},
        {"root locus", [](LinearSystem& s, Failures& f) {
             MyCArray<MyCArray<Complex*>*> branches;
             MyCArray<double> gains, crossings;
             if (s.CalculateRootLocus(branches, gains, crossings) == 1) {
                 for (int i = 0; i < gains.GetSize(); ++i)
                     if (!std::isfinite(gains.items[i])) Fail(f, "a root-locus gain is not finite");
                 for (int b = 0; b < branches.GetSize(); ++b)
                     for (const Cplx& p : RootsOf(branches.items[b]))
                         if (!std::isfinite(p.real()) || !std::isfinite(p.imag()))
                             Fail(f, "a root-locus point is not finite");
             }
             s.ClearRootLocusArray(branches, gains, crossings);
         }},
        {"balancing", [](LinearSystem& s, Failures&) { s.BalanceABCD(); }},
        {"series filter", [](LinearSystem& s, Failures&) {
             double n[] = {1, 2}, d[] = {1, 3};
             s.ApplyFilterSerial(n, d, 1);
         }},
        {"parallel filter", [](LinearSystem& s, Failures&) {
             double n[] = {kMax, 1}, d[] = {1, 1e-300};
             s.ApplyFilterParallel(n, d, 1);
         }},
        {"low pass to low pass", [](LinearSystem& s, Failures&) { s.LowPass2LowPass(1e300); }},
        {"low pass to high pass", [](LinearSystem& s, Failures&) { s.LowPass2HighPass(1e-300); }},
        {"low pass to band pass", [](LinearSystem& s, Failures&) { s.LowPass2BandPass(kMax, 1e-300); }},
        {"low pass to band stop", [](LinearSystem& s, Failures&) { s.LowPass2BandStop(1e300, kMax); }},
    };
    const struct {
        const char* name;
        double h;
        c2dTransformMethod method;
    } sampling[] = {
        {"bilinear", 0.1, c2dBilinear},
        {"forward difference", 0.1, c2dForwardDifference},
        {"backward difference", 0.1, c2dBackwardDifference},
        {"bilinear subnormal step", kSubnormal, c2dBilinear},
        {"bilinear tiny step", 1e-300, c2dBilinear},
        {"bilinear largest step", kMax, c2dBilinear},
        {"forward difference largest step", kMax, c2dForwardDifference},
        {"backward difference subnormal step", kSubnormal, c2dBackwardDifference},
    };
    for (const auto& c : sampling) {
        uses.push_back({std::string("sampled ") + c.name, [c](LinearSystem& s, Failures& f) {
                            s.SetSampleTime(c.h, c.method);
                            CheckAnswers(s, "discrete", f);
                            CheckFrequencyData(s, 0, 0, 0, f, "discrete");
                            s.SetSampleTime(0.0, c2dBilinear);
                        }});
    }
    return uses;
}

// A setting member with values at the ends of the doubles. `refusedWhole`:
// the call must fail with the range message and keep the system; `sound`:
// the call must succeed.
struct Row {
    std::string name;
    std::function<int(LinearSystem&)> set;
    bool refusedWhole = false;
    bool sound = false;
};

Row Transfer(Vec num, Vec den, bool refusedWhole = false, bool sound = false)
{
    std::ostringstream name;
    name << "transfer function [";
    for (double v : num) name << v << " ";
    name << "]/[";
    for (double v : den) name << v << " ";
    name << "]";
    return {name.str(),
            [num, den](LinearSystem& s) mutable {
                return s.SetTransferPolynoms(num.data(), den.data(), static_cast<int>(den.size()) - 1, 0);
            },
            refusedWhole, sound};
}

Row StateSpace(const std::string& name, Vec a, Vec b, Vec c, Vec d, bool refusedWhole = false)
{
    return {"state space " + name,
            [a, b, c, d](LinearSystem& s) mutable {
                const int n = static_cast<int>(b.size());
                return s.SetABCD(a.data(), b.data(), c.data(), d.data(), n, 1, 1, 0);
            },
            refusedWhole};
}

Row ZerosPoles(const std::string& name, Vec zRe, Vec zIm, Vec pRe, Vec pIm, double gain, int kind)
{
    return {"zeros/poles " + name, [=](LinearSystem& s) mutable {
                return s.SetZerosPoles(zRe.data(), zIm.data(), pRe.data(), pIm.data(), static_cast<int>(zRe.size()),
                                       gain, kind, 0);
            }};
}

std::vector<Row> Rows()
{
    return {
        // The largest double as a numerator, as a denominator coefficient,
        // either sign, and beside tiny values: the realisation the
        // transfer-function routine builds sums them to infinity.
        Transfer({kMax}, {1}, true),
        Transfer({-kMax}, {1}, true),
        Transfer({0, kMax}, {1, 1}),
        Transfer({1, 1}, {kMax, 1}),
        Transfer({1, 1}, {1, kMax}),
        Transfer({1, 1}, {-kMax, 1}),
        Transfer({1, 1e300}, {1, -kMax}, true),
        Transfer({1, -kMax}, {1, 1.7e308}, true),
        Transfer({1, kMax}, {1, -1e300}, true),
        Transfer({1, 1, 1}, {1, kMax, 1.7e308}, true),
        Transfer({1e-300, 1, 1}, {1, kMax, 1}, true),
        Transfer({1, 1, -1e300}, {1, 1, kMax}, true),
        Transfer({1.7e308, 1e-308}, {kSubnormal, 1}),
        Transfer({1e-308, 1.7e308}, {1.7e308, kSubnormal}),
        Transfer({kMax, 1}, {kMax, 1}),
        Transfer({-kMax, 1, 1}, {-kMax, 1, 1}),
        Transfer({0, 1, 1.7e308}, {1, 1, 1}),
        // Gains beyond the doubles, subnormal leading coefficients, 0.
        Transfer({1e300}, {1e-300}),
        Transfer({1}, {kSubnormal}),
        Transfer({1, 0}, {1e-320, 1}),
        Transfer({0, 0}, {1, 1}),
        Transfer({kSubnormal, kSubnormal}, {1, 1}),
        // Coefficients all tiny or all huge describe an ordinary system.
        Transfer({1e-300, 2e-300}, {1e-300, 3e-300}, false, true),
        Transfer({1e300, 2e300}, {1e300, 3e300}, false, true),
        // Zeros and poles whose polynomials hold the largest double.
        ZerosPoles("largest gain", {1, -1}, {0, 0}, {0, 0}, {1, -1}, kMax, 1),
        ZerosPoles("largest root-locus gain", {1, -1}, {0, 0}, {-1, -2}, {0, 0}, kMax, 0),
        ZerosPoles("pole at 1e300", {kSubnormal, -1}, {0, 0}, {-1e300, -1}, {0, 0}, 1.0, 1),
        ZerosPoles("pair at 1e154", {0, 0}, {0, 0}, {-1, -1}, {1e154, -1e154}, 1.0, 1),
        ZerosPoles("pair beyond the largest double", {1, -1}, {0, 0}, {-1e308, -1e308}, {1.7e308, -1.7e308}, 1.0, 1),
        // State spaces with the largest double, tiny and subnormal values.
        StateSpace("largest A", {kMax, -kMax, 1, 0}, {1, 0}, {0, 1}, {0}, true),
        StateSpace("largest B C", {-1, 0, 1, -2}, {kMax, 1}, {1, -kMax}, {0}, true),
        StateSpace("largest D", {-1, 0, 1, -2}, {1, 1}, {1, 1}, {kMax}, true),
        StateSpace("1e300 beside subnormals", {-1e300, kSubnormal, kSubnormal, -1}, {1e-300, 1}, {1, 1e300}, {0}),
        StateSpace("tiny", {-1e-300, 0, 0, -2e-300}, {1e-300, kSubnormal}, {1, 1}, {0}),
    };
}

TEST(RoutineRange, EveryUseOfTheRoutinesEndsWithFiniteAnswersOrARefusal)
{
    platform::RecordingMessageHost host;
    const std::vector<Row> rows = Rows();
    const std::vector<Use> uses = Uses();
    std::vector<RowBody> bodies;
    for (const Row& row : rows) {
        bodies.push_back([&row, &uses, &host](const std::function<void(const std::string&)>& step, Failures& f) {
            for (const Use& use : uses) {
                step(use.name + " (setting)");
                LinearSystem s;
                SetBase(s);
                host.Clear();
                const int result = row.set(s);
                if (use.name == "answers") {
                    const auto messages = host.Messages();
                    if (row.refusedWhole) {
                        if (result != 0) Fail(f, "the setting was not refused");
                        if (messages.empty() || messages.back().text != kOutOfRange ||
                            messages.back().caption != "Korvex Error")
                            Fail(f, "the refusal does not name the range");
                        if (!IsBase(s)) Fail(f, "the refused setting changed the system");
                    }
                    if (row.sound && result != 1) Fail(f, "a sound setting was refused");
                }
                CheckAnswers(s, "after the setting", f);
                step(use.name);
                use.run(s, f);
                CheckAnswers(s, "after " + use.name, f);
            }
        });
    }
    const std::vector<RowOutcome> outcomes = RunRowsInChildren(bodies, kLimitSeconds);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const RowOutcome& o = outcomes[i];
        EXPECT_FALSE(o.crashed) << "crashed in " << o.lastStep;
        EXPECT_TRUE(o.finished || o.crashed) << "not done after " << kLimitSeconds << " s, in " << o.lastStep;
        EXPECT_EQ(o.failures, "");
    }
}

// The sound rows as well in this process: the all-tiny and all-huge
// coefficients give the system they describe.
TEST(RoutineRange, CoefficientsAllTinyOrAllHugeGiveTheirSystem)
{
    platform::RecordingMessageHost host;
    for (double scale : {1e-300, 1e-200, 1.0, 1e200, 1e300}) {
        SCOPED_TRACE(scale);
        LinearSystem s;
        Vec num = {scale, 2 * scale}, den = {scale, 3 * scale};
        ASSERT_EQ(s.SetTransferPolynoms(num.data(), den.data(), 1, 0), 1);
        EXPECT_TRUE(SameRoots(RootsOf(s.GetPoles()), {-3.0}, 1e-12));
        EXPECT_TRUE(SameRoots(RootsOf(s.GetZeros()), {-2.0}, 1e-12));
        EXPECT_NEAR(s.GetSteadyStateGain(), 2.0 / 3.0, 1e-14);
        EXPECT_TRUE(StateSpaceMatchesTransferFunction(s, 1e-12));
    }
}

}  // namespace

namespace {

// Sample times whose conversion leaves the routines' range: refused with
// the range message, and the system keeps its forms and its sample time.
TEST(RoutineRange, ASampleTimeBeyondTheRangeKeepsTheSystem)
{
    platform::RecordingMessageHost host;
    const struct {
        double h;
        c2dTransformMethod method;
    } cases[] = {
        {1e301, c2dForwardDifference}, {kMax, c2dForwardDifference}, {kSubnormal, c2dBilinear},
        {1e-301, c2dBilinear},         {kMax, c2dBilinear},
    };
    std::vector<RowBody> bodies;
    for (const auto& c : cases) {
        bodies.push_back([c, &host](const std::function<void(const std::string&)>& step, Failures& f) {
            step("sample time");
            LinearSystem s;
            SetBase(s);
            host.Clear();
            if (s.SetSampleTime(c.h, c.method) != 0) Fail(f, "the sample time was taken");
            const auto messages = host.Messages();
            if (messages.empty() || messages.back().text != kOutOfRange) Fail(f, "the refusal does not name the range");
            if (s.GetSampleTime() != 0.0) Fail(f, "the sample time changed");
            if (!IsBase(s)) Fail(f, "the system changed");
        });
    }
    const std::vector<RowOutcome> outcomes = RunRowsInChildren(bodies, kLimitSeconds);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(std::to_string(cases[i].h) + " method " + std::to_string(cases[i].method));
        EXPECT_TRUE(outcomes[i].finished) << "in " << outcomes[i].lastStep;
        EXPECT_EQ(outcomes[i].failures, "");
    }
}

}  // namespace
