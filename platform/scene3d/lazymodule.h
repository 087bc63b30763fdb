#pragma once
// The parts of the library that pull in large libraries (Mesa with its
// compiler, the X-file importer) live in modules of their own beside it,
// opened on first use so that programs linking the library start quickly.

#include <atomic>
#include <mutex>
#include <string>

#include "platform/scene3d/export.h"

namespace scene3d {

// The folder this library was loaded from (no trailing slash); empty, with
// the reason in why, when it cannot be told.
KVX_SCENE3D_API std::string LibraryFolder(std::string& why);

// Opens the module at path and resolves entry; null with the reason in why.
KVX_SCENE3D_API void* OpenModuleEntry(const std::string& path, const char* entry, std::string& why);

// One module of the library's folder, opened at most once. A module that
// cannot be opened is reported once through the error channel.
class KVX_SCENE3D_API LazyModule {
public:
    LazyModule(const char* fileName, const char* entryName) : file_(fileName), entryName_(entryName) {}
    LazyModule(const LazyModule&) = delete;
    LazyModule& operator=(const LazyModule&) = delete;

    // The resolved entry point, or null.
    void* Entry();
    // Why the module cannot be used; empty when it can.
    const std::string& Failure();

private:
    void Open();

    const char* file_;
    const char* entryName_;
    std::once_flag once_;
    void* entry_ = nullptr;
    std::string failure_;
    std::atomic<bool> told_{false};
};

}  // namespace scene3d
