/*
 * Lets the user pick a code generation target, its submodel and its output folder. pending_ holds
 * one pair of texts per target, in the generator's order. ApplyFields stores the edit fields under
 * selected_; RefreshFields then takes selected_ anew from the list and fills the fields. The
 * handlers keep to this order, or typed text would be lost or land on another target. OnOK alone
 * passes the texts to the targets, so Cancel leaves them untouched, and it saves the choice in the
 * profile for RestoreSettings.
 */
#include "simulator/dialogs/ccodegenerationdialog.h"

#include <strings.h>

#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/uihost.h"
#include "platform/ui/bitmaps.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/uidefs.h"
#include "simulator/codegen/ccodegenerator.h"
#include "simulator/dialogs/variablechoosers.h"
#include "simulator/model/tables.h"

using ui::ControlKind;

namespace {

constexpr int kStatic = -1;
constexpr char kSection[] = "CCodeDialog";
constexpr char kWarningCaption[] = "Korvex CCode Generation";
constexpr std::size_t kMaxRowText = 1024;

}  // namespace

CCodeGenerationDialog::CCodeGenerationDialog(Model* model, CCodeGenerator& generator, ui::CWnd* parent)
    : ui::CDialog(205, parent), model_(model), generator_(generator)
{
    SetCaption("C-Code Generation");
    SetSize(260, 236);
    Declare(ControlKind::ListView, kTargetListId, "", {8, 8, 252, 90},
            ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS | ui::LVS_NOCOLUMNHEADER | ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, kStatic, "Description", {8, 94, 252, 130});
    Declare(ControlKind::Static, kDescriptionId, "", {14, 104, 246, 126});
    Declare(ControlKind::Static, kSubmodelLabelId, "Submodel:", {8, 138, 70, 148});
    Declare(ControlKind::Edit, kSubmodelId, "", {72, 136, 217, 148}, ui::ES_READONLY | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kSelectId, "Select", {220, 135, 252, 149}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kStatic, "Output Directory:", {8, 156, 70, 166});
    Declare(ControlKind::Edit, kFolderId, "", {72, 154, 217, 166}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kBrowseId, "Browse", {220, 153, 252, 167}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kConvertedLabelId, "Converted Output Directory Name:", {8, 172, 200, 182});
    Declare(ControlKind::Static, kConvertedId, "Converted Target Dir Name", {8, 184, 252, 194});
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {90, 214, 140, 228}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {146, 214, 196, 228}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "Help", {202, 214, 252, 228}, ui::WS_TABSTOP);

    OnNotify(kTargetListId, ui::NM_CLICK, [this](ui::NMHDR&) -> ui::LRESULT {
        // The fields belong to the target selected until now.
        ApplyFields();
        RefreshFields();
        return 0;
    });
    // Moving into one field stores what was typed in the other and updates the converted folder
    // name shown below.
    for (int id : {kFolderId, kSubmodelId})
        OnCommand(id, ui::EN_SETFOCUS, [this] {
            ApplyFields();
            RefreshFields();
        });
    OnCommand(kSelectId, ui::BN_CLICKED, [this] { Select(); });
    OnCommand(kBrowseId, ui::BN_CLICKED, [this] { Browse(); });
    OnCommand(kHelpId, ui::BN_CLICKED,
              [] { platform::ShowHelpTopic("Simulator.chm", "Tools/CcodeGeneration/CCodeGeneration.htm"); });
}

CCodeGenerationDialog::~CCodeGenerationDialog() = default;

