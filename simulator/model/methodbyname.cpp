// The integration methods a front end asks for by their experiment names:
// the kernel's method factory makes them, the library keeps them in their
// kinds' containers like the methods of the per-kind exports.

#include <memory>

#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "simulator/model/enginefacade.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/methodkinds.h"
#include "simulator/model/tables.h"

KVX_SIMULATOR_API int CreateIntegrationMethodByName(int sim, const char* experimentName)
{
    return GuardedExport(-1, [&]() -> int {
        Simulator* s = SimulatorFromIndex(sim);
        if (!s) return -1;
        IntMethodContainer* c = ContainMethod(std::unique_ptr<IntegrationMethod>(MethodFactory::Create(experimentName, s)));
        return c ? AddMethodContainer(c) : -1;
    });
}
