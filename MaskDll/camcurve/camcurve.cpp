// The cam wizard plug-in: a cam block whose transmission ratio follows a
// motion profile, edited in a four-page wizard. All state lives in this
// module, once per loaded library.

#include "MaskDll/camcurve/pages.h"
#include "MaskDll/camcurve/profilemodel.h"
#include "MaskDll/profilewizard/exports.h"

namespace {

profiles::WizardDescription Description()
{
    profiles::WizardDescription d;
    d.applicationName = "camcurve";
    d.helpBook = "CamWizard.chm";
    d.helpTopic = "HowToUseTheCamWizard.htm";
    d.motionTypes = {{1003, "&Intermittent Step", 1005}, {1008, "&Continuous Pulse", 1007}};
    d.generateEvents = false;
    d.createModel = [] { return std::make_unique<camcurve::ProfileModel>(); };
    d.createChooseProfilePage = [] { return std::make_unique<camcurve::CChooseProfilePage>(); };
    d.createParameterPage = [] { return std::make_unique<camcurve::CParameterValuesPage>(); };
    d.chooseProfileFirst = true;
    d.forceLastMotionType = [](const profiles::ProfileWizardModel& m) { return m.profileType == camcurve::CrankRod; };
    return d;
}

}  // namespace

KVX_PROFILE_WIZARD_EXPORTS(Description)
