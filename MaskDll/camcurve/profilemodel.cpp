/*
 * Turns the cam's settings into the texts the wizard delivers: summary, icon, type text and
 * implementation text. The type text declares the ports and parameters, and the implementation
 * text uses them by name, so both have to branch alike on profile, motion type and output kind.
 * The stroke member has two meanings: it is the rod length for Crank-Rod and the output's travel
 * for the other profiles. Cam profile numbers differ from the shared ones, and MotionProfileOf
 * converts them before the shared equations are asked for.
 */
#include "MaskDll/camcurve/profilemodel.h"

#include <iterator>

#include "MaskDll/profilewizard/profileequations.h"

namespace camcurve {

using profiles::FormatReal;

namespace {

const profiles::ProfileLabels kCrankRod{"Crank-Rod", "CrankRod", "Crank-Rod", 1027};

const char* const kMotionNames[] = {"IntermittentStep", "ContinuousPulse"};
// Indexed by motionType, like the settings names above, so both lists must keep the order of the
// motion type values.
const char* const kMotionSummary[] = {"Intermittent Step", "Continuous Pulse"};

std::string Line(const char* label, double value) { return std::string(label) + FormatReal(value) + "\n"; }

// A cam disc turning on its shaft and the follower riding on it.
const char* const kSineIcon =
    " icon bg bottom\n  figures\n   rectangle 30 45 45 60 fill 13421772;\n   spline 52.5 52.5 67.5 30 90 37.5 97.5 52.5 90 "
    "67.5 67.5 75 52.5 52.5 both;\n   line 45 52.5 75 52.5;\n   rectangle 97.5 48.75 112.5 56.25 fill 13421772;\n  "
    "terminals\n   p_in 45 52.5 fixed;\n   p_out 112.5 52.5 fixed;\n end;\n";
// The crank on its shaft, the rod and the slider it drives.
const char* const kCrankRodIcon =
    " icon bg bottom\n  figures\n   rectangle 180 52.5 195 67.5 fill 13421772;\n   line 202.5 60 210 45;\n   line 210 45 "
    "255 60;\n   rectangle 255 52.5 270 67.5 fill 13421772;\n   line 270 60 277.5 60;\n   line 240 70 285 70;\n  "
    "terminals\n   p_in 195 60 fixed;\n   p_out 277.5 60 fixed;\n end;\n";
// The driving pin wheel beside the slotted wheel.
const char* const kGenevaIcon =
    " icon bg\n  figures\n   group\n    rectangle 0 0 60 60 fill 15132390;\n    spline 5 30 17.5 17.5 30 30 17.5 42.5 5 "
    "30 both;\n    line 17.5 30 30 30;\n    spline 32.5 12.5 55 12.5 55 47.5 32.5 47.5 32.5 12.5 both;\n    line 32.5 30 "
    "45 30;\n    line 43.75 12.5 43.75 22.5;\n    line 43.75 37.5 43.75 47.5;\n   end;\n end;\n";

}  // namespace

const profiles::ProfileLabels& Labels(int profile)
{
    if (profile == CrankRod) return kCrankRod;
    // An unknown number is passed on as -1, because MotionProfileOf would turn it into Ramp.
    return profiles::Labels(profile >= 0 && profile < kCamProfileCount ? MotionProfileOf(profile) : -1);
}

profiles::MotionProfile MotionProfileOf(int camProfile)
{
    // From Trapezoidal on, a cam number is one higher than the shared one, so 5 in that range
    // becomes 4. Anything else becomes Ramp, so callers here deal with CrankRod before they ask.
    return camProfile >= Trapezoidal && camProfile < kCamProfileCount ? profiles::MotionProfile(camProfile - 1)
                                                                       : profiles::Ramp;
}

ProfileModel::ProfileModel() { profileType = Cycloidal; }

// The stroke is converted only when the kind really changes, so a repeated call with the same
// value leaves it alone. The old flag is needed for that test and is therefore overwritten last.
void ProfileModel::SetOutputTranslational(int translational)
{
    if (translational && !outputIsTranslational) stroke *= kToTranslational;
    if (!translational && outputIsTranslational) stroke *= kToRotational;
    outputIsTranslational = translational ? 1 : 0;
}

profiles::SettingsKeys ProfileModel::Keys()
{
    // A name's position in this list is its profile number, so the loop has to run in numeric
    // order.
    std::vector<const char*> profileNames;
    for (int p = 0; p < kCamProfileCount; ++p) profileNames.push_back(Labels(p).settings);
    // The entries point into this model, so the result must not be used after the model is gone.
    // The key "n" is bound to the ratio, not to n itself: with n 0.3 and alpha 0.1 it stands for
    // 3, while the type text writes 0.3.
    return {{"MotionType", &motionType, {std::begin(kMotionNames), std::end(kMotionNames)}},
            {{"Stroke", &stroke},
             {"CrankLength", &crankLength},
             {"StartAngle", &startAngle},
             {"StopAngle", &stopAngle},
             {"ReturnAngle", &returnAngle},
             {"EndAngle", &endAngle},
             {"CV", &cv},
             {"CA", &ca},
             {"n", &ratio},
             {"alpha", &alpha},
             {"BB", &bb},
             {"BM", &bm}},
            {"ProfileType", &profileType, profileNames},
            {{"OutputIsTranslational", &outputIsTranslational, true}},
            {}};
}

std::string ProfileModel::GetSummaryText() const
{
    std::string t = "Motion Type \t: ";
    // The range test guards the array index; a motion type outside the list reads as "Unknown".
    t += motionType >= 0 && motionType < kMotionTypeCount ? kMotionSummary[motionType] : "Unknown";
    t += std::string("\nProfile Type\t: ") + Labels(profileType).summary + "\n";
    if (profileType == CrankRod) {
        // The slider travels twice the crank, so a crank of 0.1 gives a stroke of 0.2, while the
        // stroke member supplies the rod length.
        t += Line("Crank Length\t: ", crankLength) + Line("Rod Length\t: ", stroke) + Line("Stroke\t\t: ", 2 * crankLength);
    } else {
        t += Line("Start Angle\t: ", startAngle) + Line("Stop Angle\t: ", stopAngle) + Line("Stroke \t\t: ", stroke);
        if (motionType == ContinuousPulse) t += Line("Return Angle\t: ", returnAngle) + Line("End Angle\t: ", endAngle);
    }
    return t + "Output\t\t: " + (outputIsTranslational ? "Translational Velocity" : "Rotational Velocity") + "\n";
}

std::string ProfileModel::GetIconText() const
{
    // These three profiles have an icon of their own whatever the output kind, so they are tested
    // before it.
    if (profileType == Sine) return kSineIcon;
    if (profileType == CrankRod) return kCrankRodIcon;
    if (profileType == GenevaMechanism) return kGenevaIcon;
    if (outputIsTranslational)
        return "icon bg\n  figures\n   rectangle 45 30 90 60 fill 13421772;\n   line 56 45 30 45;\n   line 79 45 105 45;\n   "
               "spline 53.4 54.2 47.8 44.2 56.3 35.8 64.7 44.2 59.1 54.2 both;\n   line 74.5 37 104.5 37 both open;\n end;\n";
    return "icon bg bottom\n  figures\n   rectangle 180 75 225 105 fill 13421772;\n   line 191 90 165 90;\n   line 214 90 240 "
           "90;\n   spline 188.4 99.2 182.8 89.2 191.3 80.8 199.7 89.2 194.1 99.2 both;\n   spline 210.9 99.2 205.3 89.2 213.8 "
           "80.8 222.2 89.2 216.6 99.2 both;\n   spline 216.6 99.2 222.2 89.2 213.7 80.8 205.3 89.2 210.9 99.2 both;\n  "
           "terminals\n   p_in 165 90 fixed;\n   p_out 240 90 fixed;\n end;\n";
}

void ProfileModel::GenerateTypeText()
{
    std::string t = " type 'Cam-Wizzard'\n ports\n  rotation psi in p_in;\n";
    // The kind of the output port must agree with the power equations in the implementation text,
    // which use v and F for translation and omega and T for rotation.
    t += outputIsTranslational ? "  translation psi out p_out;\n" : "  rotation psi out p_out;\n";
    t += " restrictions\n  causality fixed out p_in;\n  causality fixed in p_out;\n parameters\n";
    // Crank-Rod gets no stroke parameter; the implementation text declares stroke as a variable
    // and computes it from the crank length.
    if (profileType == CrankRod) {
        t += " real crank_length = " + FormatReal(crankLength) + " {m};\n";
        t += " real rod_length = " + FormatReal(stroke) + " {m};\n";
    } else if (outputIsTranslational) {
        t += " real stroke = " + FormatReal(stroke) + " {m};\n";
    } else {
        t += " real stroke = " + FormatReal(stroke) + " {deg};\n";
    }
    t += " real start_angle = " + FormatReal(startAngle) + " {deg};\n";
    t += " real stop_angle = " + FormatReal(stopAngle) + " {deg};\n";
    // Only the equations of a continuous pulse refer to these two angles.
    if (motionType == ContinuousPulse) {
        t += " real return_angle = " + FormatReal(returnAngle) + " {deg};\n";
        t += " real end_angle = " + FormatReal(endAngle) + " {deg};\n";
    }
    switch (profileType) {
    case PartialTrapezoidal: t += " real CV = " + FormatReal(cv) + ";\n"; break;
    case PartialCubic: t += " real CV = " + FormatReal(cv) + ";\n real CA = " + FormatReal(ca) + ";\n"; break;
    case GenModSine:
        // Here n is written as the equations need it, multiplied back from the ratio.
        t += " real n = " + FormatReal(ratio * alpha) + ";\n real alpha = " + FormatReal(alpha) + ";\n";
        break;
    case Poly13579: t += " real BB = " + FormatReal(bb) + ";\n real BM = " + FormatReal(bm) + ";\n"; break;
    default: break;
    }
    typeText = t + "end;\n";
}

void ProfileModel::GenerateImplementationText()
{
    std::string t = SettingsBlockText();
    t += "constants\n    real pi = 3.14159265358979323846;\nvariables\n";
    t += "  real hidden i{magnitude,none};\n  real hidden u;\n  real hidden dfu;\n  real angle{angle,deg};\n  real hidden "
         "rise_angle{angle,deg};\n";
    if (motionType == ContinuousPulse) t += "  real hidden fall_angle{angle,deg};\n";
    // For the other profiles stroke is already a parameter of the type text, so it is declared as
    // a variable for Crank-Rod alone.
    if (profileType == CrankRod) t += "  real hidden stroke;\n";
    else t += profiles::ProfileHiddenVariables(MotionProfileOf(profileType), profiles::EquationStyle::Cam);
    t += "equations\n";
    // The same ratio i scales speed forwards and load backwards, so the power going in equals the
    // power coming out.
    t += outputIsTranslational ? "\tp_out.v = p_in.omega*i;\n\tp_in.T = p_out.F*i;\n\n" : "\tp_out.omega = p_in.omega*i;\n\tp_in.T = p_out.T*i;\n\n";
    // The modulo brings the integrated speed back into one turn, so the motion repeats with each
    // revolution.
    t += "\tangle = (int(p_in.omega)) mod (2*pi);\n\trise_angle = (stop_angle - start_angle);\n";
    if (profileType == CrankRod) t += "    stroke = crank_length * 2.0;\n";
    // With angles 0, 90, 180 and 270, u is 0.5 at 45 degrees, stays 1 from 90 to 180 and is back
    // at 0.5 at 225, where i has changed sign. The sign turns at the return angle, inside or at
    // the end of the dwell. The other motion type has no fall: u stays 1 from the stop angle to
    // the end of the turn.
    if (motionType == ContinuousPulse)
        t += "\tfall_angle = (end_angle - return_angle);\n\n\tif angle < return_angle then\n\t\ti = dfu * stroke / "
             "rise_angle;\n\telse\n\t\ti = -dfu * stroke / fall_angle;\n\tend;\n\n\t// definition u:\n\tif angle < "
             "start_angle then\n\t\tu = 0;\n\telse\n\t\tif angle < stop_angle then\n\t\t\tu = ( angle - start_angle ) / "
             "rise_angle;\n\t\telse\n\t\t\tif angle < return_angle then\n\t\t\t\tu = 1;\n\t\t\telse\n\t\t\t\tif angle < "
             "end_angle then\n\t\t\t\t\tu = ( end_angle - angle ) / fall_angle;\n\t\t\t\telse\n\t\t\t\t\tu = "
             "1;\n\t\t\t\tend;\n\t\t\tend;\n\t\tend;\n\tend;\n\n";
    else
        t += "\t// definition u:\n\ti = dfu *  stroke / rise_angle;\n\n\tif angle < start_angle then\n\t\tu = "
             "0;\n\telse\n\t\tif angle < stop_angle then\n\t\t\tu = ( angle - start_angle ) / rise_angle;\n\t\telse\n\t\t\tu = "
             "1;\n\t\tend;\n\tend;\n\n";
    // Over u from 0 to 1 this dfu integrates to 1, because the cosine term cancels between the two
    // halves, so one rise moves the output by exactly stroke. At u = 0.5 it equals pi/2. The root
    // needs a rod longer than the crank, which the Parameter Values page enforces.
    if (profileType == CrankRod)
        t += profiles::WriteChain(
                 {{"u == 0", {"dfu = 0;"}}, {"u == 1", {"dfu = 0;"}}},
                 {"dfu = ( sin(pi*u)*pi-sin(pi*u)*cos(pi*u)*pi/(sqrt(rod_length^2/(crank_length^2)-sin(pi*u)^2)))/2;"}) +
             "\n";
    else
        t += profiles::ProfileEquations(MotionProfileOf(profileType), {}, profiles::EquationStyle::Cam);
    implementationText = t;
}

}  // namespace camcurve
