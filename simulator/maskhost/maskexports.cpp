/*
 * Carries the front end's calls to the entry behind a handle and on to its plug-in. Each export
 * runs its body through GuardedExport, and those with a result pass a fallback value: -1 for an
 * index, 0 for a number, null for a text. Setters fill the entry's cache first and then tell the
 * plug-in; getters start from the cache and let the plug-in's answer replace it. An unknown handle
 * ends a call without reaching a plug-in.
 */
#include "simulator/maskhost/maskexports.h"

#include <cstring>
#include <string>

#include "simulator/maskhost/maskdlltable.h"
#include "simulator/model/guardedexport.h"

namespace {

using RegisterFn = void (*)(platform::HWND, unsigned, platform::WPARAM, platform::LPARAM);
using SetTextFn = void (*)(const char*);
using GetTextFn = const char* (*)();
using IntFn = int (*)();
using VoidFn = void (*)();

// The cache takes the text; the plug-in gets a heap copy that lives for the call.
int SetText(int handle, const char* text, std::string MaskDllEntry::*cache, const char* function)
{
    // A result of 0 has two meanings: there is no such entry, or the text was cached but the
    // plug-in has no such function. A null text is cached as an empty one.
    MaskDllEntry* entry = MaskDlls().Get(handle);
    if (!entry) return 0;
    entry->*cache = text ? text : "";
    auto set = reinterpret_cast<SetTextFn>(entry->Function(function));
    if (!set) return 0;
    const std::string& kept = entry->*cache;
    auto copy = std::make_unique<char[]>(kept.size() + 2);
    std::memcpy(copy.get(), kept.c_str(), kept.size() + 1);
    set(copy.get());
    return 1;
}

// A null answer from the plug-in keeps the cached text, but an empty one replaces it: with "Gain"
// cached and "" given, the result is empty. The answer is not written back to the cache.
const char* GetText(int handle, std::string MaskDllEntry::*cache, const char* function, bool nullWhenEmpty)
{
    MaskDllEntry* entry = MaskDlls().Get(handle);
    if (!entry) return nullptr;
    std::string text = entry->*cache;
    if (auto get = reinterpret_cast<GetTextFn>(entry->Function(function)))
        if (const char* given = get()) text = given;
    // The text is copied into the table's buffer, so the caller never holds the plug-in's own
    // pointer.
    return MaskDlls().Return(text, nullWhenEmpty);
}

}  // namespace

int DllMaskCreateEntry(const char* name, const char* libraryPath)
{
    return GuardedExport(-1, [&]() -> int {
        // A handle comes back even when the library was not loaded; setters then still fill the
        // cache, though they return 0.
        return MaskDlls().Create(name, libraryPath);
    });
}

int DllMaskGetIndexFromName(const char* name)
{
    return GuardedExport(-1, [&]() -> int {
        return MaskDlls().IndexOf(name);
    });
}

void DllMaskClearEntry(int handle)
{
    GuardedExport([&] {
        MaskDlls().Clear(handle);
    });
}

int DllMaskRegisterReadyMessage(int handle, platform::HWND window, unsigned message, platform::WPARAM wParam,
                                platform::LPARAM lParam)
{
    return GuardedExport(0, [&]() -> int {
        MaskDllEntry* entry = MaskDlls().Get(handle);
        if (!entry) return 0;
        if (auto f = reinterpret_cast<RegisterFn>(entry->Function("RegisterReadyMessage"))) f(window, message, wParam, lParam);
        // 1 means only that the entry exists; it is also returned when the plug-in has no function
        // to register with.
        return 1;
    });
}

int DllMaskSetQuilletIconText(int h, const char* t)
{
    return GuardedExport(0, [&]() -> int {
        // The member pointer and the function name must belong to the same text, as must those in
        // the matching getter; the compiler cannot check the pairing.
        return SetText(h, t, &MaskDllEntry::iconText, "SetQuilletIconText");
    });
}
int DllMaskSetQuilletTypeText(int h, const char* t)
{
    return GuardedExport(0, [&]() -> int {
        return SetText(h, t, &MaskDllEntry::typeText, "SetQuilletTypeText");
    });
}
int DllMaskSetQuilletHeadingText(int h, const char* t)
{
    return GuardedExport(0, [&]() -> int {
        return SetText(h, t, &MaskDllEntry::headingText, "SetQuilletHeadingText");
    });
}
int DllMaskSetQuilletImplementationText(int h, const char* t)
{
    return GuardedExport(0, [&]() -> int {
        return SetText(h, t, &MaskDllEntry::implementationText, "SetQuilletImplementationText");
    });
}

const char* DllMaskGetQuilletIconText(int h)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        return GetText(h, &MaskDllEntry::iconText, "GetQuilletIconText", false);
    });
}
const char* DllMaskGetQuilletTypeText(int h)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        return GetText(h, &MaskDllEntry::typeText, "GetQuilletTypeText", false);
    });
}
const char* DllMaskGetQuilletHeadingText(int h)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        // Heading and full text give null when empty, while the icon, type and implementation
        // texts give an empty string.
        return GetText(h, &MaskDllEntry::headingText, "GetQuilletHeadingText", true);
    });
}
const char* DllMaskGetQuilletImplementationText(int h)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        return GetText(h, &MaskDllEntry::implementationText, "GetQuilletImplementationText", false);
    });
}
const char* DllMaskGetFullQuilletText(int h)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        // No export here sets the cached full text, so without an answer from the plug-in the
        // result is null.
        return GetText(h, &MaskDllEntry::fullText, "GetFullQuilletText", true);
    });
}

int DllMaskGetPasteInParent(int h)
{
    return GuardedExport(0, [&]() -> int {
        MaskDllEntry* entry = MaskDlls().Get(h);
        if (!entry) return 0;
        auto f = reinterpret_cast<IntFn>(entry->Function("GetPasteInParent"));
        // 0 can be the plug-in's own answer or mean that the entry or function is missing.
        return f ? f() : 0;
    });
}

void DllMaskShowEditor(int h)
{
    GuardedExport([&] {
        MaskDllEntry* entry = MaskDlls().Get(h);
        if (!entry) return;
        if (auto f = reinterpret_cast<IntFn>(entry->Function("ShowEditor"))) f();
    });
}

// Only the editor is closed: the library stays loaded and the cached texts remain, unlike after
// DllMaskClearEntry.
void DllMaskCloseEditor(int h)
{
    GuardedExport([&] {
        MaskDllEntry* entry = MaskDlls().Get(h);
        if (!entry) return;
        if (auto f = reinterpret_cast<VoidFn>(entry->Function("CloseEditor"))) f();
    });
}

void ClearMaskDllTable()
{
    GuardedExport([&] {
        MaskDlls().ClearAll();
    });
}
