#pragma once
// The cam wizard's model: a cam whose transmission ratio follows the
// velocity of a normalised profile over a range of its input's rotation
// angle; and the texts generated from it.

#include <string>

#include "MaskDll/profilewizard/shapefactors.h"
#include "MaskDll/profilewizard/wizard.h"

namespace camcurve {

enum MotionType : int { IntermittentStep = 0, ContinuousPulse, kMotionTypeCount };

// The cam's profiles: the motion profiles with Crank-Rod after Ramp.
enum CamProfile : int {
    Ramp = 0, CrankRod, Trapezoidal, PartialTrapezoidal, GenevaMechanism, Sine, Cubic, PartialCubic, Cycloidal, ModSine,
    ModTrapezoidal, MSC50, GenModSine, Poly345, Poly13579, kCamProfileCount
};

const profiles::ProfileLabels& Labels(int profile);
// The motion profile behind a cam profile (Crank-Rod has none: Ramp).
profiles::MotionProfile MotionProfileOf(int camProfile);

// 1 m of translation corresponds to 90 degrees.
inline constexpr double kToTranslational = 0.011111111111111112;
inline constexpr double kToRotational = 90;

class ProfileModel : public profiles::ProfileWizardModel {
public:
    ProfileModel();

    int outputIsTranslational = 0;
    double stroke = 90;  // the rod length for Crank-Rod
    double crankLength = 0.5;
    double startAngle = 0, stopAngle = 90, returnAngle = 180, endAngle = 270;
    double cv = 0.2, ca = 0.2;
    double ratio = 3;  // n / alpha
    double alpha = 0.1;
    double bb = 0, bm = 0;

    // Changes the output kind, converting the stroke when it changes.
    void SetOutputTranslational(int translational);

    profiles::SettingsKeys Keys() override;
    void GenerateImplementationText() override;
    void GenerateTypeText() override;
    std::string GetIconText() const override;
    std::string GetSummaryText() const override;
};

}  // namespace camcurve
