/*
 * Shows nine option pages in one modal sheet and brings the loaded models up to date afterwards.
 * The caller's page number becomes a tab index, and the pages are locals that outlive the modal
 * loop, so the sheet can hold plain pointers to them. A result of 0 skips the second pass over the
 * models.
 */
#include "simulator/dialogs/generalpropertiessheet.h"

#include <iterator>

#include "platform/ui/propertysheet.h"
#include "simulator/dialogs/generalpropertypages.h"
#include "simulator/dialogs/processingpage.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"

namespace {

template <class Action>
void ForEachModel(Action action)
{
    const int n = ModelTable.Count();
    for (int i = 0; i < n; ++i)
        if (Model* m = ModelTable.Get(i)) action(*m);
}

}  // namespace

int GeneralPropertiesPageIndex(int firstPage)
{
    // Sheet order: Editor, Auto Recovery, Processing, Units, Simulator,
    // Linearization, Plots, Code Generation, General.
    static const int kIndexOfPage[] = {0, 2, 4, 5, 8, 3, 7, 6, 1};
    // The subscript is the caller's number and the value is the place in the AddPage list below,
    // so both orders must change together: 2 (Simulator) gives 4, while -1 and 9 give 0.
    return firstPage >= 0 && firstPage < static_cast<int>(std::size(kIndexOfPage)) ? kIndexOfPage[firstPage] : 0;
}

int ShowGeneralPropertiesSheet(int firstPage)
{
    ForEachModel([](Model& m) { m.CloseModelWindows(); });
    CGraphEditorPropertyPage editor;
    CAutosavePropertyPage autosave;
    CProcessingPage processing;
    CUnitPropertyPage units;
    CSimulatorPropertyPage simulator;
    CLinearizationPropertyPage linearization;
    CPlotPropertiesPage plots;
    CCCodePropertiesPage codeGeneration;
    CGeneralPropertiesPage general;
    ui::CPropertySheet sheet(kGeneralPropertiesCaption, nullptr, GeneralPropertiesPageIndex(firstPage));
    for (ui::CPropertyPage* page : std::initializer_list<ui::CPropertyPage*>{
             &editor, &autosave, &processing, &units, &simulator, &linearization, &plots, &codeGeneration, &general})
        sheet.AddPage(page);
    if (sheet.DoModal() != ui::IDOK) return 0;
    ForEachModel([](Model& m) { m.ReadSettings(); });
    return 1;
}
