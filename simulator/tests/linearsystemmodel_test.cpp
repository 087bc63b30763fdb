// Linear-system models: the creating exports, selection, the forwarders
// without a selected system, sample times, the loop functions of the
// controller-design model against hand algebra, the settings with
// their profile keys, and refused settings and getters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/testhosts.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/modelexports.h"
#include "simulatortest.h"

namespace {

// Checks linear-system models through the exported functions, which take a model index, and
// through the LinearSystemModel object behind that index. A test writes a system into the selected
// slot as polynomials, zeros and poles or state-space matrices, then reads it back, often in
// another form. The forwarders act on whatever slot is selected, so selection comes before reading
// or writing. In a controller-design model, slots 0 to 3 are the inputs, and the loop functions in
// slots 4 to 7 are read back from them. A derived fixture starts from one known second-order
// system and a recording message host, to show that a refused call reports itself and changes
// nothing.
class LinearSystemModelTest : public simtest::TablesTest {
protected:
    void TearDown() override
    {
        for (int m : models) ClearModel(m);
        simtest::TablesTest::TearDown();
    }
    int Single() { return Keep(CreateLinearSystemModel()); }
    int Loop() { return Keep(CreateControllerDesignModel()); }
    // Returns a value, so it can only use EXPECT: the ASSERT macros need a void function. A
    // negative index is therefore reported, but still stored and returned.
    int Keep(int model)
    {
        EXPECT_GE(model, 0);
        models.push_back(model);
        return model;
    }
    std::vector<int> models;
};

// The transfer function of the selected slot, scaled to a leading
// denominator coefficient of 1.
std::pair<std::vector<double>, std::vector<double>> Transfer(int model, int slot)
{
    // The slot stays selected after the return, so later calls by model index act on it.
    SetSelectedLinearSubSystem(model, slot);
    const int order = GetLinearSystemModelOrder(model, 1);
    EXPECT_GE(order, 0);
    // A system of order n has n + 1 coefficients, highest power first, and both arrays have that
    // length. For order 1, {0, 3} over {1, 2} is 3/(s + 2).
    std::vector<double> num(order + 1), den(order + 1);
    EXPECT_EQ(GetLinearSystemModelTransferPolynoms(model, num.data(), den.data()), 1);
    // Copied before the loops, because the second one overwrites den[0] with 1. With den = {2, 4}
    // the result is {1, 2}; dividing by den[0] itself would leave the 4 as it was.
    const double lead = den[0];
    for (double& v : num) v /= lead;
    for (double& v : den) v /= lead;
    return {num, den};
}

// Only the length of den sets the order, so num must be padded with leading zeros to the same
// length: the plant 1/s is {0, 1} over {1, 0}. A failed ASSERT leaves this helper only, and the
// calling test goes on.
void SetSlot(int model, int slot, std::vector<double> num, std::vector<double> den)
{
    SetSelectedLinearSubSystem(model, slot);
    ASSERT_EQ(SetLinearSystemModelTransferPolynoms(model, num.data(), den.data(), static_cast<int>(den.size()) - 1),
              1);
}

TEST_F(LinearSystemModelTest, SingleSystemModel)
{
    const int model = Single();
    // Slot 2 is selected from the start, so the exports can be used without a selecting call. It
    // is the same slot that holds the plant in a controller-design model.
    EXPECT_EQ(GetSelectedLinearSubSystem(model), 2);
    LinearSystemModel* m = LinearSystemModelFromIndex(model);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetSubSystem(2)->GetName(), "Linear System");
    EXPECT_EQ(m->GetSubSystem(0), nullptr);
    // There is no loop to compute from a single system, and the result 0 says so.
    EXPECT_EQ(m->CalculateLoopFunctions(), 0);
    double num[] = {0, 3}, den[] = {1, 2};
    EXPECT_EQ(SetLinearSystemModelTransferPolynoms(model, num, den, 1), 1);
    m->Recalculate(1);  // the empty slots are skipped
    double width = 0;
    std::string report;
    EXPECT_EQ(m->CalculateMinimumBSplineWidth(&width, report), 0);  // no slot 6
    // A slot number out of range does not keep the former selection; it clears it, and the getter
    // then gives -1.
    SetSelectedLinearSubSystem(model, 12);
    EXPECT_EQ(GetSelectedLinearSubSystem(model), -1);
    // Another kind of model is refused.
    const int plain = Keep(CreateModel("plain"));
    EXPECT_EQ(GetSelectedLinearSubSystem(plain), -1);
    EXPECT_EQ(LinearSystemButterworthFilter(plain, 2, 1, 0, 0), 0);
    EXPECT_EQ(GetLinearSystemModelCalculateRootLocus(plain), 0);
    EXPECT_EQ(GetLinearSystemModelCalculateMinimumBSplineWidth(plain), 0);
    EXPECT_EQ(GetSelectedLinearSubSystem(-1), -1);
}

