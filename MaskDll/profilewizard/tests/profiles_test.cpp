// The shared profile pieces as pure functions: the chain writer, the shape
// factors against closed forms, the equation texts against golden texts,
// the SettingsBlock writer and reader, and the generated equations checked
// by an independent evaluator in python3 (derivatives, continuity, end
// values, maxima against the factors).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MaskDll/profilewizard/profileequations.h"
#include "MaskDll/profilewizard/settingsblock.h"
#include "MaskDll/profilewizard/shapefactors.h"
#include "platform/testlocale.h"

namespace profiles {
namespace {

// The tests' own pi, so that expected values do not lean on the constant under test.
constexpr double kPi = 3.141592653589793;

// ---- Chain writer ----

struct ChainCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char* name;
    // Each segment is given as condition, lines and, where wanted, a third value that sets
    // blankAfterFirstTab.
    std::vector<ChainSegment> segments;
    std::vector<std::string> elseLines;
    const char* expected;
};

class Chains : public testing::TestWithParam<ChainCase> {};

// Compares the whole text byte for byte, so a tab or line end too many fails as well.
TEST_P(Chains, WriteWithTheTabRule) { EXPECT_EQ(WriteChain(GetParam().segments, GetParam().elseLines), GetParam().expected); }

// One segment shows the basic indents, two show how the closing "end;" lines step back out. In the
// third case only the middle segment sets the blank: its line belongs at three tabs and comes out
// as tab, blank, tab, tab, while its neighbours stay plain.
INSTANTIATE_TEST_SUITE_P(
    Table, Chains,
    testing::Values(
        ChainCase{"One", {{"c", {"x = 1;"}}}, {"x = 2;"}, "\tif c then\n\t\tx = 1;\n\telse\n\t\tx = 2;\n\tend;\n"},
        ChainCase{"RampVelocity",
                  {{"u == 0", {"dfu = 0;"}}, {"u == 1", {"dfu = 0;"}}},
                  {"dfu = 1;"},
                  "\tif u == 0 then\n\t\tdfu = 0;\n\telse\n\t\tif u == 1 then\n\t\t\tdfu = 0;\n\t\telse\n\t\t\tdfu = "
                  "1;\n\t\tend;\n\tend;\n"},
        ChainCase{"TwoLinesAndBlank",
                  {{"a", {"p;", "q;"}}, {"b", {"r;"}, true}, {"c", {"s;"}}},
                  {"t;"},
                  "\tif a then\n\t\tp;\n\t\tq;\n\telse\n\t\tif b then\n\t \t\tr;\n\t\telse\n\t\t\tif c then\n\t\t\t\ts;\n\t\t\telse\n\t\t\t\t"
                  "t;\n\t\t\tend;\n\t\tend;\n\tend;\n"}),
    [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// ---- Shape factors ----

struct FactorCase {
    const char* name;
    MotionProfile profile;
    // Filled by position: cv, ca, alpha, n, bb, bm, relation. A row that needs relation 4 must
    // therefore spell out the two zeros before it.
    ShapeParameters shape;
    ShapeFactors expected;  // kUnbounded where unbounded
    // Scaled by 1 plus the size of the expected value, so one number serves for 0 as well as for
    // 170; a tolerance of 0 asks for equality.
    double tolerance;
};

class Factors : public testing::TestWithParam<FactorCase> {};

TEST_P(Factors, MatchClosedForms)
{
    const FactorCase& c = GetParam();
    const ShapeFactors f = ComputeShapeFactors(c.profile, c.shape);
    EXPECT_EQ(f.fp, 1);
    const double got[] = {f.fv, f.fa, f.fj, f.fi, f.fc};
    const double want[] = {c.expected.fv, c.expected.fa, c.expected.fj, c.expected.fi, c.expected.fc};
    for (int i = 0; i < 5; ++i) {
        // The index tells which factor failed: 0 to 4 stand for fv, fa, fj, fi and fc.
        SCOPED_TRACE(i);
        // Unbounded factors are compared for equality, because the scaled tolerance would be huge
        // there: 1e-15 of 1e300 is still 1e285.
        if (want[i] == kUnbounded) EXPECT_EQ(got[i], kUnbounded);
        else EXPECT_NEAR(got[i], want[i], c.tolerance * (1 + std::fabs(want[i])));
    }
}

constexpr double U = kUnbounded;

// Expected values are built from pi and square roots instead of copying the rounded literals of
// the code. In the general modified sine rows the common divisor is worked out by hand: for alpha
// 0.1 it is 0.4 + 0.6 pi at n = 0.3 and 0.9 pi - 0.2 at n = 0.15. The rows with CV 1, CA 0 and
// alpha 0 or 0.5 sit where a formula would divide by zero or a range ends; some of them keep a
// crossover jerk of 0, others are unbounded there too.
INSTANTIATE_TEST_SUITE_P(
    Table, Factors,
    testing::Values(
        FactorCase{"Cycloidal", Cycloidal, {}, {1, 2, 2 * kPi, 4 * kPi * kPi, 4 * kPi * kPi, -4 * kPi * kPi}, 1e-15},
        FactorCase{"Sine", Sine, {}, {1, kPi / 2, kPi * kPi / 2, U, U, -kPi * kPi * kPi / 2}, 1e-15},
        FactorCase{"Ramp", Ramp, {}, {1, 1, U, U, U, 0}, 0},
        // 3-4-5: f' = 30u^2(1-u)^2 peaks at 15/8; f'' at u = (3 - sqrt 3)/6.
        FactorCase{"Poly345", Poly345, {}, {1, 1.875, 10 / std::sqrt(3.0), 60, 60, -30}, 1e-15},
        // Partial trapezoidal: Fv = 2/(1+CV), Fa = 4/(1-CV^2).
        FactorCase{"PartialTrapezoidal25", PartialTrapezoidal, {0.25}, {1, 1.6, 4 / 0.9375, U, U, 0}, 1e-15},
        FactorCase{"PartialTrapezoidalCv1", PartialTrapezoidal, {1.0}, {1, U, U, U, U, 0}, 0},
        FactorCase{"PartialCubic", PartialCubic, {0.2, 0.2}, {1, 2 / 1.2, 8 / 1.44, 8 / 1.44 / 0.1, 8 / 1.44 / 0.1, 0}, 1e-14},
        FactorCase{"PartialCubicCa0", PartialCubic, {0.2, 0.0}, {1, U, U, U, U, U}, 0},
        // General modified sine, alpha 0.1, n 0.3 (n > 2 alpha).
        FactorCase{"GenModSine",
                   GenModSine,
                   {0.2, 0.2, 0.1, 0.3},
                   {1, kPi / (1.2 - 0.8 + kPi - 0.6 * kPi + 0.2 * kPi),
                    kPi * kPi / 0.6 / (1.2 - 0.8 + kPi - 0.6 * kPi + 0.2 * kPi),
                    kPi * kPi * kPi / (4 * 0.03) / (1.2 - 0.8 + kPi - 0.6 * kPi + 0.2 * kPi),
                    kPi * kPi * kPi / (4 * 0.03) / (1.2 - 0.8 + kPi - 0.6 * kPi + 0.2 * kPi), 0},
                   1e-14},
        // n = 2 alpha: Fv = 1/(1 - 2 alpha), the same from both formulas.
        FactorCase{"GenModSineTied",
                   GenModSine,
                   {0.2, 0.2, 1.0 / 6, 1.0 / 3, 0, 0, 4},
                   {1, 1.5, 1.5 * kPi * 6 / 4, 1.5 * kPi * kPi * 36 / 8, 1.5 * kPi * kPi * 36 / 8, 0},
                   1e-14},
        // n below 2 alpha: the largest jerk (at the end of the second
        // segment) is twice the one at the start.
        FactorCase{"GenModSineNarrow",
                   GenModSine,
                   {0.2, 0.2, 0.1, 0.15},
                   {1, kPi / (0.9 * kPi - 0.2), kPi * kPi / 0.3 / (0.9 * kPi - 0.2), kPi * kPi * kPi / 0.03 / (0.9 * kPi - 0.2),
                    kPi * kPi * kPi / 0.06 / (0.9 * kPi - 0.2), 0},
                   1e-14},
        FactorCase{"GenModSineHalf", GenModSine, {0.2, 0.2, 0.5, 0.9, 0, 0, 5}, {1, U, U, U, U, 0}, 0},
        FactorCase{"GenModSineAlpha0", GenModSine, {0.2, 0.2, 0.0, 0.3}, {1, U, U, U, U, U}, 0}),
    [](const testing::TestParamInfo<FactorCase>& info) { return std::string(info.param.name); });

TEST(Factors, TiedModifiedSineAgreesWithTheGeneralFormula)
{
    for (double alpha : {0.05, 0.1, 0.2, 0.24}) {
        // Relation 0 takes the general formula, with n a billionth part below 2 * alpha. There n *
        // n - n * alpha comes to nearly 2 * alpha * alpha, so the jerk must meet that of the tied
        // formula.
        const ShapeFactors general = ComputeShapeFactors(GenModSine, {0, 0, alpha, 2 * alpha * 0.999999999, 0, 0, 0});
        const ShapeFactors tied = ComputeShapeFactors(GenModSine, {0, 0, alpha, 2 * alpha, 0, 0, 4});
        // The velocity factor lies between 1 and 2 for these alphas and is compared directly; the
        // others are compared as ratios because they grow large, the jerk factor to about 548 at
        // alpha = 0.05.
        EXPECT_NEAR(general.fv, tied.fv, 1e-6);
        EXPECT_NEAR(general.fa / tied.fa, 1, 1e-6);
        EXPECT_NEAR(general.fj / tied.fj, 1, 1e-6);
    }
}

// The 1-3-5-7-9 polynomial with BB = BM = 0: velocity 1.640625 (= 1260/768)
// and the sampled maxima of its acceleration and jerk polynomials; the
// maxima were computed once by python3 on a 1e-6 grid.
TEST(Factors, Polynomial13579)
{
    const ShapeFactors f = ComputeShapeFactors(Poly13579, {0.2, 0.2, 0.1, 0.3, 0, 0});
    // Equality is fair here: 1.640625 is 105/64, which a double holds exactly, and nothing but
    // zeros is subtracted.
    EXPECT_EQ(f.fv, 1.640625);
    // The tolerance leaves room for the code's coarser grid of 1e-4, which may step over the true
    // peak.
    EXPECT_NEAR(f.fa, 7.2145507, 1e-5);
    EXPECT_NEAR(f.fj, 66.681479, 1e-4);
    EXPECT_EQ(f.fi, 0);
    EXPECT_EQ(f.fc, 0);
    // Both jerks take 0.125 off the velocity, 96 / 768 and 12 / 96, leaving 1.390625. The initial
    // and crossover jerks are passed through as given.
    const ShapeFactors g = ComputeShapeFactors(Poly13579, {0.2, 0.2, 0.1, 0.3, 96, 12});
    EXPECT_EQ(g.fv, 1.640625 - 96.0 / 768 - 12.0 / 96);
    EXPECT_EQ(g.fi, 96);
    EXPECT_EQ(g.fc, 12);
}

// ---- Equation texts ----

TEST(EquationTexts, SineVelocityOnly)
{
    // The flags are position, velocity and acceleration in that order. With velocity alone the
    // text still opens with pi, which the chain uses, and closes with an empty line.
    EXPECT_EQ(ProfileEquations(Sine, {false, true, false}),
              "\tpi = 3.14159265358979323846;\n\n\t// velocity part\n\tif u == 0 then\n\t\tdfu = 0;\n\telse\n\t\tif u == 1 "
              "then\n\t\t\tdfu = 0;\n\t\telse\n\t\t\tdfu = pi * sin (pi * u ) / 2;\n\t\tend;\n\tend;\n\n");
}

TEST(EquationTexts, RampPositionAndVelocity)
{
    // The acceleration is asked for but the ramp's text has none, in keeping with its unbounded
    // acceleration factor.
    EXPECT_EQ(ProfileEquations(Ramp, {true, true, true}),
              "\tfu = u;\n\tif u == 0 then\n\t\tdfu = 0;\n\telse\n\t\tif u == 1 then\n\t\t\tdfu = 0;\n\t\telse\n\t\t\tdfu = "
              "1;\n\t\tend;\n\tend;\n");
}

TEST(EquationTexts, SharedLayoutHoldsTheChosenLinesInOneChain)
{
    // Position and acceleration share one chain, each branch holding a line for both, and leaving
    // out the velocity drops just its lines. The point u = 0.5 belongs to the first half, where
    // d2fu is 4.
    EXPECT_EQ(ProfileEquations(Trapezoidal, {true, false, true}),
              "\tif u == 0 then\n\t\tfu = 0;\n\t\td2fu = 0;\n\telse\n\t\tif u <= 0.5 then\n\t\t\tfu = 2 * u * u;\n\t\t\td2fu = "
              "4;\n\t\telse\n\t\t\tif u < 1 then\n\t\t\t\tfu = 4 * u - 2 * u * u - 1;\n\t\t\t\td2fu = "
              "-4;\n\t\t\telse\n\t\t\t\tfu = 1;\n\t\t\t\td2fu = 0;\n\t\t\tend;\n\t\tend;\n\tend;\n");
}

TEST(EquationTexts, PartialCubicScalesEachBlock)
{
    const std::string text = ProfileEquations(PartialCubic, {false, false, true});
    // rfind with position 0 can only match at the start, so this checks the beginning of the text
    // and leaves the rest open. CY and a_max are the same terms that PartialCubicFactors uses: its
    // e, and 8 divided by its d.
    EXPECT_EQ(text.rfind("\tCY = (0.25 - CA/2 - CV/4);\n\ta_max = 8/(1+2*CA + 2*CA*CV-CV^2);\n\n\t// acceleration "
                         "part\n\td2fu = d2H*a_max/CY;\n\tif u == 0 then\n\t\td2H = 0;\n",
                         0),
              0u);
}

// The acceleration block of the general modified sine keeps the tab and
// blank of its second and fourth segments.
TEST(EquationTexts, GeneralModifiedSineAcceleration)
{
    // The text works with new_n = n / alpha, but its amplitude A equals the acceleration factor of
    // GeneralModifiedSineFactors: about 7.199 for alpha = 0.1 and n = 0.3.
    EXPECT_EQ(ProfileEquations(GenModSine, {false, false, true}),
              "\tpi = 3.14159265358979323846;\n\tB = 2 * alpha / pi;\n\tnew_n = n / alpha;\n\tA = pi*pi/(  2*alpha*(  "
              "4*alpha*new_n*(new_n-2) + pi*new_n*(1 - 2*alpha*(new_n-1))  )  );\n\n"
              "\t// acceleration part\n"
              "\tif (u < alpha ) then\n\t\td2fu = A*sin(u/B);\n"
              "\telse\n\t\tif (u < new_n*alpha) then\n\t \t\td2fu = A*cos((u - alpha)/(B*(new_n-1)));\n"
              "\t\telse\n\t\t\tif (u < (1-new_n*alpha)) then\n\t\t\t\td2fu = 0;\n"
              "\t\t\telse\n\t\t\t\tif (u < (1-alpha)) then\n\t \t\t\t\td2fu = -A*cos((u - (1-alpha))/(B*(new_n-1)));\n"
              "\t\t\t\telse\n\t\t\t\t\td2fu = A*sin((u-1)/B);\n\t\t\t\tend;\n\t\t\tend;\n\t\tend;\n\tend;\n\n");
}

TEST(EquationTexts, CamVariantDropsPiAndSeparatesSharedChains)
{
    // Position and acceleration are asked for as well, yet the cam text starts with the velocity
    // part. The line for pi is gone while the empty line after it stays; the 22 characters reach
    // just to the first "if".
    EXPECT_EQ(ProfileEquations(Sine, {true, true, true}, EquationStyle::Cam).substr(0, 22), "\n\t// velocity part\n\tif");
    // Empty braces mean the default outputs, which are all three. The helper values that build on
    // pi are still written, only pi itself is not.
    const std::string geneva = ProfileEquations(GenevaMechanism, {}, EquationStyle::Cam);
    EXPECT_EQ(geneva.substr(0, 51), "\tsqrt2 =  sqrt(2);\n\tpi2 = pi/2;\n\tpi4 = pi/4;\n\n\t// v");
    const std::string cycloidal = ProfileEquations(Cycloidal, {}, EquationStyle::Cam);
    // A chain shared by several outputs ends with an extra empty line in the cam style.
    EXPECT_EQ(cycloidal.substr(cycloidal.size() - 7), "\tend;\n\n");
    EXPECT_EQ(cycloidal.find("fu = (u"), std::string::npos);
    // Pi is a constant of the cam's text, so a hidden variable of that name would declare it
    // twice.
    EXPECT_EQ(ProfileHiddenVariables(Sine, EquationStyle::Cam), "");
    EXPECT_EQ(ProfileHiddenVariables(Sine), "  real hidden pi;\n");
}

// ---- The equations evaluated (C++ side, as the pictures use them) ----

TEST(Evaluation, EndValuesOfEveryProfile)
{
    // Runs up to the enum's own count, so a profile added before kMotionProfileCount is tested
    // without a change here.
    for (int p = 0; p < kMotionProfileCount; ++p) {
        SCOPED_TRACE(p);
        // One set that lies inside the range of each profile with parameters, so no velocity
        // factor is unbounded and the comparison below makes sense for the whole list.
        const ShapeParameters shape{0.2, 0.2, 0.1, 0.3, 0, 0, 0};
        EXPECT_NEAR(EvaluateProfile(MotionProfile(p), shape, 0).f, 0, 1e-9);
        EXPECT_NEAR(EvaluateProfile(MotionProfile(p), shape, 1).f, 1, 1e-7);
        // The largest velocity on a fine grid is the velocity factor.
        double vmax = 0;
        // The ends are left out and the middle, u = 0.5, is on the grid. The tolerance below
        // allows for a peak that falls between two points 0.00025 apart.
        for (int i = 1; i < 4000; ++i) vmax = std::max(vmax, EvaluateProfile(MotionProfile(p), shape, i / 4000.0).df);
        EXPECT_NEAR(vmax, ComputeShapeFactors(MotionProfile(p), shape).fv, 2e-3);
    }
}

TEST(Evaluation, TheSameUnderACommaLocale)
{
    const ShapeParameters shape{0.2, 0.2, 0.1, 0.3, 0, 0, 0};
    std::vector<double> plain;
    // Collected before the comma locale is set up, so that these are the values of the plain
    // locale.
    for (int p = 0; p < kMotionProfileCount; ++p) plain.push_back(EvaluateProfile(MotionProfile(p), shape, 0.37).f);
    platform::CommaLocale comma;
    // Fails instead of skipping, so that a machine without the locale does not pass for one where
    // the check ran.
    if (!comma.Available()) GTEST_FAIL() << "no de_DE.UTF-8 locale: install the Debian package locales (scripts/install-deps makes it)";
    // The profiles are evaluated from their equation texts, where numbers such as 0.5 have a
    // decimal point. A reader that followed the locale would stop at the point, so the results
    // must be equal to the last bit.
    for (int p = 0; p < kMotionProfileCount; ++p)
        EXPECT_EQ(EvaluateProfile(MotionProfile(p), shape, 0.37).f, plain[static_cast<std::size_t>(p)]) << p;
}

// ---- Independent check in python3 ----

TEST(Evaluation, IndependentCheckOfEveryProfileInPython)
{
#ifndef KVX_PYTHON3
    // Reported as skipped, so that a build without python3 does not look as if the check had
    // passed.
    GTEST_SKIP() << "python3 not found at configuration";
#else
    struct Case {
        const char* name;
        MotionProfile profile;
        ShapeParameters shape;
    };
    // The ramp is not in this list. Parametric profiles come with more than one shape, among them
    // n above, below and equal to 2 * alpha for the general modified sine. The number of rows is
    // repeated in the last check of this test and must change with them.
    const Case cases[] = {
        {"Trapezoidal", Trapezoidal, {}},
        {"PartialTrapezoidal25", PartialTrapezoidal, {0.25}},
        {"PartialTrapezoidal60", PartialTrapezoidal, {0.6}},
        {"Geneva", GenevaMechanism, {}},
        {"Sine", Sine, {}},
        {"Cubic", Cubic, {}},
        {"PartialCubic", PartialCubic, {0.2, 0.2}},
        {"PartialCubicWide", PartialCubic, {0.1, 0.35}},
        {"Cycloidal", Cycloidal, {}},
        {"ModSine", ModSine, {}},
        {"ModTrapezoidal", ModTrapezoidal, {}},
        {"MSC50", MSC50, {}},
        {"GenModSine", GenModSine, {0.2, 0.2, 0.1, 0.3}},
        {"GenModSineNarrow", GenModSine, {0.2, 0.2, 0.1, 0.15}},
        {"GenModSineTied", GenModSine, {0.2, 0.2, 1.0 / 6, 1.0 / 3, 0, 0, 4}},
        {"Poly345", Poly345, {}},
        {"Poly13579", Poly13579, {}},
        {"Poly13579Jerks", Poly13579, {0.2, 0.2, 0.1, 0.3, 60, -20}},
    };
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "profilewizard_python";
    std::filesystem::create_directories(dir);
    // Written anew on each run, as the stream below opens it without appending.
    const std::filesystem::path file = dir / "cases.txt";
    {
        // The inner braces matter: the stream is closed and its text on disk before python3 opens
        // the file.
        std::ofstream out(file);
        // 17 significant digits bring a double back unchanged; with the default of 6 the factors
        // would already be off before they are compared.
        out.precision(17);
        for (const Case& c : cases) {
            const ShapeFactors f = ComputeShapeFactors(c.profile, c.shape);
            // A case is its name, its parameters, its factors, the equations and END. The relation
            // is not passed on, so a tied case must give n = 2 * alpha itself. Unbounded factors
            // go out as 1e+300, and the last number is 1 for Poly13579 alone, whose acceleration
            // and jerk factors are sampled.
            out << "CASE " << c.name << "\nPARAMS CV " << c.shape.cv << " CA " << c.shape.ca << " alpha " << c.shape.alpha
                << " n " << c.shape.n << " BB " << c.shape.bb << " BM " << c.shape.bm << "\nFACTORS " << f.fv << " " << f.fa
                << " " << f.fj << " " << f.fi << " " << f.fc << " " << (c.profile == Poly13579 ? 1 : 0) << "\n"
                << ProfileEquations(c.profile, {true, true, true}) << "END\n";
        }
    }
    // Each path is quoted because it may hold blanks, and the error output joins the report, so a
    // Python traceback shows up in the failure message.
    const std::string command = std::string("\"") + KVX_PYTHON3 + "\" \"" + KVX_PROFILE_CHECK_SCRIPT + "\" \"" +
                                file.string() + "\" > \"" + (dir / "report.txt").string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream report(dir / "report.txt");
    const std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << text;
    // The exit status alone would also accept a script that found no cases, so the number it
    // worked through is checked too.
    EXPECT_NE(text.find("18 cases, 0 failures"), std::string::npos) << text;
#endif
}

// ---- SettingsBlock ----

struct Values {
    // The defaults are chosen so that a value kept can be told from one read: a is 1.5 and the
    // flag is 1, while the texts below give other numbers.
    int motion = 0, profile = 1;
    double a = 1.5, b = -2e-7;
    int flag = 1;
    // The tables point into this object, so they may be used only while it lives, and a copy of it
    // needs its own call.
    SettingsKeys Keys()
    {
        // AliasOfA is bound to the same double as A, which makes it a second name for one value.
        return {{"MotionType", &motion, {"Step", "Pulse"}},
                {{"A", &a}, {"B", &b}},
                {"ProfileType", &profile, {"Ramp", "Sine"}},
                {{"Flag", &flag}},
                {{"AliasOfA", &a}}};
    }
};

TEST(SettingsBlock, WritesInOrderAndReadsBack)
{
    Values v;
    const std::string text = WriteSettingsBlock(v.Keys());
    // The small number shows the two-digit exponent of "%.13g", and AliasOfA is absent because
    // aliases are read but not written.
    EXPECT_EQ(text, "/*\nMotionType\tStep\nA\t1.5\nB\t-2e-07\nProfileType\tSine\nFlag\t1\nDescriptionEnd\n*/\n");
    // Starts from values that differ from those in the text, so each one has to come from the
    // read.
    Values w{1, 0, 0, 0, 0};
    ReadSettingsBlock(w.Keys(), text + "equations\n");
    EXPECT_EQ(w.motion, 0);
    EXPECT_EQ(w.profile, 1);
    EXPECT_EQ(w.a, 1.5);
    EXPECT_EQ(w.b, -2e-7);
    EXPECT_EQ(w.flag, 1);
}

TEST(SettingsBlock, ThirteenDigitsInTheCLocale)
{
    // Thirteen significant digits, no trailing zeros, and the unbounded value in a form that reads
    // back as a number.
    EXPECT_EQ(FormatReal(1.0 / 3), "0.3333333333333");
    EXPECT_EQ(FormatReal(1e300), "1e+300");
    EXPECT_EQ(FormatReal(90), "90");
}

struct ReadCase {
    const char* name;
    const char* text;
    // The values expected after the read; those equal to the defaults of Values, 0, 1, 1.5 and 1,
    // were kept.
    int motion, profile;
    double a;
    int flag;
};

class SettingsReading : public testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReading, KeepsWhatItCannotRead)
{
    Values v;
    // Reads over the defaults, so whatever the text does not give or gives wrongly must still be
    // there afterwards.
    ReadSettingsBlock(v.Keys(), GetParam().text);
    EXPECT_EQ(v.motion, GetParam().motion);
    EXPECT_EQ(v.profile, GetParam().profile);
    EXPECT_EQ(v.a, GetParam().a);
    EXPECT_EQ(v.flag, GetParam().flag);
}

// A refused value does not stop the reading: after "A inf" and "Flag nan" the MotionType line
// still sets 1. An unknown key does: the Flag 0 after Bogus is never reached, just as after
// DescriptionEnd. Keys are compared with their case, so "motiontype" is unknown. In NoBlock the
// second line already stops the reader, and the A further down is not taken.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsReading,
    testing::Values(ReadCase{"Empty", "", 0, 1, 1.5, 1}, ReadCase{"NoBlock", "equations\n\ty = x;\nA 3\n", 0, 1, 1.5, 1},
                    ReadCase{"BlankAfterOpening", "/*\n\nA\t3\n", 0, 1, 3, 1},
                    ReadCase{"UnknownNameKept", "/*\nMotionType\tJump\nA\t3\n", 0, 1, 3, 1},
                    ReadCase{"UnknownKeyStops", "/*\nA\t3\nBogus\t1\nFlag\t0\n", 0, 1, 3, 1},
                    ReadCase{"Alias", "/*\nAliasOfA\t7\n", 0, 1, 7, 1},
                    ReadCase{"NotANumberKept", "/*\nA\tinf\nFlag\tnan\nMotionType\tPulse\n", 1, 1, 1.5, 1},
                    ReadCase{"CaseCounts", "/*\nmotiontype\tPulse\n", 0, 1, 1.5, 1},
                    ReadCase{"EndKeyStops", "/*\nA\t4\nDescriptionEnd\nFlag\t0\n", 0, 1, 4, 1}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace profiles
