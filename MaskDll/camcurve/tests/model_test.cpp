// The cam wizard's model as pure functions: generated texts byte for byte
// against golden texts, stroke conversion and the SettingsBlock.

#include <gtest/gtest.h>

#include <string>

#include "MaskDll/camcurve/profilemodel.h"
#include "MaskDll/profilewizard/tests/summarycolumns.h"
#include "MaskDll/tests/settingsmutants.h"

namespace camcurve {
namespace {

// The ratio and u for an intermittent step, which has a rise and no fall. dfu is a slope over u,
// so it is scaled by stroke / rise_angle to become a slope over the input angle. With the default
// 0 to 90 degrees and stroke 90, angle 45 gives u = 0.5, the cycloidal dfu = 1 - cos(pi) = 2 and i
// = 2 * 90 / 90 = 2. Outside the rise u is 0 or 1, where dfu is 0 and the output stands still.
const char* const kUWrapper =
    "\t// definition u:\n\ti = dfu *  stroke / rise_angle;\n\n\tif angle < start_angle then\n\t\tu = 0;\n\telse\n\t\tif angle < "
    "stop_angle then\n\t\t\tu = ( angle - start_angle ) / rise_angle;\n\t\telse\n\t\t\tu = 1;\n\t\tend;\n\tend;\n\n";

TEST(CamTexts, DefaultModel)
{
    ProfileModel m;
    m.GenerateImplementationText();
    // The text opens with the settings comment because showWizard keeps its default here. The
    // block also lists settings this profile does not use, such as CrankLength and CV, so they
    // survive a change of profile.
    EXPECT_EQ(m.implementationText,
              std::string("/*\nMotionType\tIntermittentStep\nStroke\t90\nCrankLength\t0.5\nStartAngle\t0\nStopAngle\t90\n"
                          "ReturnAngle\t180\nEndAngle\t270\nCV\t0.2\nCA\t0.2\nn\t3\nalpha\t0.1\nBB\t0\nBM\t0\nProfileType\tCycloidal\n"
                          "OutputIsTranslational\t0\nDescriptionEnd\n*/\n") +
                  "constants\n    real pi = 3.14159265358979323846;\nvariables\n  real hidden i{magnitude,none};\n  real hidden "
                  "u;\n  real hidden dfu;\n  real angle{angle,deg};\n  real hidden rise_angle{angle,deg};\n  real hidden "
                  "two_pi;\nequations\n\tp_out.omega = p_in.omega*i;\n\tp_in.T = p_out.T*i;\n\n\tangle = (int(p_in.omega)) mod "
                  "(2*pi);\n\trise_angle = (stop_angle - start_angle);\n" +
                  kUWrapper +
                  "\ttwo_pi = 6.283185307179586;\n\tif u == 0 then\n\t\tdfu = 0;\n\telse\n\t\tif u == 1 then\n\t\t\tdfu = "
                  "0;\n\t\telse\n\t\t\tdfu = ( 1 - cos ( two_pi * u ) );\n\t\tend;\n\tend;\n\n");
    m.GenerateTypeText();
    // Only the parameters that the equations read are declared. An intermittent step has no
    // return, so the return and end angles, 180 and 270 in the settings block, are missing here.
    EXPECT_EQ(m.typeText,
              " type 'Cam-Wizzard'\n ports\n  rotation psi in p_in;\n  rotation psi out p_out;\n restrictions\n  causality fixed "
              "out p_in;\n  causality fixed in p_out;\n parameters\n real stroke = 90 {deg};\n real start_angle = 0 {deg};\n real "
              "stop_angle = 90 {deg};\nend;\n");
    EXPECT_EQ(m.GetIconText(),
              "icon bg bottom\n  figures\n   rectangle 180 75 225 105 fill 13421772;\n   line 191 90 165 90;\n   line 214 90 240 "
              "90;\n   spline 188.4 99.2 182.8 89.2 191.3 80.8 199.7 89.2 194.1 99.2 both;\n   spline 210.9 99.2 205.3 89.2 "
              "213.8 80.8 222.2 89.2 216.6 99.2 both;\n   spline 216.6 99.2 222.2 89.2 213.7 80.8 205.3 89.2 210.9 99.2 both;\n  "
              "terminals\n   p_in 165 90 fixed;\n   p_out 240 90 fixed;\n end;\n");
    EXPECT_EQ(m.GetSummaryText(),
              "Motion Type \t: Intermittent Step\nProfile Type\t: Cycloidal\nStart Angle\t: 0\nStop Angle\t: 90\nStroke \t\t: "
              "90\nOutput\t\t: Rotational Velocity\n");
}

// The test itself sets the continuous pulse, the translational output and the angles that the
// wizard forces for Crank-Rod.
TEST(CamTexts, CrankRodAsGeneratedCode)
{
    ProfileModel m;
    m.profileType = CrankRod;
    m.motionType = ContinuousPulse;
    m.outputIsTranslational = 1;
    // For Crank-Rod this field is the rod length. The real stroke is worked out as twice the crank
    // length, 2 * 0.5 = 1, so both happen to be 1 in the expected texts.
    m.stroke = 1;
    // returnAngle keeps its default of 180, so the fall starts where the rise stops and the two
    // halves fill one turn of 360 degrees.
    m.stopAngle = 180;
    m.endAngle = 360;
    // With the wizard off the settings block is left out, and the text starts at its constants.
    m.showWizard = 0;
    m.GenerateImplementationText();
    // During the fall u runs back from 1 to 0, so angle 270 gives (360 - 270) / 180 = 0.5, and the
    // ratio takes a minus sign. Past end_angle u is set to 1, which gives dfu = 0 just as u = 0
    // would. The root in dfu needs a rod longer than the crank: at u = 0.5 it is sqrt(1 / 0.25 -
    // 1) = sqrt(3), but equal lengths would make it zero.
    EXPECT_EQ(m.implementationText,
              "constants\n    real pi = 3.14159265358979323846;\nvariables\n  real hidden i{magnitude,none};\n  real hidden u;\n  "
              "real hidden dfu;\n  real angle{angle,deg};\n  real hidden rise_angle{angle,deg};\n  real hidden "
              "fall_angle{angle,deg};\n  real hidden stroke;\nequations\n\tp_out.v = p_in.omega*i;\n\tp_in.T = "
              "p_out.F*i;\n\n\tangle = (int(p_in.omega)) mod (2*pi);\n\trise_angle = (stop_angle - start_angle);\n    stroke = "
              "crank_length * 2.0;\n\tfall_angle = (end_angle - return_angle);\n\n\tif angle < return_angle then\n\t\ti = dfu * "
              "stroke / rise_angle;\n\telse\n\t\ti = -dfu * stroke / fall_angle;\n\tend;\n\n\t// definition u:\n\tif angle < "
              "start_angle then\n\t\tu = 0;\n\telse\n\t\tif angle < stop_angle then\n\t\t\tu = ( angle - start_angle ) / "
              "rise_angle;\n\t\telse\n\t\t\tif angle < return_angle then\n\t\t\t\tu = 1;\n\t\t\telse\n\t\t\t\tif angle < end_angle "
              "then\n\t\t\t\t\tu = ( end_angle - angle ) / fall_angle;\n\t\t\t\telse\n\t\t\t\t\tu = "
              "1;\n\t\t\t\tend;\n\t\t\tend;\n\t\tend;\n\tend;\n\n\tif u == 0 then\n\t\tdfu = 0;\n\telse\n\t\tif u == 1 "
              "then\n\t\t\tdfu = 0;\n\t\telse\n\t\t\tdfu = ( "
              "sin(pi*u)*pi-sin(pi*u)*cos(pi*u)*pi/(sqrt(rod_length^2/(crank_length^2)-sin(pi*u)^2)))/2;\n\t\tend;\n\tend;\n\n");
    m.GenerateTypeText();
    EXPECT_EQ(m.typeText,
              " type 'Cam-Wizzard'\n ports\n  rotation psi in p_in;\n  translation psi out p_out;\n restrictions\n  causality "
              "fixed out p_in;\n  causality fixed in p_out;\n parameters\n real crank_length = 0.5 {m};\n real rod_length = 1 "
              "{m};\n real start_angle = 0 {deg};\n real stop_angle = 180 {deg};\n real return_angle = 180 {deg};\n real "
              "end_angle = 360 {deg};\nend;\n");
    EXPECT_EQ(m.GetSummaryText(),
              "Motion Type \t: Continuous Pulse\nProfile Type\t: Crank-Rod\nCrank Length\t: 0.5\nRod Length\t: 1\nStroke\t\t: "
              "1\nOutput\t\t: Translational Velocity\n");
    const std::string icon = m.GetIconText();
    // rfind from position 0 can only match at the start, so this is a prefix test. The leading
    // space belongs to the text; the default cycloidal icon starts without one.
    EXPECT_EQ(icon.rfind(" icon bg bottom\n  figures\n", 0), 0u);
    EXPECT_NE(icon.find("  terminals\n   p_in 195 60 fixed;\n   p_out 277.5 60 fixed;\n end;\n"), std::string::npos);
}

TEST(CamTexts, GeneralModifiedSineKeepsTheRatio)
{
    ProfileModel m;
    m.profileType = GenModSine;
    m.GenerateTypeText();
    // The model stores n as a multiple of alpha, while the type text needs n itself: 3 * 0.1 =
    // 0.3.
    EXPECT_NE(m.typeText.find(" real stop_angle = 90 {deg};\n real n = 0.3;\n real alpha = 0.1;\nend;\n"), std::string::npos);
    // The settings block keeps the stored ratio under the name n, so the same name stands for 3
    // here and for 0.3 in the type text. Reading one as the other would change the profile.
    EXPECT_NE(m.SettingsBlockText().find("\nn\t3\nalpha\t0.1\n"), std::string::npos);
    m.GenerateImplementationText();
    // pi is a constant of the text: the preamble sets only the others.
    EXPECT_NE(m.implementationText.find("  real hidden A,B;\n  real hidden new_n;\nequations\n"), std::string::npos);
    EXPECT_NE(m.implementationText.find("\tB = 2 * alpha / pi;\n"), std::string::npos);
    EXPECT_EQ(m.implementationText.find("\tpi = 3.14159265358979323846;\n"), std::string::npos);
}

TEST(CamTexts, IconsByProfileAndOutput)
{
    ProfileModel m;
    m.outputIsTranslational = 1;
    // The same cycloidal profile gets a different drawing for a translational output, and this one
    // has no terminals section.
    EXPECT_EQ(m.GetIconText(),
              "icon bg\n  figures\n   rectangle 45 30 90 60 fill 13421772;\n   line 56 45 30 45;\n   line 79 45 105 45;\n   spline "
              "53.4 54.2 47.8 44.2 56.3 35.8 64.7 44.2 59.1 54.2 both;\n   line 74.5 37 104.5 37 both open;\n end;\n");
    m.profileType = Sine;
    // Terminal positions depend on the profile too, so each icon carries its own coordinates. The
    // sine icon has a terminals section with the translational output, where the cycloidal icon
    // has none.
    EXPECT_NE(m.GetIconText().find("   p_in 45 52.5 fixed;\n   p_out 112.5 52.5 fixed;\n end;\n"), std::string::npos);
    m.profileType = GenevaMechanism;
    EXPECT_EQ(m.GetIconText().rfind(" icon bg\n  figures\n   group\n", 0), 0u);
    EXPECT_EQ(m.GetIconText().find("terminals"), std::string::npos);
    // The last six characters are the space, "end;" and the newline, so nothing may follow the
    // closing line.
    EXPECT_EQ(m.GetIconText().substr(m.GetIconText().size() - 6), " end;\n");
}

TEST(CamTexts, SineSummary)
{
    ProfileModel m;
    m.profileType = Sine;
    // Offset 33 is the start of the second line: 13 characters up to and including the tab, 2 for
    // the colon and space, 17 for "Intermittent Step" and 1 for the newline.
    EXPECT_EQ(m.GetSummaryText().find("Profile Type\t: Sine\nStart Angle\t: 0\n"), 33u);
}

TEST(CamStroke, ConversionFollowsTheOutputKind)
{
    ProfileModel m;
    m.SetOutputTranslational(1);
    // The factor is 1/90 rounded to a double, so the product is compared with a tolerance.
    EXPECT_NEAR(m.stroke, 1, 1e-15);
    // The rounding error of the conversion must not show in the formatted number.
    EXPECT_EQ(profiles::FormatReal(m.stroke), "1");
    m.SetOutputTranslational(1);  // no change, no conversion
    // A second conversion would have given about 0.0111.
    EXPECT_NEAR(m.stroke, 1, 1e-15);
    m.SetOutputTranslational(0);
    // The tolerance is wider than for 1 because the error is scaled up by 90 on the way back.
    EXPECT_NEAR(m.stroke, 90, 1e-13);
    EXPECT_EQ(profiles::FormatReal(m.stroke), "90");
}

// A model with every setting away from its default.
ProfileModel EverySettingSet()
{
    ProfileModel a;
    a.motionType = ContinuousPulse;
    a.profileType = Poly13579;
    // Set directly and not through SetOutputTranslational, so the stroke is not converted and the
    // order of these two lines does not matter.
    a.outputIsTranslational = 1;
    a.stroke = 0.75;
    a.crankLength = 0.2;
    // The four angles rise strictly, 10, 100, 200, 300, as the wizard would ask for a continuous
    // pulse.
    a.startAngle = 10;
    a.stopAngle = 100;
    a.returnAngle = 200;
    a.endAngle = 300;
    a.bb = 5;
    a.bm = -1;
    a.ratio = 2.5;
    a.alpha = 0.12;
    return a;
}

TEST(CamSettings, RoundTrip)
{
    ProfileModel a = EverySettingSet();
    a.GenerateImplementationText();
    ProfileModel b;
    // The text is the only thing passed on. Whatever b knows beyond its defaults must come out of
    // the settings block.
    b.implementationText = a.implementationText;
    b.ReadSettingsBlock();
    b.GenerateImplementationText();
    // Generating again overwrites the text that was read, so equality shows that the block and the
    // equations both follow from the settings just read.
    EXPECT_EQ(b.implementationText, a.implementationText);
    EXPECT_EQ(b.ratio, 2.5);
    EXPECT_EQ(b.outputIsTranslational, 1);
    // Motion-wizard names are not cam names.
    ProfileModel c;
    // "Step" is no cam motion type, so the motion type stays at IntermittentStep, but the line
    // after it is still read and CrankRod is accepted.
    c.implementationText = "/*\nMotionType\tStep\nProfileType\tCrankRod\n*/\n";
    c.ReadSettingsBlock();
    EXPECT_EQ(c.motionType, IntermittentStep);
    EXPECT_EQ(c.profileType, CrankRod);
}

TEST(CamSettingsMutants, EveryLineReadsToTheSameSettingsOrIsSaid)
{
    ProfileModel a = EverySettingSet();
    a.GenerateImplementationText();
    // The two extra pairs give OutputIsTranslational values outside the 0 and 1 used elsewhere.
    masktests::ExpectSettingsMutantsReadOrSaid(a.implementationText, a.SettingsBlockText(), masktests::ReadFresh<ProfileModel>,
                                               {{"OutputIsTranslational", 2}, {"OutputIsTranslational", -1}});
}

// Every line of the summary has its colon in one column, whatever the
// motion type and profile show.
TEST(CamTexts, SummaryColonsStandInOneColumn)
{
    // Both loops run to the count enumerators, 2 * 15 = 30 models, so a new motion type or profile
    // is covered without a change here. Pairs the wizard would not offer, such as Crank-Rod with
    // an intermittent step, are included.
    for (int type = 0; type < kMotionTypeCount; ++type)
        for (int profile = 0; profile < kCamProfileCount; ++profile) {
            ProfileModel m;
            m.motionType = type;
            m.profileType = profile;
            // Labels are padded with one or two tabs according to their length. With tab stops
            // every 8 columns, "Motion Type " has 12 characters and one tab takes it to 16, while
            // "Output" needs two tabs to get there.
            const std::vector<int> columns = profiles::ColonColumns(m.GetSummaryText());
            // Stops the test before front() is called, which is undefined on an empty vector.
            ASSERT_FALSE(columns.empty());
            for (int x : columns) EXPECT_EQ(x, columns.front()) << m.GetSummaryText();
        }
}

}  // namespace
}  // namespace camcurve
