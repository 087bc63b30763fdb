// The motion-profile wizard's model as pure functions: generated texts
// byte for byte against golden texts, the SettingsBlock round trip, and the
// relations' checks and derivations against closed forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "MaskDll/motioncurve/profilemodel.h"
#include "MaskDll/motioncurve/relations.h"
#include "MaskDll/profilewizard/tests/summarycolumns.h"
#include "MaskDll/tests/settingsmutants.h"

namespace motioncurve {
namespace {

const char* const kDefaultBlock =
    "/*\nMotionType\tStep\nStroke\t1\nStartTime\t1\nStopTime\t2\nReturnTime\t3\nEndTime\t4\nPeriod\t5\nCV\t0.2\nCA\t0.2\nn\t3\n"
    "alpha\t0.1\nBB\t0\nBM\t0\nProfileType\tCycloidal\nDoOutputPosition\t1\nDoOutputVelocity\t1\nDoOutputAcceleration\t1\n"
    "InputChoice\t0\nGenerateEvents\t1\nDescriptionEnd\n*/\n";

// Opening part of the icon text for a Step. The block is left open here; the test adds the wizard
// mark and then the closing " end;" line.
const char* const kStepIcon =
    " icon bg\n  figures\n   rectangle 0 0 30 30 fill 15132390;\n   line 18 11.25 24.4 11.25 color 16711680;\n   line 2.7 "
    "22.5 27.3 22.5;\n   line 5.3 21.556 9.62 21.56 18.12 10.88 color 16711680;\n   line 4.8 7.5 4.8 24.6;\n";
// Lines that follow the motion drawing in the icon while showWizard is on. They are kept apart
// from the Step icon so that a test can also search for them alone and assert that they are
// missing.
const char* const kWizardMark =
    "\trectangle 0 0 30 30 color -1;\n\tline 20.621327066196 4.284598180332 22.592747861227 4.051245024411 color "
    "16711680;\n\tline 21.791858163248 2.251101176637 23.763278958281 2.017727699187 color 16711680;\n\tline "
    "24.117876465154 4.180455851675 26.08929726019 4.005425743587 color 16711680;\n\tline 23.735741590656 "
    "5.336985639074 26.50805197183 16.025129214939 color 5855577 width 2;\n";

TEST(MotionTexts, DefaultModel)
{
    ProfileModel m;
    m.GenerateImplementationText();
    // The comparison covers the whole string, so the double blank in "dfu *  stroke" and the tab
    // depth count as well. The expected code can be followed by hand: at time 1.5, u is 0.5, fu is
    // 0.5 and dfu is 1 - cos(pi) = 2, so v is 2. That agrees with the OutVMax of the
    // CycloidalStopTime case further down.
    EXPECT_EQ(m.implementationText,
              std::string(kDefaultBlock) +
                  " variables\n  real hidden u;\n  real hidden fu;\n  real hidden dfu;\n  real hidden d2fu;\n  real hidden "
                  "rise_time;\n  boolean hidden evt1, evt2;\n  real hidden two_pi;\n equations\n"
                  "\trise_time = (stop_time - start_time);\n\tx = stroke * fu;\n\tv = dfu *  stroke / rise_time;\n\ta = d2fu *  "
                  "stroke / rise_time^2;\n"
                  "\tif time < start_time then\n\t\tu = 0;\n\telse\n\t\tif time < stop_time then\n\t\t\tu = ( time - start_time ) "
                  "/ rise_time;\n\t\telse\n\t\t\tu = 1;\n\t\tend;\n\tend;\n"
                  "\tevt1 = timeevent(start_time);\n\tevt2 = timeevent(stop_time);\n"
                  "\ttwo_pi = 6.283185307179586;\n"
                  "\tif u == 0 then\n\t\tfu = 0;\n\t\tdfu = 0;\n\t\td2fu = 0;\n\telse\n\t\tif u == 1 then\n\t\t\tfu = 1;\n\t\t\tdfu = "
                  "0;\n\t\t\td2fu = 0;\n\t\telse\n\t\t\tfu = (u - ( sin ( two_pi * u ) ) / two_pi );\n\t\t\tdfu = ( 1 - cos ( "
                  "two_pi * u ) );\n\t\t\td2fu = two_pi * sin ( two_pi * u );\n\t\tend;\n\tend;\n");
    m.GenerateTypeText();
    // The type text lists just the parameters a Step needs, unlike the settings block:
    // return_time, end_time and period do not appear.
    EXPECT_EQ(m.typeText,
              "type 'motioncurve'\n ports\n  signal out x;\n  signal out v;\n  signal out a;\n parameters\n real stroke = 1;\n "
              "real start_time = 1;\n real stop_time = 2;\nend;\n");
    EXPECT_EQ(m.GetIconText(), std::string(kStepIcon) + kWizardMark + " end;\n");
    EXPECT_EQ(m.GetSummaryText(),
              "Motion Type \t: Step\nStart Time\t: 1\nStop Time\t: 2\nStroke \t\t: 1\nProfile Type\t: Cycloidal\nOutputs\t\t: "
              "Position, Velocity, Acceleration\n");
}

// Intermittent Step, Sine, velocity only, events on, generated code shown.
TEST(MotionTexts, IntermittentSineVelocityAsGeneratedCode)
{
    ProfileModel m;
    m.motionType = IntermittentStep;
    m.profileType = profiles::Sine;
    // With position and acceleration off, the declarations of fu and d2fu, the equations of x and
    // a and the ports x and a must all go, while u, dfu and rise_time stay because v depends on
    // them.
    m.doPosition = m.doAcceleration = 0;
    // Switching the wizard off changes three things checked below: the text starts at " variables"
    // without a settings block, the profile part gets a "// velocity part" heading, and the icon
    // loses the wizard mark.
    m.showWizard = 0;
    m.GenerateImplementationText();
    // The repeating motion compares modtime instead of time and fires its events through
    // frequencyevent with the period, where the single Step uses timeevent. At time 6.5 with
    // period 5, modtime is 1.5 and u is 0.5, so dfu and v are pi / 2.
    EXPECT_EQ(m.implementationText,
              " variables\n  real hidden u;\n  real hidden dfu;\n  real hidden rise_time;\n  real hidden modtime;\n  real "
              "hidden modamp;\n  boolean hidden evt1, evt2;\n  real hidden pi;\n equations\n"
              "\trise_time = (stop_time - start_time);\n\tv = dfu *  stroke / rise_time;\n"
              "\tmodamp = trunc(time/period);\n\tmodtime = time mod period;\n\tif modtime < start_time then\n\t\tu = "
              "0;\n\telse\n\t\tif modtime < stop_time then\n\t\t\tu = ( modtime - start_time ) / rise_time;\n\t\telse\n\t\t\tu "
              "= 1;\n\t\tend;\n\tend;\n"
              "\tevt1 = frequencyevent(period, start_time);\n\tevt2 = frequencyevent(period, stop_time);\n"
              "\tpi = 3.14159265358979323846;\n\n\t// velocity part\n\tif u == 0 then\n\t\tdfu = 0;\n\telse\n\t\tif u == 1 "
              "then\n\t\t\tdfu = 0;\n\t\telse\n\t\t\tdfu = pi * sin (pi * u ) / 2;\n\t\tend;\n\tend;\n\n");
    m.GenerateTypeText();
    // Period joins the parameters because the motion repeats. The return and end times stay out,
    // as this motion type has no fall.
    EXPECT_EQ(m.typeText,
              "type 'motioncurve'\n ports\n  signal out v;\n parameters\n real stroke = 1;\n real start_time = 1;\n real "
              "stop_time = 2;\n real period = 5;\nend;\n");
    EXPECT_EQ(m.GetIconText().find(kWizardMark), std::string::npos);
    EXPECT_EQ(m.GetSummaryText(),
              "Motion Type \t: Intermittent Step\nStart Time\t: 1\nStop Time\t: 2\nStroke \t\t: 1\nPeriod\t\t: 5\nProfile "
              "Type\t: Sine\nOutputs\t\t: Velocity\n");
}

// Continuous Pulse, Ramp with acceleration chosen, events off.
TEST(MotionTexts, ContinuousPulseRampWithoutEvents)
{
    ProfileModel m;
    m.motionType = ContinuousPulse;
    m.profileType = profiles::Ramp;
    m.generateEvents = 0;
    m.GenerateImplementationText();
    // The block records the settings as chosen, so DoOutputAcceleration stays 1 although the
    // generated code for a ramp has no a, no d2fu and no acceleration port. Reading the block back
    // therefore keeps the user's choice when the profile is changed later.
    const std::string block =
        "/*\nMotionType\tContinuousPulse\nStroke\t1\nStartTime\t1\nStopTime\t2\nReturnTime\t3\nEndTime\t4\nPeriod\t5\nCV\t0."
        "2\nCA\t0.2\nn\t3\nalpha\t0.1\nBB\t0\nBM\t0\nProfileType\tRamp\nDoOutputPosition\t1\nDoOutputVelocity\t1\n"
        "DoOutputAcceleration\t1\nInputChoice\t0\nGenerateEvents\t0\nDescriptionEnd\n*/\n";
    // Rise and fall share one u that runs from 0 to 1; the fall is mirrored by 1 - fu and a
    // negative v. At modtime 3.5, u is (3.5 - 3) / 1 = 0.5, x is 0.5 and v is -1. After end_time u
    // stays 1, which puts x back at 0. The branches for u equal to 0 and 1 matter for a ramp:
    // without them dfu would be 1 during the dwells too.
    EXPECT_EQ(m.implementationText,
              block +
                  " variables\n  real hidden u;\n  real hidden fu;\n  real hidden dfu;\n  real hidden rise_time;\n  real hidden "
                  "fall_time;\n  real hidden modtime;\n equations\n"
                  "\trise_time = (stop_time - start_time);\n\tfall_time = (end_time - return_time);\n\tmodtime = time mod "
                  "period;\n\tif modtime < return_time then\n\t\tx = stroke * fu;\n\t\tv = dfu *  stroke / "
                  "rise_time;\n\telse\n\t\tx = stroke * (1 - fu);\n\t\tv = -dfu *  stroke / fall_time;\n\tend;\n"
                  "\tif modtime < start_time then\n\t\tu = 0;\n\telse\n\t\tif modtime < stop_time then\n\t\t\tu = ( modtime - "
                  "start_time ) / rise_time;\n\t\telse\n\t\t\tif modtime < return_time then\n\t\t\t\tu = 1;\n\t\t\telse\n\t\t\t\tif "
                  "modtime < end_time then\n\t\t\t\t\tu = ( modtime - return_time ) / fall_time;\n\t\t\t\telse\n\t\t\t\t\tu = "
                  "1;\n\t\t\t\tend;\n\t\t\tend;\n\t\tend;\n\tend;\n"
                  "\tfu = u;\n\tif u == 0 then\n\t\tdfu = 0;\n\telse\n\t\tif u == 1 then\n\t\t\tdfu = 0;\n\t\telse\n\t\t\tdfu = "
                  "1;\n\t\tend;\n\tend;\n");
    m.GenerateTypeText();
    EXPECT_EQ(m.typeText,
              "type 'motioncurve'\n ports\n  signal out x;\n  signal out v;\n parameters\n real stroke = 1;\n real start_time "
              "= 1;\n real stop_time = 2;\n real return_time = 3;\n real end_time = 4;\n real period = 5;\nend;\n");
}

// Pulse with events: the fall lines, the four events and the profile's
// parameters in the type text.
TEST(MotionTexts, PulseEventsAndProfileParameters)
{
    ProfileModel m;
    m.motionType = Pulse;
    m.profileType = profiles::GenModSine;
    m.GenerateImplementationText();
    const std::string& t = m.implementationText;
    // Searching for fragments is enough here, but each one spans several lines, so it also fixes
    // the order: both event declarations, then the profile's constants, then the start of the
    // equations.
    EXPECT_NE(t.find("  boolean hidden evt1, evt2;\n  boolean hidden evt3, evt4;\n  real hidden pi;\n  real hidden A,B;\n  "
                     "real hidden new_n;\n equations\n"),
              std::string::npos);
    // The single Pulse tests time itself rather than modtime, and a blank line parts the output
    // equations from the code that computes u.
    EXPECT_NE(t.find("\tend;\n\n\tif time < start_time then\n"), std::string::npos);
    EXPECT_NE(t.find("\tevt3 = timeevent(return_time);\n\tevt4 = timeevent(end_time);\n\tpi = "), std::string::npos);
    EXPECT_NE(t.find("\t\ta = -d2fu *  stroke / fall_time^2;\n"), std::string::npos);
    m.GenerateTypeText();
    // The type text carries n itself, 0.3, whereas the settings block carries its ratio to alpha.
    // The closing "end;" in the fragment shows that the profile's parameters come last.
    EXPECT_NE(m.typeText.find(" real n = 0.3;\n real alpha = 0.1;\nend;\n"), std::string::npos);
}

// ---- SettingsBlock ----

// A model with every setting away from its default.
ProfileModel EverySettingSet()
{
    // The times rise strictly from start to period (0.125, 1.5, 7, 8, 12), and n / alpha is 0.35 /
    // 0.07 = 5. Values that differ from the defaults matter for the round trip: a line lost in
    // writing or reading would otherwise go unnoticed, because a fresh model already holds the
    // default.
    ProfileModel a;
    a.motionType = ContinuousPulse;
    a.profileType = profiles::Poly13579;
    a.stroke = -2.5;
    a.startTime = 0.125;
    a.stopTime = 1.5;
    a.returnTime = 7;
    a.endTime = 8;
    a.period = 12;
    a.cv = 0.15;
    a.ca = 0.05;
    a.n = 0.35;
    a.alpha = 0.07;
    a.bb = 12;
    a.bm = -3;
    a.doVelocity = 0;
    // Must stay below the profile's relation count, four for this polynomial, or reading the block
    // would refuse it and leave relation 0.
    a.relation = 2;
    a.generateEvents = 0;
    return a;
}

TEST(MotionSettings, RoundTripOfEveryValue)
{
    ProfileModel a = EverySettingSet();
    // A third has no finite decimal form, so this value shows whether the block is written with
    // enough digits.
    a.stopTime = 1.0 / 3;
    a.GenerateImplementationText();
    ProfileModel b;
    b.implementationText = a.implementationText;
    b.ReadSettingsBlock();
    b.GenerateImplementationText();
    // Generating again from the values read and comparing the texts covers the settings in the
    // block without naming each one. The checks below then guard against both texts being wrong in
    // the same way.
    EXPECT_EQ(b.implementationText, a.implementationText);
    EXPECT_EQ(b.motionType, ContinuousPulse);
    EXPECT_EQ(b.profileType, profiles::Poly13579);
    EXPECT_EQ(b.relation, 2);
    EXPECT_EQ(b.doVelocity, 0);
    // Compared with a tolerance because n is divided by alpha for the block and multiplied by it
    // on reading, and both steps and the decimal text can round.
    EXPECT_NEAR(b.n, 0.35, 1e-13);
    EXPECT_NEAR(b.stopTime, 1.0 / 3, 1e-13);
}

TEST(MotionSettingsMutants, EveryLineReadsToTheSameSettingsOrIsSaid)
{
    ProfileModel a = EverySettingSet();
    a.GenerateImplementationText();
    // The 1-3-5-7-9 polynomial has four relations.
    std::vector<masktests::PastValue> past = {{"InputChoice", 4}, {"InputChoice", -1}};
    // The values -1 and 2 lie just outside the two a switch accepts, as 4 and -1 lie just outside
    // the relation choices 0 to 3 above.
    for (const char* flag : {"DoOutputPosition", "DoOutputVelocity", "DoOutputAcceleration", "GenerateEvents"})
        for (long v : {-1L, 2L}) past.push_back({flag, v});
    masktests::ExpectSettingsMutantsReadOrSaid(a.implementationText, a.SettingsBlockText(), masktests::ReadFresh<ProfileModel>,
                                               past);
}

// The relation choice is one of the profile's relations (as many as the
// relation table lists for it), whichever line comes first.
TEST(MotionSettings, TheRelationChoiceIsOneOfTheProfilesRelations)
{
    // Number of relations for each profile, with choices counted from 0. It is written out by hand
    // so that the test does not take its expectation from the code it checks; a relation added to
    // a profile has to be added here too.
    const std::pair<int, int> relations[] = {
        {profiles::Ramp, 2},         {profiles::Trapezoidal, 3}, {profiles::PartialTrapezoidal, 6},
        {profiles::GenevaMechanism, 3}, {profiles::Sine, 3},    {profiles::Cubic, 4},
        {profiles::PartialCubic, 5}, {profiles::Cycloidal, 4},   {profiles::ModSine, 4},
        {profiles::ModTrapezoidal, 4}, {profiles::MSC50, 4},    {profiles::GenModSine, 6},
        {profiles::Poly345, 4},      {profiles::Poly13579, 4},
    };
    for (const auto& [profile, count] : relations) {
        const std::string type = std::string("ProfileType\t") + profiles::Labels(profile).settings + "\n";
        // The last choice that is taken, the first one past it, a negative one and one far out.
        // For Ramp with two relations these are 1, 2, -1 and 1000, and just the first may be
        // taken.
        for (const int choice : {count - 1, count, -1, 1000}) {
            // The choice may come before the profile it belongs to, so it cannot be judged by the
            // profile known at that moment. A fresh model is Cycloidal with four relations:
            // checked at once, choice 5 of PartialTrapezoidal would be refused and choice 2 of
            // Ramp taken.
            for (const bool choiceFirst : {false, true}) {
                const std::string line = "InputChoice\t" + std::to_string(choice) + "\n";
                ProfileModel m;
                m.implementationText = "/*\n" + (choiceFirst ? line + type : type + line) + "DescriptionEnd\n*/\n";
                m.ReadSettingsBlock();
                SCOPED_TRACE(m.implementationText);
                const bool taken = choice >= 0 && choice < count;
                // A refused choice leaves relation 0, the default. The taken choices are at least
                // 1 for these profiles, so the two outcomes cannot be confused.
                EXPECT_EQ(m.relation, taken ? choice : 0);
                const std::string said = "line " + std::to_string(choiceFirst ? 2 : 3) + ": expected InputChoice from 0 to " +
                                         std::to_string(count - 1) + ", found " + std::to_string(choice);
                const bool says = std::any_of(m.settingsNotes.begin(), m.settingsNotes.end(),
                                              [&](const std::string& n) { return n.rfind(said, 0) == 0; });
                // Checks both directions: a refused choice must be reported and a taken one must
                // not be. The search above compares the beginning of each note, so a note may
                // continue after the value found.
                EXPECT_EQ(says, !taken);
            }
        }
    }
}

TEST(MotionSettings, NIsKeptAsItsRatioToAlpha)
{
    ProfileModel a;
    EXPECT_NE(a.SettingsBlockText().find("\nn\t3\nalpha\t0.1\n"), std::string::npos);
    ProfileModel b;
    // Differs from the default 0.3, so the result below can come only from the block: ratio 3
    // times alpha 0.1. In floating point that product is not exactly 0.3, hence the small
    // tolerance.
    b.n = 0.44;
    b.implementationText = a.SettingsBlockText();
    b.ReadSettingsBlock();
    EXPECT_NEAR(b.n, 0.3, 1e-15);
    // Without an "n" line n keeps its value; "Amplitude" is the stroke.
    ProfileModel c;
    c.n = 0.44;
    // This block has no DescriptionEnd line and is read all the same. Alpha changes from 0.1 to
    // 0.2 while n must stay 0.44: without a ratio in the block, n is not rescaled to the new
    // alpha.
    c.implementationText = "/*\nalpha\t0.2\nAmplitude\t7\n*/\n";
    c.ReadSettingsBlock();
    EXPECT_EQ(c.n, 0.44);
    EXPECT_EQ(c.alpha, 0.2);
    EXPECT_EQ(c.stroke, 7);
}

// Alpha 0 has no ratio: the line then carries n itself, and reading it
// back gives n again instead of an infinite or undefined number.
TEST(MotionSettings, AlphaZeroKeepsN)
{
    ProfileModel a;
    a.alpha = 0;
    a.n = 0.3;
    const std::string block = a.SettingsBlockText();
    EXPECT_NE(block.find("\nn\t0.3\nalpha\t0\n"), std::string::npos);
    ProfileModel b;
    b.implementationText = block;
    b.ReadSettingsBlock();
    EXPECT_EQ(b.alpha, 0);
    // Exact equality is right here, since the line holds n itself and no multiplication by alpha
    // takes place.
    EXPECT_EQ(b.n, 0.3);
    // A block written with an infinite ratio leaves n as it was.
    ProfileModel c;
    // Multiplying the infinite ratio by alpha 0 would give NaN, which would then spread into the
    // checks and the generated text. The model has to keep its default n of 0.3 instead.
    c.implementationText = "/*\nn\tinf\nalpha\t0\n*/\n";
    c.ReadSettingsBlock();
    EXPECT_EQ(c.n, 0.3);
}

TEST(MotionSettings, GeneratedCodeCarriesNoBlockAndIsNotRead)
{
    ProfileModel a;
    a.showWizard = 0;
    // Differs from the default stroke of 1, so the last check would notice if reading took a value
    // from the generated code.
    a.stroke = 9;
    a.GenerateImplementationText();
    EXPECT_EQ(a.implementationText.rfind(" variables\n", 0), 0u);
    ProfileModel b;
    b.implementationText = a.implementationText;
    b.ReadSettingsBlock();
    EXPECT_EQ(b.stroke, 1);
}

// ---- Relations ----

struct RelationCase {
    const char* name;
    int profile;
    int motionType;
    // Index into the profile's relation texts, counted from 0. It decides which of the values
    // below count as entered and which Compute derives.
    int relation;
    // Entered values: start, stop, return, end, period, stroke, vMax, aMax, jMax, CV, CA, alpha, n
    double values[13];
    bool valid;
    // Full text expected from Compute, including line breaks and final punctuation; empty for a
    // case that passes.
    const char* warning;
    std::vector<std::pair<int, const char*>> shown;  // output and its text
};

ProfileModel Entered(const RelationCase& c)
{
    ProfileModel m;
    m.profileType = c.profile;
    m.motionType = c.motionType;
    m.relation = c.relation;
    // The order has to match the columns of RelationCase::values, and the length 13 appears in the
    // array, here and in the loop. A new column must be added in the same place in each, or values
    // land silently in the wrong members.
    double* targets[] = {&m.startTime, &m.stopTime, &m.returnTime, &m.endTime, &m.period, &m.stroke, &m.vMax,
                         &m.aMax,      &m.jMax,     &m.cv,         &m.ca,      &m.alpha,  &m.n};
    for (int i = 0; i < 13; ++i) *targets[i] = c.values[i];
    return m;
}

class Relations : public testing::TestWithParam<RelationCase> {};

TEST_P(Relations, CheckAndDerive)
{
    const RelationCase& c = GetParam();
    ProfileModel m = Entered(c);
    // Compute writes the derived values into m, so the output texts below can be read only after
    // this call. Refused cases list no outputs and check just the flag and the warning.
    const ComputeResult result = Compute(m);
    EXPECT_EQ(result.valid, c.valid);
    EXPECT_EQ(result.warning, c.warning);
    for (const auto& [output, text] : c.shown) EXPECT_EQ(OutputText(m, output), text) << OutputLabel(output);
}

//                        start stop ret end per  h    v    a    j    CV   CA   al   n
#define DEFAULTS(...) {__VA_ARGS__}

// Many rows hold a value their relation must overwrite, so that a missing derivation shows.
// TrapezoidalVMax enters stop 9, but rise is 2h/v = 1 and stop becomes 2. PulseEndDerived enters
// end 3.5, but the rise of 1 added to return 3 gives 4. PartialTrapezoidalVMaxStop has h 1, T 2
// and v 0.8: 1 + CV = 2h/(vT) = 1.25, so CV is 25%, not the entered 20%. The lambda at the end
// turns each row's name into a test name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, Relations,
    testing::Values(
        RelationCase{"CycloidalStopTime", profiles::Cycloidal, Step, 0,
                     DEFAULTS(1, 2, 3, 4, 5, 1, 1, 1, 1, 0.2, 0.2, 0.1, 0.3), true, "",
                     {{OutRise, "1"}, {OutMaxPosition, "1"}, {OutVMax, "2"}, {OutAMax, "6.28319"}, {OutJMax, "39.4784"},
                      {OutInitialJerk, "39.4784"}, {OutCrossoverJerk, "-39.4784"}}},
        RelationCase{"RampInfinite", profiles::Ramp, Step, 0, DEFAULTS(1, 2, 3, 4, 5, 1, 1, 1, 1, 0.2, 0.2, 0.1, 0.3), true,
                     "", {{OutVMax, "1"}, {OutAMax, "Infinite"}, {OutJMax, "Infinite"}, {OutInitialJerk, "Infinite"},
                          {OutCrossoverJerk, "0"}}},
        RelationCase{"TrapezoidalVMax", profiles::Trapezoidal, Step, 1,
                     DEFAULTS(1, 9, 3, 4, 5, 1, 2, 1, 1, 0.2, 0.2, 0.1, 0.3), true, "",
                     {{OutRise, "1"}, {OutStop, "2"}, {OutAMax, "4"}, {OutJMax, "Infinite"}}},
        RelationCase{"OppositeSigns", profiles::Cycloidal, Step, 1, DEFAULTS(1, 2, 3, 4, 5, -1, 2, 1, 1, 0.2, 0.2, 0.1, 0.3),
                     false, "Amplitude and Maximum Velocity should have the same sign.", {}},
        RelationCase{"StopBeforeStart", profiles::Sine, Step, 0, DEFAULTS(2, 2, 3, 4, 5, 1, 2, 1, 1, 0.2, 0.2, 0.1, 0.3),
                     false, "Stop Time should be larger than Start Time.", {}},
        RelationCase{"JerkZero", profiles::Cubic, Step, 3, DEFAULTS(1, 2, 3, 4, 5, 1, 2, 1, 0, 0.2, 0.2, 0.1, 0.3), false,
                     "Maximum Jerk should have a value larger than zero", {}},
        // Cubic from its jerk: T = (32 h / j)^(1/3) = 2 for j = 4.
        RelationCase{"CubicJMax", profiles::Cubic, Step, 3, DEFAULTS(0, 5, 3, 4, 5, 1, 2, 1, 4, 0.2, 0.2, 0.1, 0.3), true,
                     "", {{OutRise, "2"}, {OutStop, "2"}, {OutVMax, "1"}, {OutAMax, "2"}}},
        // Sine from aMax: T = sqrt(pi^2/2 / 4.934802200544679) = 1.
        RelationCase{"SineAMax", profiles::Sine, Step, 2,
                     DEFAULTS(0, 5, 3, 4, 5, 1, 2, 4.934802200544679, 1, 0.2, 0.2, 0.1, 0.3), true, "",
                     {{OutRise, "1"}, {OutVMax, "1.5708"}}},
        RelationCase{"PartialCubicBound", profiles::PartialCubic, Step, 0,
                     DEFAULTS(1, 2, 3, 4, 5, 1, 2, 1, 1, 0.4, 0.35, 0.1, 0.3), false,
                     "CA should be smaller than 30%\nCV+2*CA < 100%.", {}},
        RelationCase{"PartialTrapezoidalVMaxStop", profiles::PartialTrapezoidal, Step, 3,
                     DEFAULTS(0, 2, 3, 4, 5, 1, 0.8, 1, 1, 0.2, 0.2, 0.1, 0.3), true, "",
                     {{OutRise, "2"}, {OutCV, "25%"}, {OutAMax, "1.06667"}}},
        RelationCase{"PartialTrapezoidalVMaxBand", profiles::PartialTrapezoidal, Step, 3,
                     DEFAULTS(0, 2, 3, 4, 5, 1, 1.2, 1, 1, 0.2, 0.2, 0.1, 0.3), false,
                     "Maximum Velocity should be larger than 0.5 and smaller than 1\namplitude/risetime < vMax < 2 * "
                     "amplitude/risetime",
                     {}},
        // aMax and stop time: CV = sqrt(1 - 4h/(a T^2)) = 0.6 for a = 6.25.
        RelationCase{"PartialTrapezoidalAMaxStop", profiles::PartialTrapezoidal, Step, 4,
                     DEFAULTS(0, 1, 3, 4, 5, 1, 1, 6.25, 1, 0.2, 0.2, 0.1, 0.3), true, "",
                     {{OutCV, "60%"}, {OutVMax, "1.25"}}},
        // Below 4h/T^2 no CV gives the value (mended: refused).
        RelationCase{"PartialTrapezoidalAMaxTooSmall", profiles::PartialTrapezoidal, Step, 4,
                     DEFAULTS(0, 1, 3, 4, 5, 1, 1, 3, 1, 0.2, 0.2, 0.1, 0.3), false,
                     "Maximum Acceleration should be larger than 4\naMax > 4*amplitude/risetime^2", {}},
        // vMax and aMax: stop = h/v + v/a, CV = (h/v - v/a)/T.
        RelationCase{"PartialTrapezoidalVMaxAMax", profiles::PartialTrapezoidal, Step, 5,
                     DEFAULTS(1, 9, 3, 4, 5, 1, 1, 2, 1, 0.2, 0.2, 0.1, 0.3), true, "",
                     {{OutRise, "1.5"}, {OutStop, "2.5"}, {OutCV, "33.3333%"}}},
        RelationCase{"PartialTrapezoidalAMaxLow", profiles::PartialTrapezoidal, Step, 5,
                     DEFAULTS(1, 9, 3, 4, 5, 1, 1, 0.5, 1, 0.2, 0.2, 0.1, 0.3), false,
                     "Maximum Acceleration should be larger than 1\naMax > vMax^2/amplitude", {}},
        // Partial cubic from vMax, aMax and stop: CV 1/3, CA 1/6.
        RelationCase{"PartialCubicVAStop", profiles::PartialCubic, Step, 4,
                     DEFAULTS(1, 2, 3, 4, 5, 1, 1.5, 6, 1, 0.2, 0.2, 0.1, 0.3), true, "",
                     {{OutCV, "33.3333%"}, {OutCA, "16.6667%"}, {OutRise, "1"}}},
        // At aMax below vMax^2/(vMax T - h) CY would be -0.0417 (mended: refused).
        RelationCase{"PartialCubicVAStopNoProfile", profiles::PartialCubic, Step, 4,
                     DEFAULTS(1, 2, 3, 4, 5, 1, 1.5, 4, 1, 0.2, 0.2, 0.1, 0.3), false,
                     "Maximum Acceleration should be larger than 4.5\naMax > vMax^2/(vMax*rise_time-amplitude)", {}},
        RelationCase{"PartialCubicVAStopNoCA", profiles::PartialCubic, Step, 4,
                     DEFAULTS(1, 2, 3, 4, 5, 1, 1.5, 9, 1, 0.2, 0.2, 0.1, 0.3), false,
                     "Maximum Acceleration should be smaller than 9\naMax < 2*vMax^2/(vMax*rise_time-amplitude)", {}},
        RelationCase{"GenModSineTiedVMax", profiles::GenModSine, Step, 4,
                     DEFAULTS(1, 2, 3, 4, 5, 1, 1.5, 1, 1, 0.2, 0.2, 0.1, 0.3), true, "",
                     {{OutAlpha, "16.6667%"}, {OutN, "33.3333%"}, {OutAMax, "7.06858"}}},
        // aMax = 1.5*pi*6/4 = 7.0686 is reached with alpha 1/6.
        RelationCase{"GenModSineTiedAMax", profiles::GenModSine, Step, 5,
                     DEFAULTS(1, 2, 3, 4, 5, 1, 1.5, 7.0685834705770345, 1, 0.2, 0.2, 0.1, 0.3), true, "",
                     {{OutAlpha, "16.6667%"}, {OutN, "33.3333%"}, {OutVMax, "1.5"}}},
        // Below 2*pi*h/T^2 no alpha reaches aMax (mended: refused, with the bound).
        RelationCase{"GenModSineTiedAMaxLow", profiles::GenModSine, Step, 5,
                     DEFAULTS(1, 2, 3, 4, 5, 1, 1.5, 5, 1, 0.2, 0.2, 0.1, 0.3), false,
                     "Maximum Acceleration should be at least 6.28319.\n(aMax >= 2*amplitude*pi/risetime^2)", {}},
        RelationCase{"GenModSineAlphaOverN", profiles::GenModSine, Step, 0,
                     DEFAULTS(1, 2, 3, 4, 5, 1, 1.5, 5, 1, 0.2, 0.2, 0.3, 0.3), false,
                     "Alpha should be smaller than n.\n(0% < alpha < n < 50%).", {}},
        RelationCase{"Poly13579Velocity", profiles::Poly13579, Step, 0,
                     DEFAULTS(0, 2, 3, 4, 5, 4, 1.5, 5, 1, 0.2, 0.2, 0.3, 0.3), true, "", {{OutVMax, "3.28125"}}},
        RelationCase{"PulseReturnBeforeStop", profiles::Cycloidal, Pulse, 0,
                     DEFAULTS(1, 2, 1.5, 4, 5, 1, 1, 1, 1, 0.2, 0.2, 0.1, 0.3), false,
                     "Return Time should be larger than Stop Time.", {}},
        RelationCase{"PulseEndDerived", profiles::Cycloidal, Pulse, 1,
                     DEFAULTS(1, 9, 3, 3.5, 5, 1, 2, 1, 1, 0.2, 0.2, 0.1, 0.3), true, "",
                     {{OutStop, "2"}, {OutEnd, "4"}}},
        RelationCase{"IntermittentPeriod", profiles::Cycloidal, IntermittentStep, 0,
                     DEFAULTS(1, 2, 3, 4, 2, 1, 1, 1, 1, 0.2, 0.2, 0.1, 0.3), false,
                     "Period should be larger than Stop Time.", {}},
        RelationCase{"ContinuousPulsePeriod", profiles::Cycloidal, ContinuousPulse, 0,
                     DEFAULTS(1, 2, 3, 4, 4, 1, 1, 1, 1, 0.2, 0.2, 0.1, 0.3), false, "Period should be larger than End Time.",
                     {}}),
    [](const testing::TestParamInfo<RelationCase>& info) { return std::string(info.param.name); });

TEST(RelationRows, InputsAndOutputsByMotionType)
{
    EXPECT_EQ(RelationTexts(profiles::Ramp), (std::vector<std::string>{"stop_time", "vMax"}));
    EXPECT_EQ(RelationTexts(profiles::Sine).size(), 3u);
    EXPECT_EQ(RelationTexts(profiles::MSC50).size(), 4u);
    // The trailing blank belongs to the expected text.
    EXPECT_EQ(RelationTexts(profiles::PartialCubic)[3], "jMax & CA & CV ");
    EXPECT_EQ(RelationInputs(profiles::Cycloidal, 0, Step), (std::vector<int>{InStart, InStop, InAmplitude}));
    // This relation enters vMax and aMax along with the stop time, and InEnd is missing from the
    // rows although the motion has a fall. The next check, relation 0 of another profile, does
    // list InEnd for the same motion type.
    EXPECT_EQ(RelationInputs(profiles::PartialCubic, 4, ContinuousPulse),
              (std::vector<int>{InStart, InStop, InReturn, InPeriod, InAmplitude, InVMax, InAMax}));
    EXPECT_EQ(RelationInputs(profiles::GenModSine, 0, ContinuousPulse),
              (std::vector<int>{InStart, InStop, InReturn, InEnd, InPeriod, InAmplitude, InAlpha, InN}));
    // The mirror of the inputs: OutEnd appears as a derived row, while OutStop and OutAMax are
    // missing. Alpha and n are outputs here, whereas relation 0 of the same profile takes them as
    // inputs.
    EXPECT_EQ(RelationOutputs(profiles::GenModSine, 5, Pulse),
              (std::vector<int>{OutRise, OutEnd, OutMaxPosition, OutVMax, OutJMax, OutInitialJerk, OutCrossoverJerk, OutAlpha,
                                OutN}));
    EXPECT_EQ(RelationOutputs(profiles::Cycloidal, 0, Pulse).size(), 7u);
}

// Every line of the summary has its colon in one column, whatever the
// motion type shows.
TEST(MotionTexts, SummaryColonsStandInOneColumn)
{
    for (int type = 0; type < kMotionTypeCount; ++type) {
        ProfileModel m;
        m.motionType = type;
        const std::vector<int> columns = profiles::ColonColumns(m.GetSummaryText());
        // Stops the test if no colon was found. Otherwise the loop below would pass without
        // checking anything, and columns.front() on an empty vector is undefined behaviour.
        ASSERT_FALSE(columns.empty());
        for (int x : columns) EXPECT_EQ(x, columns.front()) << "motion type " << type << ":\n" << m.GetSummaryText();
    }
}

}  // namespace
}  // namespace motioncurve