bool CCodeGenerationDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    SetIcon(187);
    const int size = platform::GetProfileInt("tools\\code generation", "smallIcons", 0) ? 16 : 32;
    auto* list = Control<ui::CListCtrl>(kTargetListId);
    // Emptied first, so that if the dialog is initialised again the indexes of pending_ and
    // images_ still match those of the targets.
    pending_.clear();
    pictures_.clear();
    images_.DeleteImageList();
    // Masked: a picture's transparent pixels show the row's own ground (white, or the
    // highlight of the chosen row) rather than a white square.
    images_.Create(size, size, ui::ILC_COLOR | ui::ILC_MASK, generator_.GetTargetCount(), 0);
    for (int i = 0; i < generator_.GetTargetCount(); ++i) {
        const CCodeTarget* target = generator_.GetTarget(i);
        // Starts from the target's present values, so targets the user never selects get the same
        // texts back in OnOK.
        pending_.push_back({target->GetSubmodelName(), target->GetTargetDirectory()});
        ListPicture picture;
        picture.size = size;
        std::string iconPath;
        if (target->GetIconPath(iconPath))
            if (std::unique_ptr<IconFile> file = IconFileReader(iconPath))
                picture.icon = CreateIconFromImage(file->images.empty() ? nullptr : &file->images[0]);
        // Exactly one image is added per target, the default icon standing in when none could be
        // made from a file. Skipping one would shift the pictures of the rows after it, since row
        // i uses image i.
        if (picture.icon) {
            images_.Add(picture.icon->pixels, picture.icon->width, picture.icon->height);
        } else {
            const ui::BitmapResource* fallback = ui::FindIconResource(kDefaultIconId, size);
            images_.Add(fallback->pixels, fallback->width, fallback->height);
        }
        pictures_.push_back(std::move(picture));
    }
    list->SetImageList(&images_, ui::LVSIL_SMALL);
    list->InsertColumn(0, "Target Name", ui::LVCFMT_LEFT, 225);
    for (int i = 0; i < generator_.GetTargetCount(); ++i) {
        std::string text = generator_.GetTarget(i)->GetTargetName();
        if (text.size() > kMaxRowText) text.resize(kMaxRowText);
        const int row = list->InsertItem(i, text, i);
        // The target's index travels with the row, and RefreshFields reads it back from there
        // rather than trusting the row number.
        list->SetItemData(row, static_cast<std::uintptr_t>(i));
    }
    // Must come before RefreshFields, which finds the current target through the list's selection.
    if (list->GetItemCount() > 0) list->SetItemState(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    RefreshFields();
    RestoreSettings();
    return true;
}