// An empty slot (0 of a single-system model) and no selection (8): every
// forwarder gives its value without selection and changes nothing.
TEST_F(LinearSystemModelTest, ForwardersWithoutSelection)
{
    const int model = Single();
    LinearSystemModel& m = *LinearSystemModelFromIndex(model);
    double num[] = {0, 3}, den[] = {1, 2};
    // Fills slot 2 while it is still selected, so that the end of the test has a known system to
    // compare with.
    ASSERT_EQ(m.SetTransferPolynoms(num, den, 1, 0), 1);
    for (int slot : {0, 8}) {
        m.SetSelectedLinearSubSystem(slot);
        // The gain starts at 7, a value no getter would give here, so finding 7 afterwards shows
        // that nothing was written to it.
        double a[4] = {}, zeros[4] = {}, gain = 7;
        EXPECT_EQ(m.GetSelectedLinearSystem(), nullptr);
        EXPECT_EQ(m.SetTransferPolynoms(num, den, 1, 0), 0);
        EXPECT_EQ(m.GetTransferPolynoms(num, den), 0);
        EXPECT_EQ(m.SetABCD(a, a, a, a, 1), 0);
        EXPECT_EQ(m.GetABCD(a, a, a, a), 0);
        // The order without a system is -1, because 0 is a valid order: that of a plain gain.
        EXPECT_EQ(m.GetOrder(1), -1);
        EXPECT_EQ(m.GetNrZeros(), 0);
        EXPECT_EQ(m.GetNrPoles(), 0);
        EXPECT_EQ(m.GetZerosPoles(zeros, zeros, &gain, &gain), 0);
        EXPECT_EQ(gain, 7);
        EXPECT_EQ(m.SetZerosPoles(a, a, a, a, 1, 1, 1), 0);
        EXPECT_EQ(m.GetSystemGain(), 0.0);
        EXPECT_EQ(m.GetRootLocusGain(), 0.0);
        EXPECT_EQ(m.BalanceABCD(), 0);
        EXPECT_EQ(m.IsDiscrete(), 0);
        EXPECT_EQ(m.GetSampleTime(), 0.0);
        // The one getter here whose value without selection is neither 0 nor -1.
        EXPECT_EQ(m.GetTransformMethod(), 2);
        EXPECT_EQ(m.GetTolerance(), 0.0);
        EXPECT_EQ(LinearSystemModelGetTolerance(model), 0.0);
        EXPECT_EQ(m.SetSampleTime(0.1), 0);
        EXPECT_EQ(LinearSystemButterworthFilter(model, 2, 1, 0, 0), 0);
        EXPECT_EQ(m.LoadFreqGainPhase("/nonexistent"), 0);
    }
    // Selecting slot 2 again reaches the system set before the loop. Order 1 shows that the
    // refused setters did not fall through to it.
    m.SetSelectedLinearSubSystem(2);
    EXPECT_EQ(m.GetOrder(1), 1);  // still 3/(s+2)
}

