/*
 * Turns the settings of a motion signal into texts and reads them back: a settings block, a type
 * text with ports and parameters, an implementation text with equations, an icon and a summary.
 * Keys binds setting names to the model's fields, and ReadSettingsBlock loads the fields through
 * that binding from implementationText. The two Generate methods write typeText and
 * implementationText from the same fields, and they must agree on which of x, v and a exist and on
 * the parameter names. The motion type selects both the table entries and the form of the
 * equations.
 */
#include "MaskDll/motioncurve/profilemodel.h"

#include <cmath>
#include <iterator>

#include "MaskDll/motioncurve/relations.h"
#include "MaskDll/profilewizard/profileequations.h"

namespace motioncurve {

using profiles::FormatReal;

namespace {

// Indexed by MotionType, so the order must follow the enum. Keys hands over these spellings as the
// values of the MotionType setting; the spaced forms below are for the summary.
const char* const kMotionNames[] = {"Step", "Pulse", "IntermittentStep", "ContinuousPulse"};
const char* const kMotionSummary[] = {"Step", "Pulse", "Intermittent Step", "Continuous Pulse"};

std::string Line(const char* label, double value) { return std::string(label) + FormatReal(value) + "\n"; }

// Indexed by MotionType. Each text is left open, without its closing end, so that GetIconText can
// add figures before it closes it.
const char* const kIcons[] = {
    " icon bg\n  figures\n   rectangle 0 0 30 30 fill 15132390;\n   line 18 11.25 24.4 11.25 color 16711680;\n   line 2.7 "
    "22.5 27.3 22.5;\n   line 5.3 21.556 9.62 21.56 18.12 10.88 color 16711680;\n   line 4.8 7.5 4.8 24.6;\n",
    " icon bg\n  figures\n\trectangle 0 0 30 30 fill 15132390;\n\tline 2.7 22.5 27.3 22.5;\n\tline 4.8 7.5 4.8 24.6;\n\tline "
    "5.25 22.25 8.5 22.25 13.5 9.25 18.0 9.25 23.25 22.25 27.25 22.0 color 16711680;\n",
    " icon bg\n  figures\n\trectangle 0 0 30 30 fill 15132390;\n\tline 2.7 22.5 27.3 22.5;\n\tline 4.8 7.5 4.8 24.6;\n\tline "
    "4.75 22.25 8.25 22.0 10.0 17.75 13.25 17.5 15.5 13.25 19.25 13.25 21.0 8.75 25.25 9.0 color 16711680;\n",
    " icon bg\n  figures\n\trectangle 0 0 30 30 fill 15132390;\n\tline 2.7 22.5 27.3 22.5;\n\tline 4.8 7.5 4.8 24.6;\n\tline "
    "4.5 22.25 8.75 9.75 12.25 9.75 14.25 22.25 18.5 22.0 20.75 9.75 24.5 9.75 27.5 22.0 color 16711680;\n",
};

const char* const kWizardMark =
    "\trectangle 0 0 30 30 color -1;\n\tline 20.621327066196 4.284598180332 22.592747861227 4.051245024411 color "
    "16711680;\n\tline 21.791858163248 2.251101176637 23.763278958281 2.017727699187 color 16711680;\n\tline "
    "24.117876465154 4.180455851675 26.08929726019 4.005425743587 color 16711680;\n\tline 23.735741590656 "
    "5.336985639074 26.50805197183 16.025129214939 color 5855577 width 2;\n";

}  // namespace

const char* MotionTypeName(int motionType)
{
    return motionType >= 0 && motionType < kMotionTypeCount ? kMotionNames[motionType] : "Unknown";
}

// profileType is a base class member, so it is set in the body rather than in an initialiser.
ProfileModel::ProfileModel() { profileType = profiles::Cycloidal; }

profiles::SettingsKeys ProfileModel::Keys()
{
    // Refreshes the value behind the n key, so the list has to be fetched again after n or alpha
    // changes. The defaults n = 0.3 and alpha = 0.1 give 3.
    nLine_ = alpha != 0 ? n / alpha : n;
    std::vector<const char*> profileNames;
    // Pushed in the order of the profile numbers, so a name's position in the list is its
    // profileType.
    for (int p = 0; p < profiles::kMotionProfileCount; ++p) profileNames.push_back(Labels(p).settings);
    // The entries point into this object and the lambda captures it, so the result must not
    // outlive the model. The InputChoice limit is a function because the number of relations
    // depends on the profileType held when it is called: 2 for a ramp, 6 for a partial trapezoidal
    // profile. Stroke and Amplitude are two names for one field.
    return {{"MotionType", &motionType, {std::begin(kMotionNames), std::end(kMotionNames)}},
            {{"Stroke", &stroke},
             {"StartTime", &startTime},
             {"StopTime", &stopTime},
             {"ReturnTime", &returnTime},
             {"EndTime", &endTime},
             {"Period", &period},
             {"CV", &cv},
             {"CA", &ca},
             {"n", &nLine_},
             {"alpha", &alpha},
             {"BB", &bb},
             {"BM", &bm}},
            {"ProfileType", &profileType, profileNames},
            {{"DoOutputPosition", &doPosition, true},
             {"DoOutputVelocity", &doVelocity, true},
             {"DoOutputAcceleration", &doAcceleration, true},
             {"InputChoice", &relation, false, [this] { return int(RelationTexts(profileType).size()); }},
             {"GenerateEvents", &generateEvents, true}},
            {{"Amplitude", &stroke}}};
}

void ProfileModel::ReadSettingsBlock()
{
    const profiles::SettingsKeys keys = Keys();
    // Keys has just filled nLine_, so the NaN goes in after it, as the mark for "no n line read".
    // If it is still there after the read, n keeps its value.
    nLine_ = std::nan("");
    // alpha may be read after n, so the ratio is turned back into n when the read is over. An n
    // line of 3 with alpha 0.15 gives n = 0.45.
    settingsNotes = profiles::ReadSettingsBlock(keys, implementationText);
    // The alpha held after the whole block.
    if (std::isfinite(nLine_)) n = alpha != 0 ? nLine_ * alpha : nLine_;
}

std::string ProfileModel::GetSummaryText() const
{
    std::string text = "Motion Type \t: ";
    text += motionType >= 0 && motionType < kMotionTypeCount ? kMotionSummary[motionType] : "Unknown";
    text += "\n";
    text += Line("Start Time\t: ", startTime) + Line("Stop Time\t: ", stopTime) + Line("Stroke \t\t: ", stroke);
    if (IsPulse()) text += Line("Return Time\t: ", returnTime) + Line("End Time\t\t: ", endTime);
    if (IsPeriodic()) text += Line("Period\t\t: ", period);
    text += std::string("Profile Type\t: ") + Labels(profileType).summary + "\n";
    std::string outputs;
    for (auto [flag, name] : {std::pair{doPosition, "Position"}, {doVelocity, "Velocity"}, {doAcceleration, "Acceleration"}})
        if (flag) outputs += (outputs.empty() ? "" : ", ") + std::string(name);
    return text + "Outputs\t\t: " + (outputs.empty() ? "No Output" : outputs) + "\n";
}

std::string ProfileModel::GetIconText() const
{
    // A motion type outside the table falls back to the step icon.
    std::string text = motionType >= 0 && motionType < kMotionTypeCount ? kIcons[motionType] : kIcons[0];
    // Added before the closing end, so that the mark belongs to the icon's figures.
    if (showWizard == 1) text += kWizardMark;
    return text + " end;\n";
}

void ProfileModel::GenerateTypeText()
{
    // A ramp gets no port a even when the acceleration output is selected.
    // GenerateImplementationText makes the same test; if one changed alone, the equations and the
    // declared ports would no longer match.
    const bool accel = doAcceleration && profileType != profiles::Ramp;
    std::string t = "type 'motioncurve'\n ports\n";
    if (doPosition) t += "  signal out x;\n";
    if (doVelocity) t += "  signal out v;\n";
    if (accel) t += "  signal out a;\n";
    t += " parameters\n";
    // The equations refer to these parameters by name, so a renamed one must also change in the
    // strings of GenerateImplementationText.
    t += " real stroke = " + FormatReal(stroke) + ";\n";
    t += " real start_time = " + FormatReal(startTime) + ";\n";
    t += " real stop_time = " + FormatReal(stopTime) + ";\n";
    if (IsPulse()) t += " real return_time = " + FormatReal(returnTime) + ";\n real end_time = " + FormatReal(endTime) + ";\n";
    if (IsPeriodic()) t += " real period = " + FormatReal(period) + ";\n";
    // Adds the shape parameters of the profiles that have them. n is written as itself here, while
    // the settings block holds n/alpha.
    switch (profileType) {
    case profiles::PartialTrapezoidal: t += " real CV = " + FormatReal(cv) + ";\n"; break;
    case profiles::PartialCubic: t += " real CV = " + FormatReal(cv) + ";\n real CA = " + FormatReal(ca) + ";\n"; break;
    case profiles::GenModSine: t += " real n = " + FormatReal(n) + ";\n real alpha = " + FormatReal(alpha) + ";\n"; break;
    case profiles::Poly13579: t += " real BB = " + FormatReal(bb) + ";\n real BM = " + FormatReal(bm) + ";\n"; break;
    default: break;
    }
    typeText = t + "end;\n";
}

void ProfileModel::GenerateImplementationText()
{
    const bool accel = doAcceleration && profileType != profiles::Ramp;
    std::string t = SettingsBlockText();
    t += " variables\n";
    // u is the normalised time, from 0 to 1 during a move. fu is the profile value at u, and dfu
    // and d2fu are its first and second derivatives with respect to u.
    t += "  real hidden u;\n";
    if (doPosition) t += "  real hidden fu;\n";
    if (doVelocity) t += "  real hidden dfu;\n";
    if (accel) t += "  real hidden d2fu;\n";
    switch (motionType) {
    case Step: t += "  real hidden rise_time;\n"; break;
    case Pulse: t += "  real hidden rise_time;\n  real hidden fall_time;\n"; break;
    case IntermittentStep: t += "  real hidden rise_time;\n  real hidden modtime;\n  real hidden modamp;\n"; break;
    case ContinuousPulse: t += "  real hidden rise_time;\n  real hidden fall_time;\n  real hidden modtime;\n"; break;
    default: break;
    }
    // Must match the events assigned further down: two for the step types, four for the pulse
    // types.
    if (generateEvents) {
        t += "  boolean hidden evt1, evt2;\n";
        if (IsPulse()) t += "  boolean hidden evt3, evt4;\n";
    }
    t += profiles::ProfileHiddenVariables(Profile());
    t += " equations\n";

    // u advances by 1 in rise_time, so the chain rule divides dfu by rise_time once and d2fu
    // twice. With stroke 10, rise_time 2 and dfu 2, v is 10.
    auto rise = [&](const char* indent) {
        std::string s;
        if (doPosition) s += std::string(indent) + "x = stroke * fu;\n";
        if (doVelocity) s += std::string(indent) + "v = dfu *  stroke / rise_time;\n";
        if (accel) s += std::string(indent) + "a = d2fu *  stroke / rise_time^2;\n";
        return s;
    };
    // The way back uses the same profile: u runs from 0 to 1 again, over fall_time, and 1 - fu
    // takes x from stroke to 0. That reverses the signs of v and a.
    auto fall = [&] {
        std::string s;
        if (doPosition) s += "\t\tx = stroke * (1 - fu);\n";
        if (doVelocity) s += "\t\tv = -dfu *  stroke / fall_time;\n";
        if (accel) s += "\t\ta = -d2fu *  stroke / fall_time^2;\n";
        return s;
    };
    switch (motionType) {
    case Step:
        // u is held at 0 before the start and at 1 after the stop. With start 1 and stop 2, time
        // 1.5 gives u = 0.5.
        t += "\trise_time = (stop_time - start_time);\n" + rise("\t");
        t += "\tif time < start_time then\n\t\tu = 0;\n\telse\n\t\tif time < stop_time then\n\t\t\tu = ( time - start_time ) / "
             "rise_time;\n\t\telse\n\t\t\tu = 1;\n\t\tend;\n\tend;\n";
        break;
    case Pulse:
        // At return_time u drops from 1 to 0 while the output changes from fu to 1 - fu, so x
        // stays at stroke. Both if blocks must therefore switch at the same time.
        t += "\trise_time = (stop_time - start_time);\n\tfall_time = (end_time - return_time);\n\tif time < return_time then\n";
        t += rise("\t\t") + "\telse\n" + fall();
        t += "\tend;\n\n\tif time < start_time then\n\t\tu = 0;\n\telse\n\t\tif time < stop_time then\n\t\t\tu = ( time - "
             "start_time ) / rise_time;\n\t\telse\n\t\t\tif time < return_time then\n\t\t\t\tu = 1;\n\t\t\telse\n\t\t\t\tif "
             "time < end_time then\n\t\t\t\t\tu = ( time - return_time ) / fall_time;\n\t\t\t\telse\n\t\t\t\t\tu = "
             "1;\n\t\t\t\tend;\n\t\t\tend;\n\t\tend;\n\tend;\n";
        break;
    case IntermittentStep:
        // modamp counts the completed periods and each adds one stroke, so x climbs like a
        // staircase. With start 1, stop 2 and period 5, time 12 gives modamp 2, modtime 2 and u =
        // 1, so x is 3 strokes. At time 15 modamp becomes 3 as u returns to 0, and x does not
        // jump.
        t += "\trise_time = (stop_time - start_time);\n";
        if (doPosition) t += "\tx = stroke * (modamp + fu);\n";
        if (doVelocity) t += "\tv = dfu *  stroke / rise_time;\n";
        if (accel) t += "\ta = d2fu *  stroke / rise_time^2;\n";
        t += "\tmodamp = trunc(time/period);\n\tmodtime = time mod period;\n\tif modtime < start_time then\n\t\tu = "
             "0;\n\telse\n\t\tif modtime < stop_time then\n\t\t\tu = ( modtime - start_time ) / rise_time;\n\t\telse\n\t\t\tu "
             "= 1;\n\t\tend;\n\tend;\n";
        break;
    case ContinuousPulse:
        // The equations of the single pulse with modtime in place of time, so that the cycle
        // starts again each period.
        t += "\trise_time = (stop_time - start_time);\n\tfall_time = (end_time - return_time);\n\tmodtime = time mod "
             "period;\n\tif modtime < return_time then\n";
        t += rise("\t\t") + "\telse\n" + fall();
        t += "\tend;\n\tif modtime < start_time then\n\t\tu = 0;\n\telse\n\t\tif modtime < stop_time then\n\t\t\tu = ( "
             "modtime - start_time ) / rise_time;\n\t\telse\n\t\t\tif modtime < return_time then\n\t\t\t\tu = "
             "1;\n\t\t\telse\n\t\t\t\tif modtime < end_time then\n\t\t\t\t\tu = ( modtime - return_time ) / "
             "fall_time;\n\t\t\t\telse\n\t\t\t\t\tu = 1;\n\t\t\t\tend;\n\t\t\tend;\n\t\tend;\n\tend;\n";
        break;
    default: break;
    }
    // One event for each time at which u changes its formula. The periodic types pass the period
    // and the offset within it, so that the event recurs.
    if (generateEvents) {
        switch (motionType) {
        case Step: t += "\tevt1 = timeevent(start_time);\n\tevt2 = timeevent(stop_time);\n"; break;
        case Pulse:
            t += "\tevt1 = timeevent(start_time);\n\tevt2 = timeevent(stop_time);\n\tevt3 = timeevent(return_time);\n\tevt4 = "
                 "timeevent(end_time);\n";
            break;
        case IntermittentStep:
            t += "\tevt1 = frequencyevent(period, start_time);\n\tevt2 = frequencyevent(period, stop_time);\n";
            break;
        case ContinuousPulse:
            t += "\tevt1 = frequencyevent(period, start_time);\n\tevt2 = frequencyevent(period, stop_time);\n\tevt3 = "
                 "frequencyevent(period, return_time);\n\tevt4 = frequencyevent(period, end_time);\n";
            break;
        default: break;
        }
    }
    // The flags are the ones that decided which hidden variables were declared above, including
    // accel, which is false for a ramp.
    t += profiles::ProfileEquations(Profile(), {doPosition != 0, doVelocity != 0, accel});
    implementationText = t;
}

}  // namespace motioncurve
