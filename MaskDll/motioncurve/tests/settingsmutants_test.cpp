// The motion wizard's SettingsBlock read from mutated texts
// (MaskDll/tests/settingsmutants.h).

#include "MaskDll/motioncurve/profilemodel.h"
#include "MaskDll/tests/settingsmutants.h"

namespace motioncurve {
namespace {

// Each mutated text must either give back the original settings or leave a note about what was
// misread. A silent change fails.
TEST(MotionSettingsMutants, EveryLineReadsToTheSameSettingsOrIsSaid)
{
    // A line dropped in silence leaves the reader's default in place, which shows only where the
    // value set here differs from that default.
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
    a.relation = 2;
    a.generateEvents = 0;
    a.GenerateImplementationText();
    masktests::ExpectSettingsMutantsReadOrSaid(a.implementationText, a.SettingsBlockText(), [](const std::string& text) {
        // A fresh model for each text keeps one mutant's values out of the next.
        ProfileModel read;
        read.implementationText = text;
        read.ReadSettingsBlock();
        return masktests::SettingsRead{read.SettingsBlockText(), read.settingsNotes};
    });
}

}  // namespace
}  // namespace motioncurve
