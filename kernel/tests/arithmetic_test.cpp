// Copies, arithmetic, rounding, logic, tests, branches and indexed access.
// Reference values: IEEE-754 / C99 results and closed forms.

#include <limits>

#include "kernel/instructiontable.h"
#include "kerneltest.h"

namespace {

using kerneltest::Bits;
using kerneltest::EngineTest;

// A NaN compares unequal to everything, itself included, so a result expected to be this value has
// to be checked with std::isnan or by its bits, not with EXPECT_EQ.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// One instruction run with operands q and r. Rows for instructions with a single operand put 0 in
// r as a filler.
struct ValueCase {
    const char* mnemonic;
    double q;
    double r;
    double expected;  // NaN: a NaN result is expected
};

class Arithmetic : public EngineTest {};

TEST_F(Arithmetic, ResultsMatchIEEEArithmeticAndTheClosedForms)
{
    // The rows sit where nearby rules differ. For idv, -7 / 2 = -3.5 is cut toward zero to -3, not
    // floored to -4. For ipw the exponent is cut the same way, so 2 to the -3.7 gives 2^-3 =
    // 0.125. Halves round away from zero (-2.5 to -3), and 0.49999999999999994, the last double
    // below 0.5, must give 0, where adding 0.5 and flooring would give 1. Values of 3.0e9 and more
    // lie beyond the signed 32-bit range and show a detour through int.
    const ValueCase cases[] = {
        {"mov", 2.5, 0, 2.5},
        {"inv", 3.0, 0, -3.0},
        {"add", 1.5, 2.25, 3.75},
        {"add", inf, -inf, nan},
        {"sub", 1.0, 3.0, -2.0},
        {"mul", 2.5, -4.0, -10.0},
        {"div", 7.0, 2.0, 3.5},
        {"div", -1.0, 4.0, -0.25},
        {"div", nan, 4.0, nan},
        {"idv", 7.0, 2.0, 3.0},
        {"idv", -7.0, 2.0, -3.0},
        {"idv", 7.9, -1.0, -7.0},
        {"idv", 1.0e10, 1.0, 1.0e10},  // no wrap at 32 bits
        {"mod", 7.5, 2.0, 1.5},
        {"mod", -7.5, 2.0, -1.5},  // sign of q
        {"mod", 5.3, 2.0, 1.2999999999999998},
        {"mod", nan, 2.0, nan},
        {"abs", -3.0, 0, 3.0},
        {"pw2", -3.0, 0, 9.0},
        {"pow", 2.0, 0.5, 1.4142135623730951},
        {"pow", 1.5, 2.5, 2.7556759606310752},
        {"pow", -2.0, 3.0, -8.0},
        {"pow", 2.0, -3.0, 0.125},
        {"pow", nan, 2.0, nan},
        {"ipw", -2.0, 3.9, -8.0},
        {"ipw", 2.0, -3.7, 0.125},
        {"ipw", 0.5, 3.0e9, 0.0},  // the exponent does not wrap to a negative one
        {"sgn", -2.0, 0, -1.0},
        {"sgn", 0.0, 0, 0.0},
        {"sgn", -0.0, 0, 0.0},
        {"sgn", 5.0, 0, 1.0},
        {"sgn", nan, 0, -1.0},
        {"trunc", 2.7, 0, 2.0},
        {"trunc", -2.7, 0, -2.0},
        {"trunc", 3.0e9, 0, 3.0e9},
        {"trunc", -1.0e300, 0, -1.0e300},
        {"trunc", nan, 0, nan},
        {"floor", -2.5, 0, -3.0},
        {"floor", 2.5, 0, 2.0},
        {"ceil", -2.5, 0, -2.0},
        {"ceil", 2.1, 0, 3.0},
        {"round", 2.5, 0, 3.0},
        {"round", -2.5, 0, -3.0},
        {"round", 2.49, 0, 2.0},
        {"round", -0.5, 0, -1.0},
        {"round", 0.49999999999999994, 0, 0.0},
        {"round", 3.0e9 + 0.25, 0, 3.0e9},
        {"round", 3.0e9 + 0.5, 0, 3.0e9 + 1.0},
        {"round", nan, 0, nan},
    };
    for (const ValueCase& c : cases) {
        double result = Run(c.mnemonic, c.q, c.r);
        // The NaN rows need their own branch. EXPECT_EQ in the other one also takes -0.0 and 0.0
        // as equal, so this table says nothing about the sign of a zero.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(result)) << c.mnemonic << "(" << c.q << ", " << c.r << ") = " << result;
        else
            EXPECT_EQ(result, c.expected) << c.mnemonic << "(" << c.q << ", " << c.r << ")";
    }
}

TEST_F(Arithmetic, WholeNumbersBetweenMinusOneAndZeroArePositiveZero)
{
    // The sign bit is read directly because -0.0 == 0.0 would hide the difference. The C library's
    // trunc and round both turn -0.4 into -0.0, while these instructions must give +0.0.
    for (const char* mnemonic : {"trunc", "round"}) EXPECT_FALSE(std::signbit(Run(mnemonic, -0.4))) << mnemonic;
    // The quotient is about -0.33, so the cut to a whole number meets the same negative zero.
    EXPECT_FALSE(std::signbit(Run("idv", -1.0, 3.0)));
    EXPECT_TRUE(std::signbit(Run("ceil", -0.4)));  // as the library's ceil
}

TEST_F(Arithmetic, MovCopiesTheBitsOfASignalingNaN)
{
    // All exponent bits are set, the top fraction bit is clear and the lowest is set: a NaN of the
    // signaling kind. Arithmetic on it would normally set the quiet bit and give
    // 0x7FF8000000000001, so equal bits show a plain copy.
    const std::uint64_t signaling = 0x7FF0000000000001ULL;
    double source;
    // Copying bytes sets the exact pattern, where a conversion from the integer would give its
    // numeric value.
    std::memcpy(&source, &signaling, sizeof source);
    EXPECT_EQ(Bits(Run("mov", source)), signaling);
}

TEST_F(Arithmetic, LogicTreatsNaNAsFalseAndWritesOneOrZero)
{
    // Any nonzero number counts as true, negative ones too: orr of 0 and -3 is 1, and not of -3 is
    // 0. Since NaN is false, xor of NaN and 1 is 1, and not of NaN is 1.
    const ValueCase cases[] = {
        {"and", 1.0, 2.0, 1.0}, {"and", 1.0, 0.0, 0.0}, {"and", 0.0, 1.0, 0.0}, {"and", 1.0, nan, 0.0},
        {"and", nan, 1.0, 0.0}, {"orr", 0.0, 0.0, 0.0}, {"orr", 0.0, -3.0, 1.0}, {"orr", nan, 0.0, 0.0},
        {"orr", nan, 2.0, 1.0}, {"xor", 1.0, 0.0, 1.0}, {"xor", 1.0, 1.0, 0.0}, {"xor", nan, 1.0, 1.0},
        {"xor", nan, nan, 0.0}, {"not", 0.0, 0, 1.0},   {"not", nan, 0, 1.0},   {"not", -3.0, 0, 0.0},
    };
    for (const ValueCase& c : cases)
        EXPECT_EQ(Run(c.mnemonic, c.q, c.r), c.expected) << c.mnemonic << "(" << c.q << ", " << c.r << ")";
}

TEST_F(Arithmetic, AndAndOrrDoNotReadTheSecondOperandWhenTheFirstDecides)
{
    // p starts at 5, which neither instruction can produce, so the 0 and the 1 found later must
    // have been written.
    double p = 5.0, f = 0.0, t = 1.0;
    InstructionList list(&simulator);
    // The second operand is a null pointer, so an instruction that read it although q = 0 already
    // decides would crash here.
    list.AddInstruction("and", &p, &f, nullptr);
    list.Execute();
    EXPECT_EQ(p, 0.0);
    list.Reset();
    list.AddInstruction("orr", &p, &t, nullptr);
    list.Execute();
    EXPECT_EQ(p, 1.0);
}

// Columns: (1, 1), (1, 2), (2, 1), (NaN, 1), (1, NaN).
TEST_F(Arithmetic, TestsFollowTheirTruthTablesIncludingNaN)
{
    // expected[i] belongs to the operands q[i] and r[i] below. A NaN on either side makes teq, tle
    // and tlt true and tne, tge and tgt false, so teq/tne, tge/tlt and tgt/tle stay exact
    // opposites in all five columns.
    struct Case {
        const char* mnemonic;
        double expected[5];
    } cases[] = {
        {"teq", {1, 0, 0, 1, 1}}, {"tne", {0, 1, 1, 0, 0}}, {"tge", {1, 0, 1, 0, 0}},
        {"tgt", {0, 0, 1, 0, 0}}, {"tle", {1, 1, 0, 1, 1}}, {"tlt", {0, 1, 0, 1, 1}},
    };
    const double q[5] = {1, 1, 2, nan, 1};
    const double r[5] = {1, 2, 1, 1, nan};
    for (const Case& c : cases)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Run(c.mnemonic, q[i], r[i]), c.expected[i]) << c.mnemonic << "(" << q[i] << ", " << r[i] << ")";
}

