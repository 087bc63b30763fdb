// A test mask editor with all fourteen functions. Every call is appended to
// the text that the lParam of RegisterReadyMessage points to (a string the
// test owns), so the order of calls can be checked after unloading.

#include <string>

#include "MaskDll/maskeditor.h"

namespace {

std::string* sink = nullptr;
std::string icon, type, heading, implementation;
MaskReturnBuffer returned;
bool editorOpen = false;

void Note(const std::string& event)
{
    if (sink) *sink += event + ";";
}

struct ModuleExit {
    ~ModuleExit() { Note(editorOpen ? "exit with editor" : "exit"); }
} moduleExit;

}  // namespace

KVX_MASK_EXPORT void RegisterReadyMessage(MaskWindow window, unsigned message, MaskWParam wParam, MaskLParam lParam)
{
    sink = reinterpret_cast<std::string*>(lParam);
    Note("register " + std::to_string(window) + " " + std::to_string(message) + " " + std::to_string(wParam));
}
KVX_MASK_EXPORT void SetQuilletIconText(const char* t) { Note("set icon " + (icon = t)); }
KVX_MASK_EXPORT void SetQuilletTypeText(const char* t) { Note("set type " + (type = t)); }
KVX_MASK_EXPORT void SetQuilletHeadingText(const char* t) { Note("set heading " + (heading = t)); }
KVX_MASK_EXPORT void SetQuilletImplementationText(const char* t) { Note("set implementation " + (implementation = t)); }
KVX_MASK_EXPORT const char* GetQuilletIconText() { return returned.Return("plugin icon: " + icon); }
KVX_MASK_EXPORT const char* GetQuilletTypeText() { return returned.Return("plugin type: " + type); }
KVX_MASK_EXPORT const char* GetQuilletHeadingText() { return returned.Return("plugin heading: " + heading); }
KVX_MASK_EXPORT const char* GetQuilletImplementationText() { return returned.Return("plugin implementation: " + implementation); }
KVX_MASK_EXPORT const char* GetFullQuilletText() { return returned.Return("plugin full"); }
KVX_MASK_EXPORT int GetPasteInParent() { return 7; }
KVX_MASK_EXPORT int ShowEditor()
{
    editorOpen = true;
    Note("show");
    return 1;
}
KVX_MASK_EXPORT void CloseEditor()
{
    editorOpen = false;
    Note("close");
}
KVX_MASK_EXPORT void DeleteContents() { Note("delete contents"); }