namespace motioncurve {
namespace {

// An output or event switch other than 0 or 1 is said with its line and
// not taken: the block would echo it while the code reads another value.
TEST(MotionSettings, SwitchesOtherThanZeroOrOneAreSaidAndNotTaken)
{
    for (const char* key : {"DoOutputPosition", "DoOutputVelocity", "DoOutputAcceleration", "GenerateEvents"})
        for (const char* value : {"2", "-1"}) {
            ProfileModel a;
            const std::string block = a.SettingsBlockText();
            // The leading line break ties the key to the start of a line, and the tab ties it to
            // its full name. The position found is that of the line break, so the key itself
            // starts at at + 1.
            const std::size_t at = block.find(std::string("\n") + key + "\t");
            ASSERT_NE(at, std::string::npos) << key;
            const std::size_t end = block.find('\n', at + 1);
            ProfileModel b;
            // Replaces just the one line: the first part ends with the line break before the key,
            // and the last part begins with the one after the old value. The line count stays the
            // same, which the expected line number below relies on.
            b.implementationText = block.substr(0, at + 1) + key + "\t" + value + block.substr(end);
            b.ReadSettingsBlock();
            // The refused switch keeps its default, and the other lines hold defaults too, so the
            // model must write the unaltered block again.
            EXPECT_EQ(b.SettingsBlockText(), block) << key << " " << value;
            const long line = 1 + std::count(block.begin(), block.begin() + static_cast<long>(at) + 1, '\n');
            const std::string said = "line " + std::to_string(line) + ": expected " + key + " 0 or 1, found " + value;
            EXPECT_TRUE(std::any_of(b.settingsNotes.begin(), b.settingsNotes.end(),
                                    [&](const std::string& n) { return n.rfind(said, 0) == 0; }))
                << said;
        }
}

}  // namespace
}  // namespace motioncurve