TEST_F(Arithmetic, DivisionsByZeroOrANonFiniteDivisorAreDomainErrors)
{
    // The infinite divisors are the surprising rows: IEEE division would give 1 / inf = 0, but
    // here they raise the same error as a zero divisor.
    const struct {
        const char* mnemonic;
        double r;
        const char* text;
    } cases[] = {
        {"div", 0.0, "Division by zero"},
        {"div", -0.0, "Division by zero"},
        {"div", inf, "Division by zero"},
        {"div", -inf, "Division by zero"},
        {"div", nan, "Division by zero"},
        {"idv", 0.0, "Division by zero in integer division"},
        {"idv", inf, "Division by zero in integer division"},
        {"idv", nan, "Division by zero in integer division"},
    };
    for (const auto& c : cases) {
        std::string thrown;
        double result = Run(c.mnemonic, 1.0, c.r, &thrown);
        EXPECT_EQ(thrown, c.text) << c.mnemonic << " by " << c.r;
        // The pattern is itself a NaN, so only its bits can be compared; EXPECT_EQ on the doubles
        // would fail even for the right value.
        EXPECT_EQ(Bits(result), 0xFFF0000000000001ULL) << c.mnemonic << " by " << c.r;
    }
}

// Errors of the mathematical library are thrown as the engine's texts with
// the function name and the first argument; the result cell is left alone.
TEST_F(Arithmetic, LibraryErrorsOfModPowAndIpwAreThrownAsMathErrorTexts)
{
    // The number in each text is the first operand in short form, and ipw failures carry the name
    // pow. The overflow rows lie far past the largest double, about 1.8e308: 10^400, and 1.5^3000,
    // which is about 10^528.
    const struct {
        const char* mnemonic;
        double q;
        double r;
        const char* text;
    } cases[] = {
        {"mod", 5.0, 0.0, "Math Error: Argument domain error\nin function fmod(5...)"},
        {"mod", inf, 2.0, "Math Error: Argument domain error\nin function fmod(inf...)"},
        {"pow", -8.0, 0.5, "Math Error: Argument domain error\nin function pow(-8...)"},
        {"pow", 0.0, -1.0, "Math Error: Argument singularity\nin function pow(0...)"},
        {"pow", 10.0, 400.0, "Math Error: Overflow range error\nin function pow(10...)"},
        {"ipw", 0.0, -2.0, "Math Error: Argument singularity\nin function pow(0...)"},
        {"ipw", 1.5, 3000.0, "Math Error: Overflow range error\nin function pow(1.5...)"},
    };
    for (const auto& c : cases) {
        std::string thrown;
        // The last argument is the result cell's starting value; finding 42 there afterwards shows
        // that the failed instruction wrote nothing.
        double result = Run(c.mnemonic, c.q, c.r, &thrown, 42.0);
        EXPECT_EQ(thrown, c.text) << c.mnemonic << "(" << c.q << ", " << c.r << ")";
        EXPECT_EQ(result, 42.0);
    }
    // Underflow is no error.
    EXPECT_EQ(Run("pow", 10.0, -400.0), 0.0);
}

