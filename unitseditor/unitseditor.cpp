// The library's one export: the units editor, run modally.
#include "unitseditor/unitseditor.h"

#include <exception>

#include "unitseditor/quantitiesunitdialog.h"

extern "C" KVX_UNITSEDITOR_API int ShowQuantitiesUnitDialog()
{
    try {
        CQuantitiesUnitDialog dialog;
        return dialog.DoModal() == ui::IDOK ? 1 : 0;
    } catch (const std::exception&) {
        // Nothing may cross into a front end written in another language.
        return 0;
    }
}
