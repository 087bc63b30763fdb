/*
 * Builds and hands out the list of variables a model declares. Declare appends entries to a
 * description; the Model members copy the kept description while holding the simulation lock, and
 * the exports put that copy into the caller's object. The plain export is the interruptible one
 * without a stop function.
 */
#include "simulator/model/modeldescription.h"

#include "simulator/app/simulatorapp.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"

// The names "a", "b", "c" give name "a" with aliases "b" and "c". An empty list still adds an
// entry, without a name.
void ModelDescription::Declare(char kind, int arithmeticType, const std::vector<std::string>& names)
{
    DeclaredVariable v;
    v.kind = kind;
    v.arithmeticType = arithmeticType;
    if (!names.empty()) {
        v.name = names.front();
        v.aliases.assign(names.begin() + 1, names.end());
    }
    variables.push_back(std::move(v));
}

ModelDescription Model::GetDescription()
{
    platform::SingleLock lock(GlobalSimulationMutex(), true);
    return description;
}

bool Model::CopyDescription(ModelDescription& copy, const std::function<bool()>& stopAsked)
{
    platform::SingleLock lock(GlobalSimulationMutex(), true);
    copy.modelName = description.modelName;
    copy.variables.clear();
    copy.variables.reserve(description.variables.size());
    for (std::size_t i = 0; i < description.variables.size(); ++i) {
        // Place 0 is included, so the question comes once before anything is copied; 10000
        // variables ask at 0, 4096 and 8192. The lock is held meanwhile, so stopAsked must not
        // wait for a thread that needs it.
        if (i % 4096 == 0 && stopAsked()) {
            copy = ModelDescription();
            return false;
        }
        copy.variables.push_back(description.variables[i]);
    }
    return true;
}

KVX_SIMULATOR_API int GetModelDescription(int model, ModelDescription* description)
{
    return GetModelDescriptionUntil(model, description, nullptr);
}

KVX_SIMULATOR_API int GetModelDescriptionUntil(int model, ModelDescription* description, int (*stopAsked)(void))
{
    return GuardedExport(0, [&]() -> int {
        if (!description) return 0;
        *description = ModelDescription();
        Model* m = ModelFromIndex(model);
        if (!m) return 0;
        if (!stopAsked) {
            *description = m->GetDescription();
            return 1;
        }
        // A stopped copy becomes -1 so that it stays distinct from the 0 of an unknown model or a
        // null description.
        return m->CopyDescription(*description, [stopAsked] { return stopAsked() != 0; }) ? 1 : -1;
    });
}