// ---- Branches ----

class Branches : public EngineTest {
protected:
    // The next index of a branch standing at index 10.
    int Next(const char* mnemonic, double p, double q = 0.0, double r = 0.0)
    {
        // The factory takes addresses, so the operands are copied into locals that outlive the
        // call to Execute.
        double cp = p, cq = q, cr = r;
        InstructionFactory factory = FindInstructionFactory(mnemonic);
        EXPECT_NE(factory, nullptr) << mnemonic;
        // EXPECT_NE records the failure but lets the function go on, so this return prevents a
        // call through a null factory. -999 matches none of the expected indices.
        if (!factory) return -999;
        Instruction* branch = factory(10, &cp, &cq, &cr, &simulator);
        int next = branch->Execute();
        // The instruction belongs to the caller here, as no list has taken it over.
        delete branch;
        return next;
    }
};

TEST_F(Branches, TakenBranchesJumpByTheTruncatedDistanceFromTheirOwnIndex)
{
    // The distance is cut toward zero before it is added to index 10: 2.9 gives 10 + 2 = 12 and
    // -2.9 gives 10 - 2 = 8. With a distance of 1 a taken beq lands on 11, the same place as one
    // not taken.
    EXPECT_EQ(Next("bra", 3.0), 13);
    EXPECT_EQ(Next("bra", -4.0), 6);
    EXPECT_EQ(Next("bra", 1.0), 11);
    EXPECT_EQ(Next("bra", 2.9), 12);
    EXPECT_EQ(Next("bra", -2.9), 8);
    EXPECT_EQ(Next("beq", 3.0, 5.0, 5.0), 13);
    EXPECT_EQ(Next("beq", 1.0, 5.0, 5.0), 11);
    EXPECT_EQ(Next("beq", 1.0, 5.0, 6.0), 11);
}

