/*
 * Gives callers outside the library access to C-code generation through a model's handle. A map
 * keeps one generator per handle, so tokens set by AddCCodeKeyword and the target chosen in the
 * dialog are still there when GenerateCCode runs. The usual order is therefore keywords, dialog,
 * generation; without a chosen target nothing is generated. The exported functions run their
 * bodies inside GuardedExport, with the failure value as its first argument where there is a
 * result.
 */
#include "simulator/codegen/ccodeexports.h"

#include <map>
#include <memory>
#include <mutex>

#include "simulator/app/dialoghost.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/codegen/ccodegenerator.h"
#include "simulator/dialogs/ccodegenerationdialog.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"

namespace {

// Model handles are never reused, so a generator kept by handle cannot pass
// to another model.
std::mutex generatorsMutex;
// Reached only with generatorsMutex held.
std::map<int, std::unique_ptr<CCodeGenerator>>& Generators()
{
    static std::map<int, std::unique_ptr<CCodeGenerator>> generators;
    return generators;
}

}  // namespace

// The mutex covers the lookup and creation, not the use of the returned pointer. The pointer stays
// good while other generators are added, but DeleteGeneratorOfModel destroys the object, so it
// must not be kept across a clearing of the model.
CCodeGenerator* GeneratorOfModel(int model)
{
    if (!ModelTable.Get(model)) return nullptr;
    std::lock_guard<std::mutex> guard(generatorsMutex);
    std::unique_ptr<CCodeGenerator>& slot = Generators()[model];
    if (!slot) {
        slot = std::make_unique<CCodeGenerator>();
        // This function outlives the call, so it holds the handle by value and looks the model up
        // each time; a model that has gone gives an empty name.
        slot->SetExperimentNameSource([model] {
            std::string name;
            if (Model* m = ModelTable.Get(model)) m->GetExperimentName(name);
            return name;
        });
    }
    return slot.get();
}

void DeleteGeneratorOfModel(int model)
{
    std::lock_guard<std::mutex> guard(generatorsMutex);
    Generators().erase(model);
}

// A null keyword clears the tokens instead of setting one; a null value is stored as an empty
// text.
void AddCCodeKeyword(int model, const char* keyword, const char* value)
{
    GuardedExport([&] {
        CCodeGenerator* generator = GeneratorOfModel(model);
        if (!generator) return;
        if (!keyword)
            generator->ClearTokens();
        else
            generator->SetToken(keyword, value ? value : "");
    });
}

int ShowCCodeDialog(int model)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelTable.Get(model);
        if (!m) return 0;
        // The lock object lives until the dialog has closed, whereas GenerateCCode lets its own go
        // right after the idle check.
        platform::SingleLock lock(GlobalSimulationMutex());
        if (!m->TryLockIdle(lock)) {
            PostLogError("Simulation Still running: Stop simulation first.");
            return 0;
        }
        CCodeGenerator* generator = GeneratorOfModel(model);
        if (!generator->LoadTargets()) {
            PostLogError("Error Reading target initialization file. Look at (Tools | Options | Code Generation )");
            return 0;
        }
        if (RunCCodeGenerationDialog(model, *generator)) return 1;
        LogCancelledDialog("ShowCCodeDialog", "C-Code Generation");
        return 0;
    });
}

const char* GetCCodeSubmodelName(int model)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        CCodeGenerator* generator = GeneratorOfModel(model);
        const CCodeTarget* target = generator ? generator->GetSelectedTarget() : nullptr;
        // The target's string is freed when the targets are loaded again, so the caller gets a
        // copy.
        return target ? CopyToResultBuffer(target->GetSubmodelName().c_str()) : nullptr;
    });
}

int GetCCodeNewLineCharacter(int model)
{
    return GuardedExport(-1, [&]() -> int {
        CCodeGenerator* generator = GeneratorOfModel(model);
        const CCodeTarget* target = generator ? generator->GetSelectedTarget() : nullptr;
        return target ? target->GetLineEnd() : -1;
    });
}

int GenerateCCode(int model)
{
    return GuardedExport(0, [&]() -> int {
        CCodeGenerator* generator = GeneratorOfModel(model);
        if (!generator) return 0;
        // Code is generated from an idle model only, as the dialog is shown;
        // a run taken after this check goes on beside the generation, which
        // reads nothing of it.
        if (Model* m = ModelTable.Get(model)) {
            platform::SingleLock lock(GlobalSimulationMutex());
            if (!m->TryLockIdle(lock)) {
                PostLogError("Simulation Still running: Stop simulation first.");
                return 0;
            }
        }
        // The target is chosen in the C-code dialog (ShowCCodeDialog).
        if (!generator->GetSelectedTarget()) {
            PostLogWarning("GenerateCCode: no target is chosen (the \"C-Code Generation\" dialog of ShowCCodeDialog "
                           "chooses one); nothing was generated");
            return 0;
        }
        // Marked as a long call of the model: StopSimulation ends it, the
        // old files kept.
        Model* m = ModelTable.Get(model);
        std::unique_ptr<Model::CallMark> mark;
        if (m) {
            mark = std::make_unique<Model::CallMark>(*m);
            mark->Begin();
            generator->SetStopCheck([&mark] { return mark->Look("generating"); });
        }
        // Declared after `mark`, so it is destroyed first: the stop check, which refers to `mark`,
        // is taken out of the generator before the mark goes, also when Generate throws.
        struct Unset {
            CCodeGenerator& generator;
            ~Unset() { generator.SetStopCheck(nullptr); }
        } unset{*generator};
        return generator->Generate();
    });
}
