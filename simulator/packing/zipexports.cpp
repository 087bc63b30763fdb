#include "simulator/packing/zipexports.h"

#include <cstring>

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
    auto* object = new SimZipInterface();
    const int handle = ZipInterfaceTable().Add(object);
    if (handle < 0) delete object;
    return handle;
}

int ClearZipInterface(int handle)
{
    delete ZipInterfaceTable().Release(handle);
    return 1;
}

void SetZipInterfaceModel(int handle, int model)
{
    if (SimZipInterface* z = ZipInterfaceTable().Get(handle)) z->SetModel(ModelTable.Get(model));
}

void SetZipInterfaceFileName(int handle, const char* name)
{
    if (SimZipInterface* z = ZipInterfaceTable().Get(handle)) z->SetZipFileName(name);
}

int CollectZipInterfaceInformation(int handle)
{
    SimZipInterface* z = ZipInterfaceTable().Get(handle);
    return z ? z->CollectModelFileInformation() : 0;
}

void AddZipInterfaceFileNameCombination(int handle, const char* name, const char* fullPath)
{
    if (SimZipInterface* z = ZipInterfaceTable().Get(handle))
        z->AddFileNameCombination(name ? name : "", fullPath ? fullPath : "");
}

int ZipInterfacePack(int handle, const char* archiveName)
{
    SimZipInterface* z = ZipInterfaceTable().Get(handle);
    return z ? z->Pack(archiveName ? archiveName : "") : 0;
}

int ZipInterfaceUnPack(int handle, const char* archiveName)
{
    SimZipInterface* z = ZipInterfaceTable().Get(handle);
    return z ? z->UnPack(archiveName ? archiveName : "") : 0;
}

const char* ZipInterfaceGetModelFilename(int handle)
{
    static char buffer[kModelNameBuffer];
    SimZipInterface* z = ZipInterfaceTable().Get(handle);
    MyCString name;
    if (!z || !z->GetModelFileName(name)) return nullptr;
    std::strncpy(buffer, name, kModelNameBuffer - 1);
    buffer[kModelNameBuffer - 1] = '\0';
    return buffer;
}
