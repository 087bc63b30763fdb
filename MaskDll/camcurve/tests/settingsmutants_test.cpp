// The cam wizard's SettingsBlock read from mutated texts
// (MaskDll/tests/settingsmutants.h).

#include "MaskDll/camcurve/profilemodel.h"
#include "MaskDll/tests/settingsmutants.h"

namespace camcurve {
namespace {

TEST(CamSettingsMutants, EveryLineReadsToTheSameSettingsOrIsSaid)
{
    ProfileModel a;
    a.motionType = ContinuousPulse;
    a.profileType = Poly13579;
    // Set together with a stroke in metres and without SetOutputTranslational, so 0.75 is kept as
    // it stands.
    a.outputIsTranslational = 1;
    a.stroke = 0.75;
    a.crankLength = 0.2;
    a.startAngle = 10;
    a.stopAngle = 100;
    a.returnAngle = 200;
    a.endAngle = 300;
    a.bb = 5;
    a.bm = -1;
    a.ratio = 2.5;
    a.alpha = 0.12;
    a.GenerateImplementationText();
    // Each text is read into a new model, so no setting carries over from the text before. The
    // result pairs the block written back from what was read with the notes made while reading.
    masktests::ExpectSettingsMutantsReadOrSaid(a.implementationText, a.SettingsBlockText(), [](const std::string& text) {
        ProfileModel read;
        read.implementationText = text;
        read.ReadSettingsBlock();
        return masktests::SettingsRead{read.SettingsBlockText(), read.settingsNotes};
    });
}

}  // namespace
}  // namespace camcurve
