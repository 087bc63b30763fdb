/*
 * Opens the two property sheets for outside callers, each inside GuardedExport; the model's sheet
 * is reached through a handle that is looked up first.
 */
#include "simulator/model/propertysheetexports.h"

#include "simulator/dialogs/generalpropertiessheet.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"

KVX_SIMULATOR_API void SimSpecsDialog(int model)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->SimSpecsDialog();
    });
}

KVX_SIMULATOR_API int GeneralPropertiesDialog(int firstPage)
{
    return GuardedExport(0, [&] { return ShowGeneralPropertiesSheet(firstPage); });
}
