// The exported experiment commands.

#include "simulator/experiment/experimentexports.h"

#include <cstdint>
#include <vector>

#include "kernel/simulator.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/experiment/experimentdescription.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/experimentsession.h"
#include "simulator/experiment/oldrunspecs.h"
#include "simulator/experiment/runspecsection.h"
#include "simulator/model/guardedexport.h"
#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/model.h"
#include "simulator/model/runuse.h"
#include "simulator/model/tables.h"

// A null name becomes an empty one, so the model code has a single form of "no name" to deal with.
KVX_SIMULATOR_API int WriteExperiment(int model, const char* file)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? ModelWriteExperiment(*m, file ? file : "", kExperimentVersion) : 0;
    });
}

KVX_SIMULATOR_API int ExperimentSave(int model)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? ModelSaveExperiment(*m) : 0;
    });
}

KVX_SIMULATOR_API int ExperimentSaveAs(int model)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? ModelSaveExperimentAs(*m) : 0;
    });
}

// Here -1 stands for failure, unlike the 0 of the save commands, and it is also the fallback
// handed to GuardedExport.
KVX_SIMULATOR_API int LoadExperiment(int model, const char* file)
{
    return GuardedExport(-1, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? ModelLoadExperiment(*m, file ? file : "") : -1;
    });
}

KVX_SIMULATOR_API int GetUnmatchedExperimentNames(int model)
{
    return GuardedExport(-1, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? m->GetUnmatchedExperimentNames() : -1;
    });
}

// Tells three cases apart: null without a model or its data files, "" when nothing would be
// written, else the name. Writing needs both doWrite and at least one column, so a switched-on
// export with no columns gives "".
KVX_SIMULATOR_API const char* GetDataFileToWrite(int model)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        Model* m = ModelFromIndex(model);
        const DataFileManager* files = m ? m->GetDataFiles() : nullptr;
        if (!files) return nullptr;
        const bool writes = files->doWrite && !files->WriteColumnNames().empty();
        return CopyToResultBuffer(writes ? files->FileToWrite().c_str() : "");
    });
}

// A bad handle or an empty name is refused before any lock is asked for. The rest needs the model
// to be out of use, so that the name does not change under a run.
KVX_SIMULATOR_API int SetDataFileToWrite(int model, const char* file)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        DataFileManager* files = m ? m->GetDataFiles() : nullptr;
        if (!files || !file || !*file) return 0;
        platform::SingleLock lock(GlobalSimulationMutex());
        if (!LockModelUnused(lock, m, "SetDataFileToWrite")) return 0;
        // The same condition as in GetDataFileToWrite: a name is accepted just when that function
        // would report a file.
        if (!files->doWrite || files->WriteColumnNames().empty()) return 0;
        files->SetRunFileName(file);
        return 1;
    });
}

// An empty text means no error and null means no data files to ask, so callers have to test for
// null first.
KVX_SIMULATOR_API const char* GetDataFileError(int model)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        Model* m = ModelFromIndex(model);
        const DataFileManager* files = m ? m->GetDataFiles() : nullptr;
        return files ? CopyToResultBuffer(files->WriteError().c_str()) : nullptr;
    });
}

KVX_SIMULATOR_API int CheckForExperimentSave(int model)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? ModelCheckForExperimentSave(*m) : 0;
    });
}

// Clears the experiment's name and nothing else here; parameter values and settings are not
// touched. Without a model, or while it is in use, nothing happens, and the caller gets no sign of
// it.
KVX_SIMULATOR_API void ClearExperiment(int model)
{
    GuardedExport([&] {
        Model* m = ModelFromIndex(model);
        platform::SingleLock lock(GlobalSimulationMutex());
        if (m && LockModelUnused(lock, m, "ClearExperiment")) m->SetExperimentName("");
    });
}

// Returns 1 once the file is read and a method from it is set. The simulator must be out of use,
// as its settings are replaced.
KVX_SIMULATOR_API int LoadRunSpecs(int sim, const char* file)
{
    return GuardedExport(0, [&]() -> int {
        if (!SimulatorFromIndex(sim) || !file) return 0;
        platform::SingleLock lock(GlobalSimulationMutex());
        Simulator* simulator = SimulatorFromIndex(sim);
        if (!simulator || !LockSimulatorUnused(lock, simulator, "LoadRunSpecs")) return 0;
        std::vector<IntegrationMethod*> methods;
        CollectMethodsForVersion(simulator, methods, 1e9);
        // The result is an index into `methods`, so the list must stay as it was collected until
        // the method is set. A negative index means failure and leaves the integration method
        // alone.
        const int chosen = ReadOldRunSpecsFile(file, simulator, methods);
        if (chosen < 0) return 0;
        simulator->SetIntegrationMethod(methods[chosen]);
        return 1;
    });
}

// Nothing is returned, so a caller cannot tell whether the text was copied; the outcome of the
// copy shows in the message log.
KVX_SIMULATOR_API void ExperimentToClipboardFromWindowHandle(int model, platform::HWND window)
{
    GuardedExport([&] {
        // The window handle is an integer here and goes through uintptr_t to become the pointer
        // that names the clipboard's owner.
        if (Model* m = ModelFromIndex(model)) CopyExperimentDescription(*m, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(window)));
    });
}