// Columns: (q, r) = (1, 2), (1, 1), (2, 1), (NaN, 1); 13 taken, 11 not.
TEST_F(Branches, ConditionalBranchesFollowTheirTablesIncludingNaN)
{
    // With a NaN operand beq, bge and bgt jump while bne, ble and blt fall through. For the
    // ordered comparisons this is the reverse of the test instructions: tgt gives 0 on NaN but bgt
    // jumps, and tlt gives 1 but blt does not. Replacing a test and btr by a direct branch would
    // therefore change what NaN does.
    struct Case {
        const char* mnemonic;
        int expected[4];
    } cases[] = {
        {"beq", {11, 13, 11, 13}}, {"bne", {13, 11, 13, 11}}, {"bge", {11, 13, 13, 13}},
        {"bgt", {11, 11, 13, 13}}, {"ble", {13, 13, 11, 11}}, {"blt", {13, 11, 11, 11}},
    };
    const double q[4] = {1, 1, 2, nan};
    const double r[4] = {2, 1, 1, 1};
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Next(c.mnemonic, 3.0, q[i], r[i]), c.expected[i]) << c.mnemonic << "(" << q[i] << ", " << r[i] << ")";
    // The reversed NaN operand counts the same.
    EXPECT_EQ(Next("bge", 3.0, 1.0, nan), 13);
    EXPECT_EQ(Next("blt", 3.0, 1.0, nan), 11);
}

TEST_F(Branches, BtrJumpsOnTrueAndBfaOnFalseOrNaN)
{
    // The condition is the second operand and the first is the distance. NaN counts as false for
    // both instructions, so btr and bfa remain opposites.
    EXPECT_EQ(Next("btr", 3.0, 1.0), 13);
    EXPECT_EQ(Next("btr", 3.0, 0.0), 11);
    EXPECT_EQ(Next("btr", 3.0, nan), 11);
    EXPECT_EQ(Next("bfa", 3.0, 0.0), 13);
    EXPECT_EQ(Next("bfa", 3.0, nan), 13);
    EXPECT_EQ(Next("bfa", 3.0, -1.0), 11);
}