TEST_F(LinearSystemModelTest, ZerosPolesAndTheirResult)
{
    const int model = Single();
    LinearSystemModel& m = *LinearSystemModelFromIndex(model);
    // (s + 2) / (s^2 + 2 s + 5): zero -2, poles -1 +- 2j.
    double num[] = {0, 1, 2}, den[] = {1, 2, 5};
    ASSERT_EQ(m.SetTransferPolynoms(num, den, 2, 0), 1);
    ASSERT_EQ(GetLinearSystemModelNrPoles(model), 2);
    // Zeros and poles are written as pairs of real and imaginary part, so one zero needs two
    // doubles and two poles need four.
    double zeros[2], poles[4], systemGain = 0, rootLocusGain = 0;
    ASSERT_EQ(GetLinearSystemModelZerosPoles(model, zeros, poles, &systemGain, &rootLocusGain), 1);
    EXPECT_NEAR(zeros[0], -2, 1e-9);
    EXPECT_NEAR(poles[0], -1, 1e-9);
    // Either pole of the conjugate pair may come first, so the sign of the imaginary part is left
    // open.
    EXPECT_NEAR(std::fabs(poles[1]), 2, 1e-9);
    // The system gain is the value at s = 0, here 2/5. The root locus gain is the ratio of the
    // leading coefficients, here 1/1.
    EXPECT_NEAR(systemGain, 2.0 / 5.0, 1e-9);
    EXPECT_NEAR(rootLocusGain, 1, 1e-9);
    // A refused system is reported as such, not as success.
    double re[] = {NAN}, im[] = {0};
    // The NaN real part makes the system unusable, and the setter has to pass that on as 0.
    EXPECT_EQ(m.SetZerosPoles(re, im, re, im, 1, 1, 1), 0);
}

