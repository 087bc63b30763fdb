/*
 * Bridges C-style calls, made of a model handle and plain strings, to the Model members that open
 * dialogs. An export looks the model up inside GuardedExport, turns the preset into a std::string,
 * calls the member and copies the chosen text out. The exports without a name parameter forward
 * null to their named counterparts. ChooseVariableForModel takes the same path for C++ callers,
 * but without the guard, and also hands on the cell and its size.
 */
#include "simulator/model/modelcommandexports.h"

#include "platform/messagebox.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"

namespace {

// A std::string may not be built from a null pointer, and null does arrive here: ShowHierarchy and
// ChooseParsInits pass it to mean no preselection.
std::string Preset(const char* name) { return name ? name : ""; }

}  // namespace

KVX_SIMULATOR_API const char* PopupVariablesDialog(int model, const char* name)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        Model* m = ModelFromIndex(model);
        if (!m) return nullptr;
        std::string chosen;
        double* cell = nullptr;
        int rows = 0, columns = 0;
        if (!m->PopupVariablesDialog(Preset(name), chosen, &cell, &rows, &columns, 0)) return nullptr;
        // Both sizes must be above zero for the choice to count as a whole matrix or vector: 3 by
        // 1 is refused with a message, while 0 by 0 goes through as a single value. The caller
        // sees the refusal as null, just like a cancel.
        if (rows > 0 && columns > 0) {
            platform::MessageBox("Cannot select complete matrices or vectors here for now", "message",
                                 platform::MB_OK);
            return nullptr;
        }
        return CopyToResultBuffer(chosen.c_str());
    });
}

KVX_SIMULATOR_API const char* ShowHierarchyOnName(int model, const char* name)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        Model* m = ModelFromIndex(model);
        if (!m || !m->ShowHierarchy(Preset(name))) return nullptr;
        // The empty text means the window opened; null is kept for failure, so callers must test
        // the pointer and not the length.
        return CopyToResultBuffer("");
    });
}

KVX_SIMULATOR_API const char* ShowHierarchy(int model) { return ShowHierarchyOnName(model, nullptr); }

KVX_SIMULATOR_API const char* ChooseModelName(int model, const char* name)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        Model* m = ModelFromIndex(model);
        std::string chosen;
        if (!m || !m->ChooseModelName(Preset(name), chosen, std::string())) return nullptr;
        return CopyToResultBuffer(chosen.c_str());
    });
}

KVX_SIMULATOR_API const char* ChooseParsInitsOnName(int model, const char* name)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        Model* m = ModelFromIndex(model);
        std::string chosen;
        double* cell = nullptr;
        int rows = 0, columns = 0;
        if (!m || !m->ChooseParsInitsOnName(Preset(name), chosen, &cell, &rows, &columns)) return nullptr;
        return CopyToResultBuffer(chosen.c_str());
    });
}

KVX_SIMULATOR_API int ShowParsInitsOnName(int model, const char* name)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->ShowParsInits(Preset(name));
    });
    return 0;
}

KVX_SIMULATOR_API int ChooseParsInits(int model) { return ShowParsInitsOnName(model, nullptr); }

KVX_SIMULATOR_API int ModelCheckForDialogMessage(int model, platform::HWND window, unsigned message,
                                                 platform::WPARAM wParam, platform::LPARAM lParam, std::uint32_t,
                                                 int, int)
{
    return GuardedExport(0, [&] {
        Model* m = ModelFromIndex(model);
        if (!m) return 0;
        // Only these four fields are filled in; the time and position the front end sends are left
        // unnamed above and go no further.
        platform::Message record;
        record.window = window;
        record.message = message;
        record.wParam = wParam;
        record.lParam = lParam;
        return m->CheckForDialogMessage(record);
    });
}

// The choice goes into a separate string first, so after a cancel or a refusal `name` still holds
// the preset it came with.
int ChooseVariableForModel(int model, std::string& name, double** cell, int* rows, int* columns)
{
    Model* m = ModelFromIndex(model);
    std::string chosen;
    if (!m || !m->PopupVariablesDialog(name, chosen, cell, rows, columns, 0)) return 0;
    name = chosen;
    return 1;
}
