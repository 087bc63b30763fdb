#pragma once
// The editor exports every plug-in framework gives its plug-ins, defined
// once: the ready message, the implementation, type and icon texts, and
// showing and closing the editor. Expanded where the framework has defined
// Module() (its editor module) and Guarded (its export guard); a getter
// that fails answers null, so that the host falls back to its cached text,
// and ShowEditor answers `failedShow`.

#include "MaskDll/maskeditor.h"
#include "exportguard.h"

#define KVX_MASK_EDITOR_EXPORTS(failedShow)                                                                         \
    KVX_MASK_EXPORT void RegisterReadyMessage(MaskWindow w, unsigned m, MaskWParam wp, MaskLParam lp)               \
    {                                                                                                               \
        Guarded([&] { Module().RegisterReadyMessage(w, m, wp, lp); });                                              \
    }                                                                                                               \
    KVX_MASK_EXPORT void SetQuilletImplementationText(const char* text)                                             \
    {                                                                                                               \
        Guarded([&] { Module().SetImplementationText(text); });                                                     \
    }                                                                                                               \
    KVX_MASK_EXPORT const char* GetQuilletImplementationText()                                                      \
    {                                                                                                               \
        return Guarded(static_cast<const char*>(nullptr), [&] { return Module().GetImplementationText(); });        \
    }                                                                                                               \
    KVX_MASK_EXPORT const char* GetQuilletTypeText()                                                                \
    {                                                                                                               \
        return Guarded(static_cast<const char*>(nullptr), [&] { return Module().GetTypeText(); });                  \
    }                                                                                                               \
    KVX_MASK_EXPORT const char* GetQuilletIconText()                                                                \
    {                                                                                                               \
        return Guarded(static_cast<const char*>(nullptr), [&] { return Module().GetIconText(); });                  \
    }                                                                                                               \
    KVX_MASK_EXPORT int ShowEditor() { return Guarded(int(failedShow), [&] { return Module().ShowEditor(); }); }    \
    KVX_MASK_EXPORT void CloseEditor()                                                                              \
    {                                                                                                               \
        Guarded([&] { Module().CloseEditor(); });                                                                   \
    }