void CCodeGenerationDialog::RestoreSettings()
{
    const std::string submodel = platform::GetProfileString(kSection, "SubmodelName", "");
    const std::string targetName = platform::GetProfileString(kSection, "TargetName", "");
    auto* list = Control<ui::CListCtrl>(kTargetListId);
    // The saved name is compared without regard to case and the first match wins. If no target has
    // it any more, the first row stays selected.
    for (int row = 0; row < list->GetItemCount(); ++row)
        if (strcasecmp(list->GetItemText(row, 0).c_str(), targetName.c_str()) == 0) {
            list->SetItemState(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
            list->EnsureVisible(row);
            // Makes selected_ the matched target before the submodel is stored below; otherwise
            // the name would go to the first one.
            RefreshFields();
            break;
        }
    if (!submodel.empty()) {
        SetDlgItemText(kSubmodelId, submodel);
        ApplyFields();
        RefreshFields();
    }
}

void CCodeGenerationDialog::ApplyFields()
{
    // With no target selected there is nowhere to store the texts.
    if (selected_ < 0 || selected_ >= static_cast<int>(pending_.size())) return;
    pending_[static_cast<std::size_t>(selected_)] = {GetDlgItemText(kSubmodelId), GetDlgItemText(kFolderId)};
}

void CCodeGenerationDialog::RefreshFields()
{
    auto* list = Control<ui::CListCtrl>(kTargetListId);
    const int row = list->GetNextItem(-1, ui::LVNI_SELECTED);
    selected_ = row < 0 ? -1 : static_cast<int>(list->GetItemData(row));
    // Relies on GetTarget giving null for -1; the fields are then emptied and disabled.
    const CCodeTarget* target = generator_.GetTarget(selected_);
    std::string submodel, folder, description, converted;
    const bool haveTarget = target != nullptr;
    const bool submodelWanted = haveTarget && target->GetSubmodelSelection() != 0;
    if (haveTarget) {
        const Pending& fields = pending_[static_cast<std::size_t>(selected_)];
        // A target that takes no submodel shows an empty name, which the next ApplyFields stores
        // for it.
        submodel = submodelWanted ? fields.submodel : std::string();
        folder = fields.folder;
        description = target->GetDescription().empty() ? "No Description" : target->GetDescription();
        generator_.Substitute(folder, converted);
    }
    for (int id : {kSubmodelLabelId, kSubmodelId, kSelectId}) EnableDlgItem(id, submodelWanted);
    for (int id : {kFolderId, kBrowseId}) EnableDlgItem(id, haveTarget);
    // The converted name is shown only where Substitute changed something; a folder with nothing
    // to replace would just appear twice.
    const bool showConverted = haveTarget && converted != folder;
    ShowDlgItem(kConvertedLabelId, showConverted);
    ShowDlgItem(kConvertedId, showConverted);
    SetDlgItemText(kSubmodelId, submodel);
    SetDlgItemText(kDescriptionId, description);
    SetDlgItemText(kFolderId, folder);
    SetDlgItemText(kConvertedId, converted);
}

void CCodeGenerationDialog::Select()
{
    // The chooser is supplied from outside, by RunCCodeGenerationDialog; without one the button
    // does nothing.
    if (!chooseSubmodel) return;
    ApplyFields();
    std::string chosen;
    if (!chooseSubmodel(GetDlgItemText(kSubmodelId), chosen)) return;
    SetDlgItemText(kSubmodelId, chosen);
    // Stored before the refresh, which would otherwise put the old name from pending_ back into
    // the field.
    ApplyFields();
    RefreshFields();
}

void CCodeGenerationDialog::Browse()
{
    ApplyFields();
    platform::FolderBrowserRequest request;
    // Opens at the folder after substitution, read from the control, which RefreshFields fills
    // even while it is hidden. The chosen path then replaces the text in the folder field, with
    // any parts meant for substitution.
    request.initialFolder = GetDlgItemText(kConvertedId);
    std::string chosen;
    if (!platform::CurrentUiHost().BrowseForFolder(request, chosen)) return;
    SetDlgItemText(kFolderId, chosen);
    ApplyFields();
    RefreshFields();
}

void CCodeGenerationDialog::OnOK()
{
    ApplyFields();
    RefreshFields();
    const CCodeTarget* target = generator_.GetTarget(selected_);
    // With no target selected the dialog simply stays open.
    if (!target) return;
    // The reference stays valid to the end, since nothing below changes pending_ itself.
    const Pending& fields = pending_[static_cast<std::size_t>(selected_)];
    const char* warning = nullptr;
    // Only the selected target is checked; others may lack a submodel or folder. A warning returns
    // before anything is written, so the user can correct the fields and try again.
    if (target->GetSubmodelSelection() && fields.submodel.empty())
        warning = "Submodel name is not specified";
    else if (fields.folder.empty())
        warning = "Target Directory is not specified";
    if (warning) {
        platform::MessageBox(warning, kWarningCaption, platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    // Only now do the choices reach the targets and the generator.
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        CCodeTarget* each = generator_.GetTarget(static_cast<int>(i));
        each->SetTargetDirectory(pending_[i].folder);
        // The selected target's submodel is left out here and set after SelectTarget.
        if (static_cast<int>(i) != selected_) each->SetSubmodelName(pending_[i].submodel);
    }
    generator_.SelectTarget(selected_);
    generator_.GetTarget(selected_)->SetSubmodelName(fields.submodel);
    platform::WriteProfileString(kSection, "SubmodelName", fields.submodel.c_str());
    // Saved by name, not by index, so the choice is found again even if the targets come in
    // another order next time.
    platform::WriteProfileString(kSection, "TargetName", target->GetTargetName().c_str());
    ui::CDialog::OnOK();
}

int RunCCodeGenerationDialog(int model, CCodeGenerator& generator)
{
    CCodeGenerationDialog dialog(ModelTable.Get(model), generator);
    // Set before DoModal, as the Select button asks for it while the dialog runs.
    dialog.chooseSubmodel = RealSubmodelChooser(ModelTable.Get(model), "Choose the submodel to generate C-Code for");
    // On 1 the generator has its target selected, with folder and submodel set; on 0 the targets
    // are as they were.
    return dialog.DoModal() == ui::IDOK ? 1 : 0;
}
