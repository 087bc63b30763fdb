#include "simulator/model/unitseditorexport.h"

#include "simulator/model/guardedexport.h"
#include "simulator/model/libraryunits.h"
#include "unitseditor/unitseditor.h"

KVX_SIMULATOR_API int ShowQuantsUnitDialog()
{
    return GuardedExport(0, [] {
        const int result = ShowQuantitiesUnitDialog();
        // Saved or not (the close box may have saved too), the file is read
        // again: one read, and never a stale database after a save.
        ReloadLibraryUnits();
        return result;
    });
}