TEST_F(LinearSystemModelTest, LoopFunctionsAgainstHandAlgebra)
{
    const int model = Loop();
    LinearSystemModel* m = LinearSystemModelFromIndex(model);
    EXPECT_EQ(m->GetSubSystem(6)->GetName(), "Compl. Sensitivity Function");
    EXPECT_EQ(m->GetSubSystem(5)->RootLocusAllowed(), 0);
    EXPECT_EQ(m->GetSubSystem(7)->RootLocusAllowed(), 1);
    ASSERT_EQ(m->CalculateLoopFunctions(), 1);
    // F = C = P = H = 1: L = 1, S = T = R = 1/2.
    const double unitGains[] = {1.0, 0.5, 0.5, 0.5};
    // The last coefficients are the constant terms, so their ratio is the value at s = 0. This
    // holds whatever order the result has: L = 1 gives S = 1/(1 + 1) = 0.5.
    for (int slot = 4; slot < 8; ++slot) {
        const auto [n, d] = Transfer(model, slot);
        EXPECT_NEAR(n.back() / d.back(), unitGains[slot - 4], 1e-12) << slot;
    }
    const struct {
        const char* name;
        std::vector<double> fNum, fDen, cNum, cDen, hNum, hDen;
        // L, S, T, R as numerator/denominator pairs, monic denominators.
        std::vector<std::vector<double>> want;
    } cases[] = {
        // P = 1/s, C = K = 2: L = 2/s, S = s/(s+2), T = R = 2/(s+2).
        {"integrator loop", {1}, {1}, {2}, {1}, {1}, {1}, {{0, 2}, {1, 0}, {1, 0}, {1, 2}, {0, 2}, {1, 2}, {0, 2}, {1, 2}}},
        // P = 1/s, C = 4, F = 1/(s+1), H = 1/(s+3): L = 4/(s(s+3)),
        // S = s(s+3)/(s^2+3s+4), T = 4/(s^2+3s+4),
        // R = 4(s+3)/((s+1)(s^2+3s+4)).
        {"filter and sensor",
         {0, 1},
         {1, 1},
         {4},
         {1},
         {0, 1},
         {1, 3},
         {{0, 0, 4}, {1, 3, 0}, {1, 3, 0}, {1, 3, 4}, {0, 0, 4}, {1, 3, 4}, {0, 0, 4, 12}, {1, 4, 7, 4}}},
    };
    // The four inputs are written anew for each case, so nothing of the previous case remains. No
    // recalculation is asked for between setting them and reading slots 4 to 7: the loop functions
    // must follow their inputs by themselves.
    for (const auto& c : cases) {
        SetSlot(model, 2, {0, 1}, {1, 0});
        SetSlot(model, 0, c.fNum, c.fDen);
        SetSlot(model, 1, c.cNum, c.cDen);
        SetSlot(model, 3, c.hNum, c.hDen);
        for (int slot = 4; slot < 8; ++slot) {
            const auto [n, d] = Transfer(model, slot);
            // The wanted polynomials lie in pairs by slot: slot 4 takes entries 0 and 1, slot 5
            // takes 2 and 3, and slot 7 takes 6 and 7.
            const auto& wn = c.want[2 * (slot - 4)];
            const auto& wd = c.want[2 * (slot - 4) + 1];
            // The order must match exactly, so common factors have to be cancelled. In the second
            // case R has the denominator (s + 1)(s^2 + 3s + 4) = s^3 + 4s^2 + 7s + 4, which is
            // four coefficients; an s left in numerator and denominator would make it five. The
            // check also has to be fatal, because the loops below index the wanted arrays by the
            // size found.
            ASSERT_EQ(d.size(), wd.size()) << c.name << " slot " << slot;
            for (std::size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(d[i], wd[i], 1e-9) << c.name << " slot " << slot;
            for (std::size_t i = 0; i < n.size(); ++i) EXPECT_NEAR(n[i], wn[i], 1e-9) << c.name << " slot " << slot;
        }
    }
}

TEST_F(LinearSystemModelTest, SampleTimes)
{
    const int model = Loop();
    LinearSystemModel& m = *LinearSystemModelFromIndex(model);
    // This is the proposal before any sample time has been set.
    EXPECT_EQ(m.GetProposedSampleTime(), 0.1);
    EXPECT_EQ(m.IsPlantDiscrete(), 0);
    // Acts on the selected slot only. The plant turning discrete shows that it is the one selected
    // in a new controller-design model.
    ASSERT_EQ(m.SetSampleTime(0.25), 1);
    EXPECT_EQ(m.IsPlantDiscrete(), 1);
    EXPECT_EQ(m.GetProposedSampleTime(), 0.25);
    // Every sub-system, whatever is selected.
    m.SetSelectedLinearSubSystem(5);
    // Slot 5 is selected, yet slots 0 to 7 must all take 0.5, the plant among them.
    ASSERT_EQ(m.SetAllSampleTimes(0.5, 2), 1);
    for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(m.GetSubSystem(slot)->GetSampleTime(), 0.5) << slot;
    EXPECT_EQ(m.GetProposedSampleTime(), 0.5);
    ASSERT_EQ(LinearSystemDiscrete2Continuous(model), 1);
    for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(m.GetSubSystem(slot)->IsDiscrete(), 0) << slot;
    EXPECT_EQ(m.IsPlantDiscrete(), 0);
    EXPECT_EQ(m.GetProposedSampleTime(), 0.5);  // remembered
    // A single-system model has no slot 0: nothing to propose without slot 2.
    const int single = Single();
    // Empty slots do not count as failures: the result is 1 although slot 0 of this model holds
    // nothing.
    EXPECT_EQ(LinearSystemModelFromIndex(single)->SetAllSampleTimes(0.2, 2), 1);
}

TEST_F(LinearSystemModelTest, EditorApplyKeepsTheSystemOnABadSampleTime)
{
    const int model = Single();
    LinearSystemModel* m = LinearSystemModelFromIndex(model);
    double num[] = {0, 3}, den[] = {1, 2};
    ASSERT_EQ(m->SetTransferPolynoms(num, den, 1, 0), 1);
    int calls = 0;
    // Stands in for an editor handing over its contents. It would set 1/(s^2 + s + 1), so order 2
    // instead of 1 tells that the edit was taken, and the counter tells whether it was run at all.
    auto setForm = [&](LinearSystem& s) {
        ++calls;
        double n2[] = {0, 0, 1}, d2[] = {1, 1, 1};
        return s.SetTransferPolynoms(n2, d2, 2, 0);
    };
    for (double bad : {-5.0, std::nan(""), HUGE_VAL}) {
        EXPECT_EQ(m->ApplyEditedSystem(bad, setForm), 0) << bad;
        EXPECT_EQ(m->GetOrder(1), 1) << bad;  // still 3/(s+2)
    }
    // The sample time is judged before the callback runs, so a bad one cannot leave a half-applied
    // edit behind.
    EXPECT_EQ(calls, 0);
    // A sample time of 0 is valid and means a continuous system.
    ASSERT_EQ(m->ApplyEditedSystem(0, setForm), 1);
    EXPECT_EQ(m->GetOrder(1), 2);
    ASSERT_EQ(m->ApplyEditedSystem(0.1, setForm), 1);
    EXPECT_EQ(m->GetSelectedLinearSystem()->IsDiscrete(), 1);
    // Applying an edit also updates the sample time proposed next.
    EXPECT_EQ(m->GetProposedSampleTime(), 0.1);
}

// Five flags come from the profile; the three marker flags always start
// off, although their setters write them.
TEST_F(LinearSystemModelTest, FlagsAndProfile)
{
    // The keys are set to 1 and UseDegrees then to 0, so the checks see both values come through
    // and cannot pass on one fixed default.
    for (const char* key : {"CalculateRootLocus", "UseDecibels", "UseDegrees", "UseRadPerSec",
                            "CalculateStepResponseValues", "CalculatePhaseGainMargin"})
        platform::WriteProfileInt("LinearSystem", key, 1);
    platform::WriteProfileInt("LinearSystem", "UseDegrees", 0);
    // Created after the profile is written, because the flags are taken from it when a model is
    // made.
    const int first = Single();
    EXPECT_EQ(GetLinearSystemModelCalculateRootLocus(first), 1);
    EXPECT_EQ(GetLinearSystemModelCalculatePhaseGainMargin(first), 0);
    LinearSystemModel& m = *LinearSystemModelFromIndex(first);
    EXPECT_EQ(m.GetUseDegrees(), 0);
    LinearSystemModelSetCalculatePhaseGainMargin(first, 1);
    LinearSystemModelSetCalculateRootLocus(first, 0);
    // The default of -1 is a value no flag takes, so a key that was never written could not pass
    // for a stored one.
    EXPECT_EQ(platform::GetProfileInt("LinearSystem", "CalculatePhaseGainMargin", -1), 1);
    EXPECT_EQ(platform::GetProfileInt("LinearSystem", "CalculateRootLocus", -1), 0);
    // The second model shows what survives the first: root locus starts at the 0 just stored,
    // while the phase and gain margin starts at 0 although 1 was stored.
    const int second = Single();
    EXPECT_EQ(GetLinearSystemModelCalculatePhaseGainMargin(second), 0);
    EXPECT_EQ(GetLinearSystemModelCalculateRootLocus(second), 0);
    // An unchanged value writes nothing.
    platform::WriteProfileInt("LinearSystem", "UseDecibels", 5);
    m.SetUseDecibels(1);
    EXPECT_EQ(platform::GetProfileInt("LinearSystem", "UseDecibels", -1), 5);
    m.SetUseDecibels(0);
    EXPECT_EQ(platform::GetProfileInt("LinearSystem", "UseDecibels", -1), 0);
    EXPECT_EQ(m.GetUseDecibels(), 0);
}

TEST_F(LinearSystemModelTest, FrequencyRange)
{
    LinearSystemModel& m = *LinearSystemModelFromIndex(Single());
    // Written after the model exists, so the 9 does not reach its flag and only marks whether the
    // key is written later.
    platform::WriteProfileInt("LinearSystem", "UseRadPerSec", 9);
    // The last argument is the reverse of the rad/s switch: 1 gives GetUseRadPerSec() 0, and 0
    // gives 1.
    ASSERT_EQ(m.SetFrequencyRange(0, 1, 1000, 1), 1);
    EXPECT_EQ(m.GetUseRadPerSec(), 0);
    EXPECT_EQ(m.automaticRange, 0);
    // Not kept in the profile, unlike the unit switch.
    EXPECT_EQ(platform::GetProfileInt("LinearSystem", "UseRadPerSec", -1), 9);
    const struct {
        int automatic;
        double minimum, maximum;
    } refused[] = {{0, NAN, 10}, {0, 1, HUGE_VAL}, {1, -HUGE_VAL, 1}, {0, 100, 10}, {0, 5, 5}};
    // Infinite or NaN limits are refused, even with the automatic range on, and so is a maximum
    // that is not above the minimum. Each call passes 0 last, which would switch to rad/s if
    // taken, so the unit shows as well that a refusal changes nothing.
    for (const auto& r : refused) {
        EXPECT_EQ(m.SetFrequencyRange(r.automatic, r.minimum, r.maximum, 0), 0) << r.minimum << " " << r.maximum;
        EXPECT_EQ(m.minimumFrequency, 1);
        EXPECT_EQ(m.GetUseRadPerSec(), 0);
    }
    // A minimum of 0 leaves the range to the system.
    EXPECT_EQ(m.SetFrequencyRange(0, 0, 10, 0), 1);
    EXPECT_EQ(m.GetUseRadPerSec(), 1);
}

// 1/(s^2 + 3 s + 2) as a state space: every refused setting leaves it
// whole, and every getter refuses a null array it has values for.
class RefusedLinearSettings : public LinearSystemModelTest {
protected:
    void SetUp() override
    {
        LinearSystemModelTest::SetUp();
        model = Single();
        // The last row of a holds the negated denominator coefficients, -2 and -3, which gives s^2
        // + 3s + 2. With b = {0, 1} and c = {1, 0} the numerator is 1.
        double a[] = {0, 1, -2, -3}, b[] = {0, 1}, c[] = {1, 0}, d[] = {0};
        ASSERT_EQ(SetLinearSystemModelABCD(model, a, b, c, d, 2), 1);
        // Drops what creation and setup may have reported, so a test sees its own messages only.
        host.Clear();
    }
    // Reads the system back as polynomials, matrices, and zeros and poles, because a refusal that
    // had already changed one form would show only there.
    void ExpectTheSystemHeldBefore()
    {
        for (int form = 0; form < 3; ++form) EXPECT_EQ(GetLinearSystemModelOrder(model, form), 2) << form;
        double num[3] = {}, den[3] = {};
        ASSERT_EQ(GetLinearSystemModelTransferPolynoms(model, num, den), 1);
        const double wantNum[] = {0, 0, 1}, wantDen[] = {1, 3, 2};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(num[i] / den[0], wantNum[i], 1e-12) << i;
            EXPECT_NEAR(den[i] / den[0], wantDen[i], 1e-12) << i;
        }
        // d starts at 7, so the 0 found afterwards must have been written by the getter.
        double a[4] = {}, b[2] = {}, c[2] = {}, d = 7;
        EXPECT_EQ(GetLinearSystemModelABCD(model, a, b, c, &d), 1);
        EXPECT_EQ(d, 0.0);
        double zeros[2] = {}, poles[4] = {}, gain = 0, rootLocusGain = 0;
        ASSERT_EQ(GetLinearSystemModelZerosPoles(model, zeros, poles, &gain, &rootLocusGain), 1);
        // The real parts are at indices 0 and 2. The order of the poles is not fixed, so they are
        // sorted before comparing.
        const double re[] = {std::min(poles[0], poles[2]), std::max(poles[0], poles[2])};
        EXPECT_NEAR(re[0], -2, 1e-12);
        EXPECT_NEAR(re[1], -1, 1e-12);
        EXPECT_NEAR(gain, 0.5, 1e-12);  // 1/2 at s = 0
    }
    // Joins caption and text, so one comparison also tells a message from an error.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : host.Messages()) texts.push_back(m.caption + ": " + m.text);
        return texts;
    }
    // As a member it exists before SetUp creates the model and lasts until after TearDown.
    platform::RecordingMessageHost host;
    int model = -1;
};

