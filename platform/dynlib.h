#pragma once
// Libraries loaded at run time (plug-ins, user libraries). A Windows library
// name from stored data ("x.dll", backslashes) is mapped: separators become
// '/', then "x.so", "libx.so" (in the same folder) and the name as given are
// tried in that order. Libraries are opened with RTLD_NOW | RTLD_LOCAL.

#include <string>
#include <vector>

#include "platform/export.h"

namespace platform {

using LibraryHandle = void*;

// The names tried for a stored library name, in order. A file name without
// any extension (Windows would have added ".dll") is tried as given, then
// with ".so", then as "lib<name>.so"; a name with another extension only as
// given.
KVX_PLATFORM_API std::vector<std::string> LibraryNameCandidates(const char* name);

// Opens a library; null on failure, with the loader's text in *error when
// given (the text of the first candidate that exists, else of the last).
KVX_PLATFORM_API LibraryHandle LoadLibrary(const char* name, std::string* error = nullptr);

// Closes a library opened by LoadLibrary; false on failure.
KVX_PLATFORM_API bool FreeLibrary(LibraryHandle library);

// The address of the symbol of exactly that name, or null.
KVX_PLATFORM_API void* GetProcAddress(LibraryHandle library, const char* name);

// The full file name of the loaded module that holds an address (a function
// or variable of that module); empty when the loader cannot tell.
KVX_PLATFORM_API std::string ModuleFileName(const void* address);

// The module handle of the loaded module that holds an address, as
// LoadLibrary would give it (the same handle dlopen gives for that file);
// null when the loader cannot tell. Adds no reference.
KVX_PLATFORM_API LibraryHandle ModuleHandle(const void* address);

}  // namespace platform
