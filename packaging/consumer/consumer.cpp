// A program built against the installed package: it uses the main library's
// exported functions and the engine's exported class through the installed
// headers, answers the library's dialogs as a front end does through the
// user-interface layer, and finds the libraries through their installed run
// path.
#include <cstdio>
#include <string>

#include "kernel/simulator.h"
#include "korvex/version.h"
#include "platform/profile.h"
#include "platform/ui/driver.h"
#include "simulator/external/externalexports.h"
#include "simulator/model/modelexports.h"
#include "simulator/simulatorexports.h"

int main()
{
    const int sim = CreateSimulator();
    if (sim < 0) return 1;
    const int method = CreateRungeKutta4(sim);
    if (method < 0) return 2;
    SetIntegrationMethod(sim, method);
    if (!InitializeSimulatorTime(sim, 0.0, 2.0) || GetFinishTime(sim) != 2.0) return 3;
    const char* name = GetIntegrationMethodName(sim);
    if (!name || !*name) return 4;
    if (platform::ProfilePath().empty()) return 5;

    // The front end is the person at the link's setup dialog: it cancels.
    std::string asked;
    ui::SetModalDriver([&](ui::CDialog& dialog) { asked = dialog.Caption(); });
    const int model = CreateModelWithSimulator("consumer", sim);
    if (model < 0) return 6;
    if (MakeExternalConnection(model) != 0 || asked != "Client Setup") return 7;
    ui::SetModalDriver(nullptr);

    std::printf("Korvex %s, %s, %s answered\n", KORVEX_VERSION, name, asked.c_str());
    ClearModel(model);
    ClearAllIntegrationMethods();
    ClearAllSimulators();
    return 0;
}