TEST_F(RefusedLinearSettings, LeaveTheSystemHeldBefore)
{
    double five[] = {5}, one[] = {1}, v[] = {1, 1, 1, 1}, num[] = {1, 2}, zeros[] = {0, 0};
    // The calls are stored as functions, so each runs inside the loop, after the recorder has been
    // emptied.
    const struct {
        const char* name;
        std::function<int()> call;
        const char* message;
    } cases[] = {
        {"transfer function of order -3",
         [&] { return SetLinearSystemModelTransferPolynoms(model, five, one, -3); },
         "Korvex Message: The order of the system cannot be negative"},
        {"transfer function of order -1",
         [&] { return SetLinearSystemModelTransferPolynoms(model, nullptr, nullptr, -1); },
         "Korvex Message: The order of the system cannot be negative"},
        {"denominator of zeros", [&] { return SetLinearSystemModelTransferPolynoms(model, num, zeros, 1); },
         "Korvex Message: Incorrect transfer function"},
        {"state space of order -1", [&] { return SetLinearSystemModelABCD(model, v, v, v, v, -1); },
         "Korvex Message: The order of the system cannot be negative"},
        {"state space of order -7", [&] { return SetLinearSystemModelABCD(model, v, v, v, v, -7); },
         "Korvex Message: The order of the system cannot be negative"},
        {"serial filter of order -1", [&] { return LinearSystemApplyFilterSerial(model, one, one, -1); },
         "Korvex Message: The order of the system cannot be negative"},
        {"parallel filter of order -1", [&] { return LinearSystemApplyFilterParallel(model, one, one, -1); },
         "Korvex Message: The order of the system cannot be negative"},
        {"Butterworth filter of order -2", [&] { return LinearSystemButterworthFilter(model, -2, 10, 1, 0); },
         "Korvex Message: The order of the system cannot be negative"},
        {"band-pass filter without bandwidth", [&] { return LinearSystemButterworthFilter(model, 3, 10, 3, 0); },
         "Korvex Message: The frequencies of a filter must be finite and above 0"},
        {"Chebyshev filter without ripple", [&] { return LinearSystemChebychev1Filter(model, 3, 10, 1, 0, 0); },
         "Korvex Message: The ripple of a Chebyshev filter must be a finite number of decibels above 0"},
        {"Bessel filter of order 26", [&] { return LinearSystemBesselFilter(model, 26, 10, 1, 0); },
         "Korvex Message: Bessel filters are provided up to order 25"},
        // 2/h is within the routines' range, but the poles land on z = -1.
        {"sample time far beyond the system", [&] { return LinearSystemSetSampleTime(model, 1e20); },
         "Korvex Error: The sample time does not suit the system: its discrete form would not give the system's "
         "response"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        host.Clear();
        EXPECT_EQ(t.call(), 0);
        // Comparing the whole list demands exactly one message: neither a silent refusal nor a
        // second report passes.
        EXPECT_EQ(Texts(), std::vector<std::string>{t.message});
        ExpectTheSystemHeldBefore();
        // This matters most for the last case. With h = 1e20, 2/h is 2e-20, and the pole at -1
        // would go to (2e-20 - 1)/(2e-20 + 1), which rounds to -1. The system must stay
        // continuous, with sample time 0.
        EXPECT_EQ(LinearSystemIsDiscrete(model), 0);
        EXPECT_EQ(LinearSystemGetSampleTime(model), 0.0);
    }
    // Still continuous, and a sample time that suits it is taken and given back.
    host.Clear();
    // Asking for continuous when the system already is continuous succeeds and reports nothing.
    EXPECT_EQ(LinearSystemSetSampleTime(model, 0.0), 1);
    EXPECT_EQ(LinearSystemSetSampleTime(model, 0.1), 1);
    EXPECT_EQ(LinearSystemIsDiscrete(model), 1);
    EXPECT_EQ(LinearSystemSetSampleTime(model, 0.0), 1);
    // Going to 0.1 and back to 0 must return the same coefficients, poles and gain, within 1e-12.
    ExpectTheSystemHeldBefore();
    EXPECT_TRUE(Texts().empty());
}

TEST_F(RefusedLinearSettings, GettersRefuseNullArraysTheyHaveValuesFor)
{
    double a[4], b[2], c[2], d, num[3], den[3], poles[4], gain, rootLocusGain;
    // The result column serves twice: it is the expected return value, and 0 also means that one
    // message is expected, 1 that there is none.
    const struct {
        const char* name;
        std::function<int()> call;
        int result;
    } cases[] = {
        {"zeros and poles, all null",
         [&] { return GetLinearSystemModelZerosPoles(model, nullptr, nullptr, nullptr, nullptr); }, 0},
        {"poles null", [&] { return GetLinearSystemModelZerosPoles(model, nullptr, nullptr, &gain, &rootLocusGain); },
         0},
        {"gain null", [&] { return GetLinearSystemModelZerosPoles(model, nullptr, poles, nullptr, &rootLocusGain); },
         0},
        {"transfer function null", [&] { return GetLinearSystemModelTransferPolynoms(model, nullptr, den); }, 0},
        {"state space null", [&] { return GetLinearSystemModelABCD(model, a, nullptr, c, &d); }, 0},
        // There are no zeros to write: their array may be null.
        {"zeros null, none to write",
         [&] { return GetLinearSystemModelZerosPoles(model, nullptr, poles, &gain, &rootLocusGain); }, 1},
        {"all given", [&] { return GetLinearSystemModelABCD(model, a, b, c, &d); }, 1},
        {"all given", [&] { return GetLinearSystemModelTransferPolynoms(model, num, den); }, 1},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        host.Clear();
        EXPECT_EQ(t.call(), t.result);
        EXPECT_EQ(Texts(), t.result ? std::vector<std::string>{}
                                    : std::vector<std::string>{"Korvex Message: Missing array for the results"});
    }
    // Neither the refused nor the successful reads may alter the system.
    ExpectTheSystemHeldBefore();
}

}  // namespace
