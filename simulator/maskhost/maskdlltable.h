#pragma once
// The mask-editor host: one entry per block being edited, each with the
// plug-in library it loaded and a cached copy of every text the front end
// set. Plug-in functions are looked up by name at each call; a missing
// function or library makes the call a no-op and getters answer from the
// cache. Plug-ins load only from the library's own folder or its "maskdll"
// subfolder: a model names its editor's library, and a model from elsewhere
// must not run code of its own choosing.

#include <memory>
#include <string>
#include <vector>

#include "platform/dynlib.h"

struct MaskDllEntry {
    MaskDllEntry() = default;
    MaskDllEntry(const MaskDllEntry&) = delete;
    MaskDllEntry& operator=(const MaskDllEntry&) = delete;
    ~MaskDllEntry();

    // The plug-in's function of that name (plain, then with "_"), or null.
    void* Function(const char* name) const;

    std::string iconText, typeText, headingText, implementationText, fullText;
    std::string name;
    std::string libraryPath;
    platform::LibraryHandle module = nullptr;
};

// The table: a handle is an index; a cleared slot stays empty.
class MaskDllTable {
public:
    int Create(const char* name, const char* libraryPath);
    MaskDllEntry* Get(int handle) const;
    int IndexOf(const char* name) const;
    // Calls CloseEditor and DeleteContents, unloads, empties the slot.
    void Clear(int handle);
    // Every entry as Clear does, then the table is emptied.
    void ClearAll();
    // The host's one return buffer: null for an empty text when asked.
    const char* Return(const std::string& text, bool nullWhenEmpty);

private:
    std::vector<std::unique_ptr<MaskDllEntry>> entries;
    std::unique_ptr<char[]> returned;
};

MaskDllTable& MaskDlls();

// The real path of the plug-in file a stored library name maps to when it
// lies in a trusted folder (the module folder of this library, or its
// "maskdll" subfolder); empty otherwise.
std::string TrustedMaskLibraryPath(const std::string& libraryPath);