// ---- Indexed access ----

class ArrayAccess : public EngineTest {};

TEST_F(ArrayAccess, MarReadsAndMraWritesTheOneBasedElement)
{
    double array[3] = {10.0, 20.0, 30.0};
    // The indices 0.95 and 2.05 stand for 1 and 2 with some numeric error. Plain truncation would
    // turn 0.95 into 0 and read before the array.
    const struct {
        double index;
        double expected;
    } reads[] = {{1.0, 10.0}, {0.95, 10.0}, {2.0, 20.0}, {2.05, 20.0}, {3.0, 30.0}};
    for (const auto& c : reads) {
        double p = 0.0, r = c.index;
        InstructionList list(&simulator);
        list.AddInstruction("mar", &p, array, &r);
        list.Execute();
        EXPECT_EQ(p, c.expected) << c.index;
    }
    // The operand order differs from mar: mra takes the array first, then the index, then the
    // value. The neighbours are checked as well, to show that only element 2 changes.
    double index = 2.0, value = -5.0;
    InstructionList list(&simulator);
    list.AddInstruction("mra", array, &index, &value);
    list.Execute();
    EXPECT_EQ(array[0], 10.0);
    EXPECT_EQ(array[1], -5.0);
    EXPECT_EQ(array[2], 30.0);
}

TEST_F(ArrayAccess, PlfPassesIndicesInsideTheBoundsAndStopsTheRunOtherwise)
{
    double low = 1.0, high = 4.0;
    // Both bounds are inclusive, and a fractional index between them passes.
    for (double inside : {1.0, 4.0, 2.5}) {
        double i = inside;
        // Standing at index 7, a passed check returns 8, the instruction right after it.
        Instruction* plf = FindInstructionFactory("plf")(7, &i, &low, &high, &simulator);
        EXPECT_EQ(plf->Execute(), 8) << inside;
        delete plf;
    }
    EXPECT_TRUE(kerneltest::Outputs().empty());
    EXPECT_EQ(simulator.stopRequested, 0);

    // In a list: the pass ends at the check, the access after it is skipped.
    double i = 5.0, p = 0.0, one = 1.0;
    // p stays 0 only if the mov behind the failed check does not run.
    InstructionList list(&simulator);
    list.AddInstruction("plf", &i, &low, &high);
    list.AddInstruction("mov", &p, &one, nullptr);
    list.Execute();
    EXPECT_EQ(p, 0.0);
    EXPECT_EQ(simulator.stopRequested, 1);
    // ASSERT ends the test here when the count is wrong, so that element 0 is not read from an
    // empty list.
    ASSERT_EQ(kerneltest::Outputs().size(), 1u);
    EXPECT_EQ(kerneltest::Outputs()[0],
              (kerneltest::Output{'e', "Error during simulation:\nArray index out of bounds. index is 5, and "
                                       "should be between 1 and 4"}));

    // Without this the message of the list run above would still be counted, and the size check
    // below would find two.
    kerneltest::Outputs().clear();
    // The message shows whole numbers cut toward zero: 0.5 as 0, 1.7 as 1 and 4.2 as 4.
    double fractional = 0.5, lowFraction = 1.7, highFraction = 4.2;
    Instruction* plf = FindInstructionFactory("plf")(3, &fractional, &lowFraction, &highFraction, &simulator);
    // A failed check returns 0 instead of 4, the index that would follow its own index 3.
    EXPECT_EQ(plf->Execute(), 0);
    delete plf;
    ASSERT_EQ(kerneltest::Outputs().size(), 1u);
    EXPECT_EQ(kerneltest::Outputs()[0].text,
              "Error during simulation:\nArray index out of bounds. index is 0, and should be between 1 and 4");
}

}  // namespace
