// The general mask editor: the smallest complete mask-editor plug-in. All
// state lives in this module, once per loaded library.

#include <memory>
#include <string>
#include <utility>

#include "MaskDll/blockmask/generaldialog.h"
#include "MaskDll/blockmask/generalsettings.h"
#include "MaskDll/maskeditor.h"
#include "exportguard.h"
#include "platform/messagebox.h"

namespace {

struct ModuleState {
    std::string iconText, typeText, headingText, implementationText;
    MaskReadyMessage ready;
    std::unique_ptr<GeneralDialog> editor;
    MaskReturnBuffer returned;

    void CloseEditor()
    {
        if (!editor) return;
        editor->DestroyWindow();
        editor.reset();
    }
    // Module exit: no editor outlives the code that runs it.
    ~ModuleState()
    {
        CloseEditor();
        returned.Free();
    }
};

ModuleState& State()
{
    static ModuleState state;
    return state;
}

void Copy(const char* text, std::string& into) { into = text ? text : ""; }

// An error thrown inside an export gives the export's neutral result and
// goes no further.
void IgnoreError(const char*) {}

constexpr kvx::ExportGuard<IgnoreError> GuardedExport{};

}  // namespace

KVX_MASK_EXPORT void RegisterReadyMessage(MaskWindow window, unsigned message, MaskWParam wParam, MaskLParam lParam)
{
    GuardedExport([&] {
        State().ready.Register(window, message, wParam, lParam);
    });
}

KVX_MASK_EXPORT void SetQuilletIconText(const char* text)
{
    GuardedExport([&] {
        Copy(text, State().iconText);
    });
}
KVX_MASK_EXPORT void SetQuilletTypeText(const char* text)
{
    GuardedExport([&] {
        Copy(text, State().typeText);
    });
}
KVX_MASK_EXPORT void SetQuilletHeadingText(const char* text)
{
    GuardedExport([&] {
        Copy(text, State().headingText);
    });
}
KVX_MASK_EXPORT void SetQuilletImplementationText(const char* text)
{
    GuardedExport([&] {
        Copy(text, State().implementationText);
    });
}

KVX_MASK_EXPORT const char* GetQuilletIconText()
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        return State().returned.Return(State().iconText);
    });
}
KVX_MASK_EXPORT const char* GetQuilletTypeText()
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        return State().returned.Return(State().typeText);
    });
}
KVX_MASK_EXPORT const char* GetQuilletHeadingText()
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        return State().returned.Return(State().headingText);
    });
}

// The text of what the dialog shows, also after OK or Cancel has hidden it.
KVX_MASK_EXPORT const char* GetQuilletImplementationText()
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        ModuleState& s = State();
        if (!s.editor) {
            s.returned.Free();
            return nullptr;
        }
        s.editor->UpdateData(true);
        return s.returned.Return(GeneralImplementationText(s.editor->option, s.editor->justAString));
    });
}

KVX_MASK_EXPORT int GetPasteInParent() { return 0; }

KVX_MASK_EXPORT int ShowEditor()
{
    return GuardedExport(0, [&]() -> int {
        ModuleState& s = State();
        s.CloseEditor();
        s.editor = std::make_unique<GeneralDialog>(s.ready);
        const std::vector<std::string> notes =
            ReadGeneralSettings(s.implementationText, s.editor->option, s.editor->justAString);
        if (!s.editor->Create(nullptr)) {
            s.editor.reset();
            return 0;
        }
        s.editor->ShowWindow(true);
        // The text is the user's (kept in the model): what was read
        // leniently is said when the editor opens on it.
        if (!notes.empty()) {
            std::string said = "The settings at the head of the block's implementation text were not read as written:";
            for (const std::string& n : notes) said += "\n" + n;
            platform::MessageBox(said.c_str(), "General Dialog", platform::MB_OK | platform::MB_ICONWARNING);
        }
        return 1;
    });
}

KVX_MASK_EXPORT void CloseEditor()
{
    GuardedExport([&] {
        State().CloseEditor();
    });
}
