// The exports that create linear-system models and address their selected
// system. A handle that names no linear-system model gives the neutral
// value.

#include "simulator/app/simulatorapp.h"
#include "simulator/export.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"

namespace {

int CreateLinearModel(int single)
{
    static const bool listening = (InstallModelSimulatorListener(), true);
    (void)listening;
    auto* m = new LinearSystemModel;
    if (!m->Start(platform::ThreadPriority::Normal)) {
        delete m;
        return -1;
    }
    m->CreateSubSystems(single);
    m->SetSimulatorAndPlotManager(-1, CreatePlotManager());
    const int handle = ModelTable.Add(m);
    if (handle < 0) {
        m->Shutdown(kModelThreadShutdownWaitMs);
        delete m;
    }
    return handle;
}

}  // namespace

KVX_SIMULATOR_API int CreateLinearSystemModel()
{
    return GuardedExport(-1, [&]() -> int {
        return CreateLinearModel(1);
    });
}
KVX_SIMULATOR_API int CreateControllerDesignModel()
{
    return GuardedExport(-1, [&]() -> int {
        return CreateLinearModel(0);
    });
}

KVX_SIMULATOR_API void SetSelectedLinearSubSystem(int model, int slot)
{
    GuardedExport([&] {
        if (LinearSystemModel* m = LinearSystemModelFromIndex(model)) m->SetSelectedLinearSubSystem(slot);
    });
}

KVX_SIMULATOR_API int GetSelectedLinearSubSystem(int model)
{
    return GuardedExport(-1, [&]() -> int {
        LinearSystemModel* m = LinearSystemModelFromIndex(model);
        if (!m) return -1;
        const int slot = m->GetSelectedLinearSubSystem();
        return slot == LinearSystemModel::kNoSelection ? -1 : slot;
    });
}

KVX_SIMULATOR_API int SetLinearSystemModelTransferPolynoms(int model, double* num, double* den, int order)
{
    return GuardedExport(0, [&]() -> int {
        LinearSystemModel* m = LinearSystemModelFromIndex(model);
        return m ? m->SetTransferPolynoms(num, den, order, 0) : 0;
    });
}

KVX_SIMULATOR_API int GetLinearSystemModelTransferPolynoms(int model, double* num, double* den)
{
    return GuardedExport(0, [&]() -> int {
        LinearSystemModel* m = LinearSystemModelFromIndex(model);
        return m ? m->GetTransferPolynoms(num, den) : 0;
    });
}

KVX_SIMULATOR_API int SetLinearSystemModelABCD(int model, double* a, double* b, double* c, double* d, int n)
{
    return GuardedExport(0, [&]() -> int {
        LinearSystemModel* m = LinearSystemModelFromIndex(model);
        return m ? m->SetABCD(a, b, c, d, n) : 0;
    });
}

KVX_SIMULATOR_API int GetLinearSystemModelABCD(int model, double* a, double* b, double* c, double* d)
{
    return GuardedExport(0, [&]() -> int {
        LinearSystemModel* m = LinearSystemModelFromIndex(model);
        return m ? m->GetABCD(a, b, c, d) : 0;
    });
}

KVX_SIMULATOR_API int GetLinearSystemModelOrder(int model, int form)
{
    return GuardedExport(-1, [&]() -> int {
        LinearSystemModel* m = LinearSystemModelFromIndex(model);
        return m ? m->GetOrder(form) : -1;
    });
}

KVX_SIMULATOR_API int SetLinearSystemFrequencyRange(int model, int automatic, double minimum, double maximum,
                                                    int inHz)
{
    return GuardedExport(0, [&]() -> int {
        LinearSystemModel* m = LinearSystemModelFromIndex(model);
        return m ? m->SetFrequencyRange(automatic, minimum, maximum, inHz) : 0;
    });
}
