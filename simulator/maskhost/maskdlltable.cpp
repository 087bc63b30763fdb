/*
 * Keeps the mask-editor entries and owns the plug-in library of each. Create resolves a library
 * name to a real path, loads it if its folder is permitted, and returns the index that Get later
 * turns back into the entry. Clear lets the plug-in close down before the entry's destructor frees
 * its library. Create also registers the shutdown step that clears the whole table.
 */
#include "simulator/maskhost/maskdlltable.h"

#include <cstring>
#include <filesystem>

#include "filehelpers.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"

namespace fs = std::filesystem;

namespace {

using VoidFn = void (*)();

void CallVoid(const MaskDllEntry& entry, const char* name)
{
    if (auto f = reinterpret_cast<VoidFn>(entry.Function(name))) f();
}

// Links and ".." are resolved, so folders are compared by where a file really lies. A path that
// does not exist gives an empty string.
std::string Canonical(const std::string& path)
{
    std::error_code ec;
    const fs::path p = fs::canonical(path, ec);
    return ec ? std::string() : p.string();
}

void ClearAtShutdown() { MaskDlls().ClearAll(); }

}  // namespace

MaskDllEntry::~MaskDllEntry()
{
    if (module) platform::FreeLibrary(module);
}

void* MaskDllEntry::Function(const char* function) const { return module ? GetProcAddressOrUnderscore(module, function) : nullptr; }

std::string TrustedMaskLibraryPath(const std::string& libraryPath)
{
    MyCString own;
    GetModuleDirectory(own);
    const std::string ownFolder = Canonical(static_cast<const char*>(own));
    if (ownFolder.empty()) return {};
    // The first candidate that exists decides: if it lies outside both folders, the search ends
    // without trying the next name.
    for (const std::string& candidate : platform::LibraryNameCandidates(libraryPath.c_str())) {
        const std::string real = Canonical(candidate);
        if (real.empty()) continue;
        const std::string folder = fs::path(real).parent_path().string();
        if (folder == ownFolder || folder == (fs::path(ownFolder) / "maskdll").string()) return real;
        return {};
    }
    return {};
}

int MaskDllTable::Create(const char* name, const char* libraryPath)
{
    auto entry = std::make_unique<MaskDllEntry>();
    entry->name = name ? name : "";
    entry->libraryPath = libraryPath ? libraryPath : "";
    const std::string trusted = TrustedMaskLibraryPath(entry->libraryPath);
    // An entry is made even when no library is loaded; its module then stays null. The warning is
    // for a path that exists but was refused, so a missing file is not logged here.
    if (!trusted.empty())
        entry->module = platform::LoadLibrary(trusted.c_str());
    else if (!Canonical(entry->libraryPath).empty())
        PostLogWarning(("Mask editor library not loaded (not in the installation's folder): " + entry->libraryPath)
                           .c_str());
    // Handles are ints, so the table stops at 2147483647 entries; the new entry is then destroyed,
    // which frees its library.
    if (entries.size() >= std::size_t(0x7fffffff)) return -1;
    entries.push_back(std::move(entry));
    SetShutdownStep(ShutdownStep::MaskDllEntries, ClearAtShutdown);
    return int(entries.size() - 1);
}

MaskDllEntry* MaskDllTable::Get(int handle) const
{
    if (handle < 0 || std::size_t(handle) >= entries.size()) return nullptr;
    return entries[std::size_t(handle)].get();
}

int MaskDllTable::IndexOf(const char* name) const
{
    if (!name) return -1;
    // Cleared slots are skipped, and among equal names the lowest index wins.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i] && entries[i]->name == name) return int(i);
    return -1;
}

void MaskDllTable::Clear(int handle)
{
    MaskDllEntry* entry = Get(handle);
    if (!entry) return;
    CallVoid(*entry, "CloseEditor");
    CallVoid(*entry, "DeleteContents");
    // The slot itself stays, so the handles of later entries keep their meaning.
    entries[std::size_t(handle)].reset();
}

// An open editor must not outlive its code: each plug-in closes its editor
// before its library is unloaded.
void MaskDllTable::ClearAll()
{
    for (std::size_t i = 0; i < entries.size(); ++i) Clear(int(i));
    // Numbering starts again at 0 after this, so an old handle could reach a new entry.
    entries.clear();
    returned.reset();
}

const char* MaskDllTable::Return(const std::string& text, bool nullWhenEmpty)
{
    // The pointer handed out before dies here, even when this call returns null.
    returned.reset();
    if (nullWhenEmpty && text.empty()) return nullptr;
    // The array starts zeroed, so the text ends in two zero bytes: "ab" takes four.
    returned = std::make_unique<char[]>(text.size() + 2);
    std::memcpy(returned.get(), text.c_str(), text.size() + 1);
    return returned.get();
}

MaskDllTable& MaskDlls()
{
    // Never destroyed: the shut-down clears it when the library is unloaded,
    // which comes after static destruction began (a table made at the first
    // entry would already be gone by then).
    static MaskDllTable* table = new MaskDllTable;
    return *table;
}
