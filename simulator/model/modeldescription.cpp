#include "simulator/model/modeldescription.h"

#include "simulator/app/simulatorapp.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"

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

KVX_SIMULATOR_API int GetModelDescription(int model, ModelDescription* description)
{
    return GuardedExport(0, [&]() -> int {
        if (!description) return 0;
        *description = ModelDescription();
        Model* m = ModelFromIndex(model);
        if (!m) return 0;
        *description = m->GetDescription();
        return 1;
    });
}
