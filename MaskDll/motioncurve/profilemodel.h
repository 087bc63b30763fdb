#pragma once
// The motion-profile wizard's model: a signal generator that moves its
// outputs from 0 to a stroke along a normalised profile over a rise time,
// repeated or reversed by its motion type; and the texts generated from it.

#include <string>

#include "MaskDll/profilewizard/shapefactors.h"
#include "MaskDll/profilewizard/wizard.h"

namespace motioncurve {

enum MotionType : int { Step = 0, Pulse, IntermittentStep, ContinuousPulse, kMotionTypeCount };

using profiles::Labels;
const char* MotionTypeName(int motionType);  // SettingsBlock names

class ProfileModel : public profiles::ProfileWizardModel {
public:
    ProfileModel();

    int doPosition = 1, doVelocity = 1, doAcceleration = 1;
    double startTime = 1, stopTime = 2, returnTime = 3, endTime = 4, period = 5;
    double stroke = 1;
    double maxPosition = 1;
    double vMax = 1, aMax = 1, jMax = 1;
    double cv = 0.2, ca = 0.2, n = 0.3, alpha = 0.1, bb = 0, bm = 0;
    double riseTime = 1;
    double initialJerk = 1, crossoverJerk = 1;
    int relation = 0;
    profiles::ShapeFactors factors;
    int generateEvents = 1;

    profiles::SettingsKeys Keys() override;
    void ReadSettingsBlock() override;
    void GenerateImplementationText() override;
    void GenerateTypeText() override;
    std::string GetIconText() const override;
    std::string GetSummaryText() const override;

    profiles::ShapeParameters Shape() const { return {cv, ca, alpha, n, bb, bm, relation}; }
    profiles::MotionProfile Profile() const { return profiles::MotionProfile(profileType); }
    bool IsPulse() const { return motionType == Pulse || motionType == ContinuousPulse; }
    bool IsPeriodic() const { return motionType == IntermittentStep || motionType == ContinuousPulse; }

private:
    // The "n" line holds n/alpha (n itself while alpha is 0, where the
    // ratio has no value).
    double nLine_ = 3;
};

}  // namespace motioncurve
