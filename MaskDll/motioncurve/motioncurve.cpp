// The motion-profile wizard plug-in: a signal generator block edited in a
// four-page wizard. All state lives in this module, once per loaded library.

#include "MaskDll/motioncurve/pages.h"
#include "MaskDll/motioncurve/profilemodel.h"
#include "MaskDll/profilewizard/exports.h"

namespace {

profiles::WizardDescription Description()
{
    profiles::WizardDescription d;
    d.applicationName = "motioncurve";
    d.helpBook = "motioncurveWizard.chm";
    d.helpTopic = "HowToUseThemotioncurveWizard.htm";
    d.motionTypes = {{1001, "&Step", 1004}, {1002, "&Pulse", 1006}, {1003, "&Intermittent Step", 1005},
                     {1008, "&Continuous Pulse", 1007}};
    d.generateEvents = true;
    d.createModel = [] { return std::make_unique<motioncurve::ProfileModel>(); };
    d.createChooseProfilePage = [] { return std::make_unique<motioncurve::CChooseProfilePage>(); };
    d.createParameterPage = [] { return std::make_unique<motioncurve::CParametersPage>(); };
    d.chooseProfileFirst = false;
    d.generateEventsFlag = [](profiles::ProfileWizardModel& m) { return &motioncurve::Model(&m).generateEvents; };
    return d;
}

}  // namespace

KVX_PROFILE_WIZARD_EXPORTS(Description)
