// Refused input: every call returns 0 at once with its message and leaves
// the system as it was. Non-finite values used to spin for ever inside the
// numerical routines, so each call runs on a thread of its own and the test
// fails, instead of hanging, when the call does not come back.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "linear/linearsystem.h"
#include "platform/testhosts.h"
#include "testsupport.h"

using namespace lineartest;

namespace {

// NaN compares false with everything, itself included, so a plain range test such as h < 0.0 lets
// it pass; SetSampleTime therefore asks std::isfinite first.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// These texts are spelled "caption: text", the form the test body builds from each recorded
// message, and are compared in full. A change to the wording or the caption in the library has to
// be repeated here.
const char kNotFinite[] = "Korvex Message: The system data contain a value that is not a finite number";
const char kOrderTooHigh[] = "Korvex Message: The order of the system is too high";
const char kNoConjugate[] = "Korvex Message: A complex zero or pole must be followed by its conjugate";
const char kBadSampleTime[] = "Korvex Message: The sample time must be 0 or a positive finite number";
const char kBadFilterFrequency[] = "Korvex Message: The frequencies of a filter must be finite and above 0";
const char kNegativeOrder[] = "Korvex Message: The order of the system cannot be negative";
const char kIncorrectTransferFunction[] = "Korvex Message: Incorrect transfer function";
const char kBadRipple[] = "Korvex Message: The ripple of a Chebyshev filter must be a finite number of decibels above 0";
const char kBadAttenuation[] =
    "Korvex Message: The stop-band attenuation of a Chebyshev filter must be a finite number of decibels above 0";
// The caption differs from those above because SetSampleTime raises this refusal through
// ShowError, not ShowMessage. The text repeats the constant of the same name in sampletime.cpp,
// which sits in an unnamed namespace there and cannot be shared.
const char kSampleTimeUnsuited[] =
    "Korvex Error: The sample time does not suit the system: its discrete form would not give the system's response";

// The result of call, or -1 when it has not returned within a generous
// bound; the thread is then left behind (it holds everything it uses).
int Bounded(std::function<int()> call)
{
    // The promise is owned jointly by this function and the thread. After a timeout this function
    // returns first, and the thread's copy keeps the promise alive should the call still finish
    // and store its result.
    auto result = std::make_shared<std::promise<int>>();
    std::future<int> done = result->get_future();
    // Joining would wait for the very call that may hang, and destroying a thread neither joined
    // nor detached ends the process. A future taken from a promise does not block when destroyed,
    // unlike one from std::async, so the early return below really returns.
    std::thread([call, result] { result->set_value(call()); }).detach();
    // wait_for comes back as soon as the result is stored, so only a hanging call costs the full
    // 60 seconds. The -1 stays apart from the 0 and 1 that the calls in this file are expected to
    // return.
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return -1;
    return done.get();
}

// The pointer arrays refer to the elements of the two vectors. Taking the vectors by value keeps
// those elements alive until SetZerosPoles has returned, also when a caller passes a braced list.
int ZerosPoles(LinearSystem& s, std::vector<Complex> zeros, std::vector<Complex> poles, double gain)
{
    MyCArray<Complex*> z, p;
    for (Complex& c : zeros) z.Add(&c);
    for (Complex& c : poles) p.Add(&c);
    return s.SetZerosPoles(z, p, gain, 0, 0);
}

// Hands back only the return value and drops the data. It serves both as a refused call, with a
// NaN limit, and at the end of the refusal test as proof that the system can still be evaluated.
// The three arrays must hold the 8 points asked for.
int RealIm(LinearSystem& s, double lo, double hi)
{
    Vec w(8), r(8), i(8);
    return s.GetRealImData(w.data(), r.data(), i.data(), lo, hi, 8, 1, 0.0);
}

// One refused call and the single message it must produce. The calls keep their input in local
// arrays and capture nothing, so a copy can run on a detached thread without referring to anything
// that belongs to the test.
struct BadInput {
    std::string name;
    std::function<int(LinearSystem&)> call;
    std::string message;  // "caption: text"
};

// Each entry reaches the library through a different function, overload or argument, because a
// check in one entry point says nothing about the next. The names become test names, so they must
// be unique within the table and made of letters and digits.
std::vector<BadInput> NonFiniteInputs()
{
    return {
        {"SetABCDNaNInA",
         [](LinearSystem& s) {
             // Two states, one input and one output: a has 2 x 2 values, b and c two each, d one.
             // Only the first value of a is NaN.
             double a[] = {kNaN, 1, -2, -3}, b[] = {0, 1}, c[] = {1, 0}, d[] = {0};
             return s.SetABCD(a, b, c, d, 2, 1, 1, 0);
         },
         kNotFinite},
        {"SetABCDInfInD",
         [](LinearSystem& s) {
             double a[] = {-1}, b[] = {1}, c[] = {1}, d[] = {kInf};
             return s.SetABCD(a, b, c, d, 1, 1, 1, 0);
         },
         kNotFinite},
        {"SetABCDMatricesNaNInB",
         [](LinearSystem& s) {
             // The same refusal through the overload that takes matrices instead of plain arrays.
             CMatrix a(1, 1, 0), b(1, 1, 0), c(1, 1, 0), d(1, 1, 0);
             a.data[0] = -1;
             b.data[0] = kNaN;
             c.data[0] = 1;
             return s.SetABCD(a, b, c, d, 0);
         },
         kNotFinite},
        {"SetABCDAllNaN",
         [](LinearSystem& s) {
             // With every value NaN, a maximum found by comparisons never leaves its starting
             // value, so a check built on one could take this for a system of zeros.
             double a[] = {kNaN, kNaN, kNaN, kNaN}, b[] = {kNaN, kNaN}, c[] = {kNaN, kNaN}, d[] = {kNaN};
             return s.SetABCD(a, b, c, d, 2, 1, 1, 0);
         },
         kNotFinite},
        {"TransferNaNNumerator",
         [](LinearSystem& s) {
             // An order of 2 means three coefficients in each array, highest power first.
             double num[] = {0, kNaN, 1}, den[] = {1, 2, 3};
             return s.SetTransferPolynoms(num, den, 2, 0);
         },
         kNotFinite},
        {"TransferInfDenominator",
         [](LinearSystem& s) {
             double num[] = {0, 1}, den[] = {1, -kInf};
             return s.SetTransferPolynoms(num, den, 1, 1);
         },
         kNotFinite},
        {"TransferPolynomsNaN",
         [](LinearSystem& s) {
             Polynom num(0), den(2);
             den.GetCoefficients()->items[1] = kNaN;
             return s.SetTransferPolynoms(num, den);
         },
         kNotFinite},
        {"ZerosPolesNaNPole",
         [](LinearSystem& s) {
             double zr[] = {-1}, zi[] = {0}, pr[] = {kNaN}, pi[] = {0};
             return s.SetZerosPoles(zr, zi, pr, pi, 1, 1.0, 0, 0);
         },
         kNotFinite},
        {"ZerosPolesInfZero", [](LinearSystem& s) { return ZerosPoles(s, {{0, kInf}, {0, -kInf}}, {{-1, 0}}, 1); },
         kNotFinite},
        {"ZerosPolesNaNGain", [](LinearSystem& s) { return ZerosPoles(s, {}, {{-1, 0}}, kNaN); }, kNotFinite},
        {"SampleTimeNaN", [](LinearSystem& s) { return s.SetSampleTime(kNaN, c2dBilinear); }, kBadSampleTime},
        {"SampleTimeInf", [](LinearSystem& s) { return s.SetSampleTime(kInf, c2dForwardDifference); }, kBadSampleTime},
        {"FrequencyRangeNaN", [](LinearSystem& s) { return RealIm(s, kNaN, 2); },
         "Korvex Message: Invalid frequency range"},
        {"AmplitudeRangeInf",
         [](LinearSystem& s) {
             Vec w(4), a(4), p(4);
             return s.GetAmplPhaseData(w.data(), a.data(), p.data(), -1, kInf, 4, 1, 1, 1);
         },
         "Korvex Message: Invalid frequency range"},
        {"LowPassNaN", [](LinearSystem& s) { return s.LowPass2LowPass(kNaN); }, kBadFilterFrequency},
        {"BandStopInfBandwidth", [](LinearSystem& s) { return s.LowPass2BandStop(10, kInf); }, kBadFilterFrequency},
        {"SerialFilterNaN",
         [](LinearSystem& s) {
             double num[] = {kNaN, 1}, den[] = {1, 1};
             return s.ApplyFilterSerial(num, den, 1);
         },
         kNotFinite},
        {"ChebyshevFilterNaNEdge", [](LinearSystem& s) { return s.Chebychev1Filter(3, kNaN, 1, 0, 1.0); },
         kBadFilterFrequency},
    };
}

// Most of these inputs are finite but describe no system, filter or range. Some entries also fix
// which check comes first: an order of 100000 with null arrays must be reported as too high, and
// an order of -1 with null arrays as negative, so the order has to be judged before the pointers.
std::vector<BadInput> MeaninglessInputs()
{
    return {
        {"PoleWithoutConjugate", [](LinearSystem& s) { return ZerosPoles(s, {}, {{-1, 2}, {-3, 0}}, 1); },
         kNoConjugate},
        {"LastPoleWithoutConjugate", [](LinearSystem& s) { return ZerosPoles(s, {}, {{-3, 0}, {-1, 2}}, 1); },
         kNoConjugate},
        {"ZerosOfDifferentPairs", [](LinearSystem& s) { return ZerosPoles(s, {{-1, 2}, {-5, -1}}, {{-3, 0}}, 1); },
         kNoConjugate},
        {"ZeroArraysMissing",
         [](LinearSystem& s) { return s.SetZerosPoles(nullptr, nullptr, nullptr, nullptr, 2, 1.0, 0, 0); },
         "Korvex Message: Incorrect zeros or poles"},
        {"StateSpaceArrayMissing",
         [](LinearSystem& s) {
             // Only the first array is missing; one null pointer is enough for a refusal.
             double b[] = {1}, c[] = {1}, d[] = {0};
             return s.SetABCD(nullptr, b, c, d, 1, 1, 1, 0);
         },
         "Korvex Message: No matrices available"},
        {"StateSpaceOrderAboveLimit",
         [](LinearSystem& s) { return s.SetABCD(nullptr, nullptr, nullptr, nullptr, 100000, 1, 1, 0); },
         kOrderTooHigh},
        {"TransferOrderAboveLimit",
         [](LinearSystem& s) { return s.SetTransferPolynoms(nullptr, nullptr, 100000, 0); }, kOrderTooHigh},
        {"ParallelFilterArraysMissing", [](LinearSystem& s) { return s.ApplyFilterParallel(nullptr, nullptr, 2); },
         "Korvex Message: No transfer function available"},
        {"StateSpaceIntoMissingArrays",
         [](LinearSystem& s) { return s.GetABCD(nullptr, nullptr, nullptr, nullptr); },
         "Korvex Message: Missing array for the results"},
        {"TransferFunctionIntoMissingArrays", [](LinearSystem& s) { return s.GetTransferPolynoms(nullptr, nullptr); },
         "Korvex Message: Missing array for the results"},
        {"FrequencyDataIntoMissingArrays",
         [](LinearSystem& s) {
             // The range and the number of points are valid and w is supplied, which leaves the
             // two missing result arrays as the only ground for refusal.
             Vec w(4);
             return s.GetAmplPhaseData(w.data(), nullptr, nullptr, -1, 1, 4, 1, 1, 1);
         },
         "Korvex Message: Missing array for the results"},
        {"SampleTimeNegative", [](LinearSystem& s) { return s.SetSampleTime(-0.5, c2dBilinear); }, kBadSampleTime},
        {"LowPassZeroCutOff", [](LinearSystem& s) { return s.LowPass2LowPass(0.0); }, kBadFilterFrequency},
        {"HighPassNegativeCutOff", [](LinearSystem& s) { return s.LowPass2HighPass(-10.0); }, kBadFilterFrequency},
        {"BandPassEdgeAtZero", [](LinearSystem& s) { return s.LowPass2BandPass(0.0, 10.0); }, kBadFilterFrequency},
        {"BandFilterEdgeAtZero", [](LinearSystem& s) { return s.ButterworthFilter(3, 0.0, 3, 10.0); },
         kBadFilterFrequency},
        // Negative orders used to clear the system or make it a pure gain.
        {"StateSpaceOrderMinusOne",
         [](LinearSystem& s) {
             // The pointers are valid, so only the order is wrong. The element count of A would
             // not reveal it, since -1 times -1 is 1; the sign of the order itself has to be
             // tested.
             double v[] = {1, 1, 1, 1};
             return s.SetABCD(v, v, v, v, -1, 1, 1, 0);
         },
         kNegativeOrder},
        {"StateSpaceOrderMinusSeven",
         [](LinearSystem& s) {
             // Here the product is 49, again positive and far more than the four values v holds.
             double v[] = {1, 1, 1, 1};
             return s.SetABCD(v, v, v, v, -7, 1, 1, 0);
         },
         kNegativeOrder},
        {"StateSpaceNegativeInputs",
         [](LinearSystem& s) {
             // The order is valid and the number of inputs is negative; the same message covers
             // both.
             double v[] = {1, 1, 1, 1};
             return s.SetABCD(v, v, v, v, 1, -1, 1, 0);
         },
         kNegativeOrder},
        {"TransferOrderMinusThree",
         [](LinearSystem& s) {
             // Read as order 0, these arrays would be a valid gain of 5.
             double num[] = {5}, den[] = {1};
             return s.SetTransferPolynoms(num, den, -3, 0);
         },
         kNegativeOrder},
        {"TransferOrderMinusOne", [](LinearSystem& s) { return s.SetTransferPolynoms(nullptr, nullptr, -1, 0); },
         kNegativeOrder},
        {"TransferZeroDenominator",
         [](LinearSystem& s) {
             // All values are finite, so the finiteness check passes and the refusal must come
             // from the denominator having no nonzero coefficient.
             double num[] = {1, 2}, den[] = {0, 0};
             return s.SetTransferPolynoms(num, den, 1, 0);
         },
         kIncorrectTransferFunction},
        {"ZerosPolesNegativeCount",
         [](LinearSystem& s) {
             double v[] = {-1, -2};
             return s.SetZerosPoles(v, v, v, v, -2, 1.0, 0, 0);
         },
         kNegativeOrder},
        {"SerialFilterOrderMinusOne",
         [](LinearSystem& s) {
             double num[] = {1}, den[] = {1};
             return s.ApplyFilterSerial(num, den, -1);
         },
         kNegativeOrder},
        {"ParallelFilterOrderMinusTwo",
         [](LinearSystem& s) {
             double num[] = {1}, den[] = {1};
             return s.ApplyFilterParallel(num, den, -2);
         },
         kNegativeOrder},
        {"SerialFilterZeroDenominator",
         [](LinearSystem& s) {
             double num[] = {0, 1}, den[] = {0, 0};
             return s.ApplyFilterSerial(num, den, 1);
         },
         kIncorrectTransferFunction},
        {"ButterworthNegativeOrder", [](LinearSystem& s) { return s.ButterworthFilter(-2, 10.0, 1, 0.0); },
         kNegativeOrder},
        {"BesselNegativeOrder", [](LinearSystem& s) { return s.BesselFilter(-1, 10.0, 2, 0.0); }, kNegativeOrder},
        // Refusals that used to say nothing.
        {"BandPassWithoutBandwidth", [](LinearSystem& s) { return s.ButterworthFilter(3, 1.0, 3, 0.0); },
         kBadFilterFrequency},
        {"BandStopNegativeBandwidth", [](LinearSystem& s) { return s.BesselFilter(2, 100.0, 4, -1.0); },
         kBadFilterFrequency},
        {"BandPassTransformationWithoutBandwidth", [](LinearSystem& s) { return s.LowPass2BandPass(100.0, 0.0); },
         kBadFilterFrequency},
        {"ChebyshevRippleZero", [](LinearSystem& s) { return s.Chebychev1Filter(3, 10.0, 1, 0.0, 0.0); }, kBadRipple},
        {"ChebyshevRippleNegative", [](LinearSystem& s) { return s.Chebychev1Filter(3, 10.0, 1, 0.0, -1.0); },
         kBadRipple},
        {"ChebyshevRippleNaN", [](LinearSystem& s) { return s.Chebychev1Norm(3, kNaN); }, kBadRipple},
        {"ChebyshevRippleBeyondTheDoubles", [](LinearSystem& s) { return s.Chebychev1Norm(3, 4000.0); }, kBadRipple},
        {"ChebyshevAttenuationZero", [](LinearSystem& s) { return s.Chebychev2Filter(3, 10.0, 2, 0.0, 0.0); },
         kBadAttenuation},
        {"ChebyshevAttenuationNegative", [](LinearSystem& s) { return s.Chebychev2Norm(3, -1.0); }, kBadAttenuation},
        {"ChebyshevAttenuationNaN", [](LinearSystem& s) { return s.Chebychev2Filter(3, 10.0, 1, 0.0, kNaN); },
         kBadAttenuation},
        {"BesselOrder26", [](LinearSystem& s) { return s.BesselFilter(26, 10.0, 1, 0.0); },
         "Korvex Message: Bessel filters are provided up to order 25"},
        {"BesselOrder40", [](LinearSystem& s) { return s.BesselNorm(40); },
         "Korvex Message: Bessel filters are provided up to order 25"},
        // An empty range is the automatic one only where it is finite.
        {"AmplitudeRangeBothInfinite",
         [](LinearSystem& s) {
             // Infinity equals itself, so a test for lo == hi alone would take this for the empty
             // range that asks for automatic limits.
             Vec w(4), a(4), p(4);
             return s.GetAmplPhaseData(w.data(), a.data(), p.data(), kInf, kInf, 4, 1, 1, 1);
         },
         "Korvex Message: Invalid frequency range"},
        {"AmplitudeRangeBothMinusInfinite",
         [](LinearSystem& s) {
             Vec w(4), a(4), p(4);
             return s.GetAmplPhaseData(w.data(), a.data(), p.data(), -kInf, -kInf, 4, 1, 0, 0);
         },
         "Korvex Message: Invalid frequency range"},
        // A sample time far beyond the system's time scales puts its poles
        // on z = -1 in doubles; 2/h is inside the routines' range.
        {"SampleTimeFarBeyondTheSystem", [](LinearSystem& s) { return s.SetSampleTime(1e20, c2dBilinear); },
         kSampleTimeUnsuited},
        {"SampleTimeFarBeyondTheSystemForward",
         [](LinearSystem& s) { return s.SetSampleTime(1e200, c2dForwardDifference); }, kNotFinite},
        {"SampleTimeZeroOrderHold", [](LinearSystem& s) { return s.SetSampleTime(0.1, c2dZeroOrderHold); },
         "Korvex Message: The zero-order hold is not provided: choose the forward or backward difference or the "
         "bilinear transformation"},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInput. Without it a failure would print the bytes of the object instead of the case's name.
void PrintTo(const BadInput& input, std::ostream* os) { *os << input.name; }

class RefusedInput : public ::testing::TestWithParam<BadInput> {};

// One body serves both tables: set up a known system, make the refused call, then check in turn
// its return, its result, its message and that the system is unchanged.
TEST_P(RefusedInput, ReturnsAtOnceWithItsMessageAndChangesNothing)
{
    platform::RecordingMessageHost host;
    // Held by the call's thread too, should that thread never return.
    auto s = std::make_shared<LinearSystem>();
    // 2/((s + 1)(s + 2)), which the sample-time cases depend on. With h = 1e20 the bilinear pole
    // for s = -1 is (1 - 5e19)/(1 + 5e19), which rounds to -1. With h = 1e200 the forward
    // difference needs h^2 = 1e400, which overflows to infinity, so that case expects the message
    // about non-finite values.
    double num[] = {0, 0, 2}, den[] = {1, 3, 2};
    ASSERT_EQ(s->SetTransferPolynoms(num, den, 2, 0), 1);
    // Drops anything recorded during the set-up, so that the comparison below sees the refused
    // call's messages alone.
    host.Clear();

    const BadInput& input = GetParam();
    auto call = input.call;
    const int result = Bounded([s, call] { return call(*s); });
    // This must be an ASSERT: after a timeout the thread may still be working on the system, and
    // the checks below would read it at the same time.
    ASSERT_NE(result, -1) << "the call did not return";
    EXPECT_EQ(result, 0);
    std::vector<std::string> texts;
    for (const auto& m : host.Messages()) texts.push_back(m.caption + ": " + m.text);
    // Comparing the whole list demands exactly one message. SetSampleTime keeps to this by
    // counting the messages shown and adding its general one only when the conversion has shown
    // none.
    EXPECT_EQ(texts, std::vector<std::string>{input.message});

    Vec n, d;
    TransferFunction(*s, n, d);
    // Exact equality, without a tolerance, and with the leading zeros kept. The bilinear case with
    // h = 1e20 has already replaced the forms when it is refused, so it passes only because
    // SetSampleTime puts the held ones back.
    EXPECT_EQ(n, (Vec{0, 0, 2}));
    EXPECT_EQ(d, (Vec{1, 3, 2}));
    EXPECT_EQ(s->GetOrder(0), 2);
    // Zero is continuous time. DiscretizeBilinear stores the new h before the way back is checked,
    // so this too relies on the value being restored.
    EXPECT_EQ(s->GetSampleTime(), 0.0);
    EXPECT_EQ(RealIm(*s, -1, 1), 1);
}

std::string CaseName(const ::testing::TestParamInfo<BadInput>& info) { return info.param.name; }

// ValuesIn copies the entries, so the temporary vector may go. Names need to be unique only within
// each of the two instantiations.
INSTANTIATE_TEST_SUITE_P(NonFinite, RefusedInput, ::testing::ValuesIn(NonFiniteInputs()), CaseName);
INSTANTIATE_TEST_SUITE_P(Meaningless, RefusedInput, ::testing::ValuesIn(MeaninglessInputs()), CaseName);

// A tolerance that decides no rank is kept as given but leaves the
// routines their own.
TEST(ToleranceTest, MeaninglessToleranceIsNotHandedOn)
{
    platform::RecordingMessageHost host;
    // The last two values are finite, so a test for finiteness alone would let them through.
    for (double tol : {kNaN, kInf, 1e300, 1.0}) {
        SCOPED_TRACE(tol);
        LinearSystem s;
        // Set before the transfer function, so that the conversion runs with this tolerance in
        // force.
        s.SetTolerance(tol);
        // (s + 3)/((s + 1)(s + 2)) has no common factor, so both states are needed; an order below
        // 2 would show that a tolerance had reached a rank decision.
        double num[] = {0, 1, 3}, den[] = {1, 3, 2};
        ASSERT_EQ(Bounded([&] { return s.SetTransferPolynoms(num, den, 2, 1); }), 1);
        EXPECT_EQ(s.GetOrder(0), 2);
        EXPECT_TRUE(SameRoots(RootsOf(s.GetZeros()), {-3.0}, 1e-12));
        EXPECT_TRUE(SameRoots(RootsOf(s.GetPoles()), {-1.0, -2.0}, 1e-12));
        // NaN is unequal to itself, so that case needs isnan in place of the comparison.
        EXPECT_TRUE(std::isnan(tol) ? std::isnan(s.GetTolerance()) : s.GetTolerance() == tol);
    }
    EXPECT_TRUE(host.Messages().empty());
}

// A transfer function that has no realisation leaves no frequency data:
// neither placeholder values nor those of the improper polynomial.
TEST(FailedConversionTest, LeavesNoFrequencyData)
{
    platform::RecordingMessageHost host;
    // The two ways to have no realisation: (s + 2)/0, with no denominator at all, and (s + 1)/1,
    // whose numerator has the higher degree.
    for (Vec num : {Vec{1, 2}, Vec{1, 1}}) {
        Vec den = num == Vec{1, 2} ? Vec{0, 0} : Vec{0, 1};
        SCOPED_TRACE(num[1]);
        LinearSystem s;
        EXPECT_EQ(s.SetTransferPolynoms(num.data(), den.data(), 1, 0), 0);
        // The 7.0 is a marker: any value written into a or p by a refused call shows up in the
        // comparisons below.
        Vec w(4, 7.0), a(4, 7.0), p(4, 7.0);
        EXPECT_EQ(s.GetRealImData(w.data(), a.data(), p.data(), -1, 1, 4, 1, 0.0), 0);
        EXPECT_EQ(s.GetAmplPhaseData(w.data(), a.data(), p.data(), -1, 1, 4, 1, 1, 1), 0);
        // Checked after both calls, which share a and p, so a write by either one is caught.
        EXPECT_EQ(a, Vec(4, 7.0));
        EXPECT_EQ(p, Vec(4, 7.0));
    }
}

}  // namespace
