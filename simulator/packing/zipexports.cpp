/*
 * Offers the packing object to callers as plain functions on integer handles. An object lives in
 * one table from CreateZipInterface until ClearZipInterface deletes it, and the other functions
 * look it up there. The calls run inside GuardedExport, which is given a fallback result where one
 * is needed. With a handle that has no object, setters do nothing and collecting, packing and
 * unpacking return 0.
 */
#include "simulator/packing/zipexports.h"

#include <cstring>

#include "simulator/model/guardedexport.h"
#include "simulator/model/handletable.h"
#include "simulator/model/tables.h"
#include "simulator/packing/simzipinterface.h"

namespace {

// Handles are never reused, so a stale handle finds an empty slot.
HandleTable<SimZipInterface>& ZipInterfaceTable()
{
    static HandleTable<SimZipInterface> table;
    return table;
}

constexpr std::size_t kModelNameBuffer = 260;

}  // namespace

int CreateZipInterface()
{
    return GuardedExport(-1, [&]() -> int {
        auto* object = new SimZipInterface();
        const int handle = ZipInterfaceTable().Add(object);
        // An object the table did not accept has no handle to clear it by, so it is deleted here.
        if (handle < 0) delete object;
        return handle;
    });
}

int ClearZipInterface(int handle)
{
    return GuardedExport(0, [&]() -> int {
        // Deleting null does nothing, so a handle without an object also gives 1.
        delete ZipInterfaceTable().Release(handle);
        return 1;
    });
}

void SetZipInterfaceModel(int handle, int model)
{
    GuardedExport([&] {
        if (SimZipInterface* z = ZipInterfaceTable().Get(handle)) z->SetModel(ModelTable.Get(model));
    });
}

void SetZipInterfaceFileName(int handle, const char* name)
{
    GuardedExport([&] {
        if (SimZipInterface* z = ZipInterfaceTable().Get(handle)) z->SetZipFileName(name);
    });
}

int CollectZipInterfaceInformation(int handle)
{
    return GuardedExport(0, [&]() -> int {
        SimZipInterface* z = ZipInterfaceTable().Get(handle);
        return z ? z->CollectModelFileInformation() : 0;
    });
}

void AddZipInterfaceFileNameCombination(int handle, const char* name, const char* fullPath)
{
    GuardedExport([&] {
        if (SimZipInterface* z = ZipInterfaceTable().Get(handle))
            z->AddFileNameCombination(name ? name : "", fullPath ? fullPath : "");
    });
}

int ZipInterfacePack(int handle, const char* archiveName)
{
    return GuardedExport(0, [&]() -> int {
        SimZipInterface* z = ZipInterfaceTable().Get(handle);
        // A null name becomes an empty one, which makes Pack ask for the archive with a file
        // dialog.
        return z ? z->Pack(archiveName ? archiveName : "") : 0;
    });
}

int ZipInterfaceUnPack(int handle, const char* archiveName)
{
    return GuardedExport(0, [&]() -> int {
        SimZipInterface* z = ZipInterfaceTable().Get(handle);
        return z ? z->UnPack(archiveName ? archiveName : "") : 0;
    });
}

const char* ZipInterfaceGetModelFilename(int handle)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        // The text outlives the call because the buffer is static, but all handles share it: the
        // next call overwrites it, so callers must copy what they want to keep.
        static char buffer[kModelNameBuffer];
        SimZipInterface* z = ZipInterfaceTable().Get(handle);
        MyCString name;
        if (!z || !z->GetModelFileName(name)) return nullptr;
        // strncpy writes no terminator when the name fills the space, so the last byte is set by
        // hand; names are cut to 259 characters.
        std::strncpy(buffer, name, kModelNameBuffer - 1);
        buffer[kModelNameBuffer - 1] = '\0';
        return buffer;
    });
}
