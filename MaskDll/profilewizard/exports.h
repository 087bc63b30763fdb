#pragma once
// The nine exports of a profile wizard plug-in, defined once for both: the
// plug-in names the function that describes it. Nothing thrown inside may
// cross the C boundary; a failing getter answers null, so that the host
// falls back to its cached text.

#include "MaskDll/maskeditor.h"
#include "MaskDll/profilewizard/wizard.h"
#include "exportguard.h"

namespace profiles {
inline void IgnoreExportError(const char*) {}
}  // namespace profiles

#define KVX_PROFILE_WIZARD_EXPORTS(describe)                                                                        \
    namespace {                                                                                                     \
    profiles::WizardModule& Module()                                                                                \
    {                                                                                                               \
        static profiles::WizardModule module(describe());                                                          \
        return module;                                                                                              \
    }                                                                                                               \
    constexpr kvx::ExportGuard<profiles::IgnoreExportError> Guarded{};                                              \
    }                                                                                                               \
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
    KVX_MASK_EXPORT void SetQuilletHeadingText(const char* text)                                                    \
    {                                                                                                               \
        Guarded([&] { Module().SetHeadingText(text); });                                                            \
    }                                                                                                               \
    KVX_MASK_EXPORT const char* GetQuilletHeadingText()                                                             \
    {                                                                                                               \
        return Guarded(static_cast<const char*>(nullptr), [&] { return Module().GetHeadingText(); });               \
    }                                                                                                               \
    KVX_MASK_EXPORT int ShowEditor() { return Guarded(int(2), [&] { return Module().ShowEditor(); }); }             \
    KVX_MASK_EXPORT void CloseEditor()                                                                              \
    {                                                                                                               \
        Guarded([&] { Module().CloseEditor(); });                                                                   \
    }
