/*
 * Lists the titles of a model's plots when the dialog opens and keeps the number of the chosen
 * line when OK is pressed. SetModel has to be called before the dialog opens, because the list is
 * filled at that moment; without a model it stays empty.
 */
#include "simulator/dialogs/plotchoosedialog.h"

#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/uidefs.h"
#include "simulator/model/model.h"
#include "simulator/plots/plottables.h"

using ui::ControlKind;

CPlotChooseDialog::CPlotChooseDialog(ui::CWnd* parent) : ui::CDialog(244, parent)
{
    SetCaption("Choose Plot");
    SetSize(180, 130);
    Declare(ControlKind::ListBox, kPlotListId, "", {8, 8, 172, 100}, ui::WS_TABSTOP | ui::WS_BORDER);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {66, 108, 116, 122}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {122, 108, 172, 122}, ui::WS_TABSTOP);
}

bool CPlotChooseDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    auto* list = Control<ui::CListBox>(kPlotListId);
    if (list && model_) {
        // The model's list holds plot numbers, but the result is a place in it: with plots 4, 7
        // and 9, choosing the last line gives 2, even when plot 7 is gone and its line is blank.
        for (const int index : model_->GetGraphPlots()) {
            std::string title;
            // A plot gone from the table keeps its line, so that the list's
            // places stay those of the model's list.
            if (Plot* plot = GetGraphPlot(index)) plot->GetTitle(title);
            list->AddString(title);
        }
    }
    return true;
}

void CPlotChooseDialog::OnOK()
{
    auto* list = Control<ui::CListBox>(kPlotListId);
    selection_ = list ? list->GetCurSel() : -1;
    ui::CDialog::OnOK();
}
