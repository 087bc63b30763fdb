// The exports that create linear-system models and address their selected
// system. A handle that names no linear-system model gives the neutral
// value.

#include "simulator/app/simulatorapp.h"
#include "simulator/export.h"
#include "simulator/linearsystems/linearsystemmodel.h"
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

KVX_SIMULATOR_API int CreateLinearSystemModel() { return CreateLinearModel(1); }
KVX_SIMULATOR_API int CreateControllerDesignModel() { return CreateLinearModel(0); }

KVX_SIMULATOR_API void SetSelectedLinearSubSystem(int model, int slot)
{
    if (LinearSystemModel* m = LinearSystemModelFromIndex(model)) m->SetSelectedLinearSubSystem(slot);
}

KVX_SIMULATOR_API int GetSelectedLinearSubSystem(int model)
{
    LinearSystemModel* m = LinearSystemModelFromIndex(model);
    if (!m) return -1;
    const int slot = m->GetSelectedLinearSubSystem();
    return slot == LinearSystemModel::kNoSelection ? -1 : slot;
}

KVX_SIMULATOR_API int SetLinearSystemModelTransferPolynoms(int model, double* num, double* den, int order)
{
    LinearSystemModel* m = LinearSystemModelFromIndex(model);
    return m ? m->SetTransferPolynoms(num, den, order, 0) : 0;
}

KVX_SIMULATOR_API int GetLinearSystemModelTransferPolynoms(int model, double* num, double* den)
{
    LinearSystemModel* m = LinearSystemModelFromIndex(model);
    return m ? m->GetTransferPolynoms(num, den) : 0;
}

KVX_SIMULATOR_API int SetLinearSystemModelABCD(int model, double* a, double* b, double* c, double* d, int n)
{
    LinearSystemModel* m = LinearSystemModelFromIndex(model);
    return m ? m->SetABCD(a, b, c, d, n) : 0;
}

KVX_SIMULATOR_API int GetLinearSystemModelABCD(int model, double* a, double* b, double* c, double* d)
{
    LinearSystemModel* m = LinearSystemModelFromIndex(model);
    return m ? m->GetABCD(a, b, c, d) : 0;
}

KVX_SIMULATOR_API int GetLinearSystemModelOrder(int model, int form)
{
    LinearSystemModel* m = LinearSystemModelFromIndex(model);
    return m ? m->GetOrder(form) : -1;
}

KVX_SIMULATOR_API int SetLinearSystemFrequencyRange(int model, int automatic, double minimum, double maximum,
                                                    int inHz)
{
    LinearSystemModel* m = LinearSystemModelFromIndex(model);
    return m ? m->SetFrequencyRange(automatic, minimum, maximum, inHz) : 0;
}
