#pragma once
// Where the engine link library is loaded from, for the kernel's bridge and
// the main library's own link: an absolute name as given, any other name in
// the folder of the library that asks (the installation's library folder).
// Never a search by the loader or in the current folder. Inline, so that the
// folder is that of the library the caller is built into.

#include <string>

#include "filehelpers.h"
#include "mycstring.h"
#include "platform/paths.h"

// The link library of the installation.
inline constexpr const char* defaultMatlabLinkLibrary = "libmatlink.so";

// The absolute path to load, or "" when there is none.
inline std::string MatlabLinkLibraryPath(const char* name)
{
    if (!name || !*name) return "";
    if (platform::IsAbsoluteStoredPath(name)) return name;
    MyCString folder;
    GetModuleDirectory(folder);
    if (folder.IsEmpty() || !platform::IsAbsoluteStoredPath(folder)) return "";
    return std::string(static_cast<const char*>(folder)) + "/" + name;
}
