#pragma once
// The nine exports of a profile wizard plug-in, defined once for both: the
// plug-in names the function that describes it. Nothing thrown inside may
// cross the C boundary; a failing getter answers null, so that the host
// falls back to its cached text.

#include "MaskDll/editorexports.h"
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
    KVX_MASK_EDITOR_EXPORTS(2)                                                                                      \
    KVX_MASK_EXPORT void SetQuilletHeadingText(const char* text)                                                    \
    {                                                                                                               \
        Guarded([&] { Module().SetHeadingText(text); });                                                            \
    }                                                                                                               \
    KVX_MASK_EXPORT const char* GetQuilletHeadingText()                                                             \
    {                                                                                                               \
        return Guarded(static_cast<const char*>(nullptr), [&] { return Module().GetHeadingText(); });               \
    }
