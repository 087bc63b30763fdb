/*
 * Two modal dialogs, one to choose the files that go into an archive and one to choose where an
 * archive is unpacked; they only gather choices, and no archive is read or written here. The pack
 * dialog keeps its files in items, which can be filled before it opens. Opening it makes one list
 * row per item, and OK copies the check marks and the archive name back. Each row carries its
 * item's index, the only link between the sorted list and items. The unpack dialog moves its
 * fields through DoDataExchange and greys the folder controls unless unpacking to a directory is
 * chosen.
 */
#include "simulator/packing/packdialogs.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "platform/uihost.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/bitmaps.h"
#include "platform/ui/ddx.h"
#include "platform/ui/filetypes.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/uidefs.h"
#include "simulator/packing/pathparts.h"

using ui::ControlKind;

namespace {

// The shared id of the unpack dialog's group boxes, which no code has to find again.
constexpr int kStatic = -1;
constexpr char kUserAdded[] = "User Added File";

constexpr int kPictureSize = 16;

// All columns but Directory fit their titles and texts; Directory keeps
// its width unless a folder needs more.
void SizePackColumns(ui::CListCtrl& list)
{
    // Column 2 is Directory, hence the gap. This runs again after files are added, since their
    // texts may be longer than those measured before.
    for (int column : {0, 1, 3, 4, 5}) list.SetColumnWidth(column, ui::LVSCW_AUTOSIZE_USEHEADER);
    list.WidenColumnsToTexts();
}

}  // namespace

// ---- CPackDialog ----

CPackDialog::CPackDialog(ui::CWnd* parent) : ui::CDialog(253, parent)
{
    SetCaption("Korvex Pack");
    SetSize(330, 230);
    Declare(ControlKind::GroupBox, 1790, "Korvex packed file", {6, 4, 290, 30});
    Declare(ControlKind::Edit, kArchiveId, "", {12, 14, 230, 26}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kBrowseId, "Browse", {234, 14, 284, 26}, ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, 1791, "Select all the files which should be stored in the Korvex packed file.",
            {6, 34, 324, 200});
    // The list keeps its rows sorted, so a row's position is not an index into items, and a later
    // insertion can shift the rows below it.
    Declare(ControlKind::ListView, kListId, "", {12, 46, 318, 194},
            ui::LVS_REPORT | ui::LVS_SORTASCENDING | ui::LVS_SHOWSELALWAYS | ui::WS_TABSTOP);
    Declare(ControlKind::Picture, 1792, "", {296, 8, 320, 30}, ui::SS_ICON).image = ui::IDI_PACK;
    Declare(ControlKind::PushButton, kAddFilesId, "Add File(s)", {40, 208, 100, 222}, ui::WS_TABSTOP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {210, 208, 260, 222}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {266, 208, 316, 222}, ui::WS_TABSTOP);
    OnCommand(kBrowseId, ui::BN_CLICKED, [this] { BrowseArchive(); });
    OnCommand(kAddFilesId, ui::BN_CLICKED, [this] { AddFiles(); });
    // Files are added before the dialog opens, so their pictures gather
    // from the start; icon 254 stands for files the desktop has none for.
    // Masked, so that a chosen row's highlight shows around the pictures.
    pictures_.Create(kPictureSize, kPictureSize, ui::ILC_COLOR16 | ui::ILC_MASK, 1, 1);
    const ui::BitmapResource* none = ui::FindIconResource(ui::IDI_DOCUMENT, kPictureSize);
    // This must be the first picture added: index 0 is what TypePicture falls back to, and its
    // numbering of the other pictures starts at 1 because of it.
    pictures_.Add(none->pixels, none->width, none->height);
}

// Gives the image list index for a file type, adding the picture only the first time the type is
// met. Files of one type therefore share the picture of the first such file.
int CPackDialog::TypePicture(const std::string& mimeType, const std::vector<ui::COLORREF>& pixels, int size)
{
    const auto known = std::find(pictureTypes_.begin(), pictureTypes_.end(), mimeType);
    // Image 0 is the document icon, so the type at position k has image k + 1: the second type
    // stored, at position 1, has image 2. This holds only while each picture added here is matched
    // by one entry in pictureTypes_.
    if (known != pictureTypes_.end()) return static_cast<int>(known - pictureTypes_.begin()) + 1;
    const int index = pictures_.Add(pixels, size, size);
    // A picture that could not be added is not remembered, which keeps the two numberings in step;
    // the file shows image 0 and the next file of that type tries again.
    if (index < 0) return 0;
    pictureTypes_.push_back(mimeType);
    return index;
}

// Appends an item and returns its index, without touching the list control, so it works before the
// dialog exists; once it is open, AddRow must follow. Paths are not compared, so one given twice
// makes two items.
int CPackDialog::AddFile(const std::string& path, const std::string& comment)
{
    PackDialogItem item;
    item.path = path;
    item.comment = comment;
    struct stat info;
    // A missing path or a folder still becomes an item, but without size, time or type, and AddRow
    // then shows substitute texts. Here readable means that stat found a regular file; the file is
    // not opened.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        item.readable = true;
        item.checked = true;
        item.size = info.st_size;
        ui::FileTypeInfo type;
        if (ui::GetFileTypeInfo(path, kPictureSize, type)) {
            item.typeName = type.typeName;
            item.picture = TypePicture(type.mimeType, type.picture.pixels, type.picture.width);
        }
        std::tm local{};
        const std::time_t when = info.st_mtime;
        localtime_r(&when, &local);
        // tm_year counts from 1900 and the item's year from 1980: for 2024, 124 - 80 gives 44. The
        // month stays 0 to 11.
        item.time = {local.tm_sec, local.tm_min, local.tm_hour, local.tm_mday, local.tm_mon, local.tm_year - 80};
    }
    items.push_back(item);
    return static_cast<int>(items.size()) - 1;
}

bool CPackDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    SetDlgItemText(kArchiveId, archiveName);
    auto* list = Control<ui::CListCtrl>(kListId);
    // The check box style has to be on before AddRow sets the check marks, and the columns have to
    // exist before it fills them.
    list->SetExtendedStyle(ui::LVS_EX_CHECKBOXES | ui::LVS_EX_FULLROWSELECT);
    list->SetImageList(&pictures_, ui::LVSIL_SMALL);
    const char* const columns[] = {"FileName", "Type", "Directory", "Size", "Modified", "Comment"};
    const int widths[] = {100, 80, 100, 70, 90, 100};
    for (int i = 0; i < 6; ++i) list->InsertColumn(i, columns[i], ui::LVCFMT_LEFT, widths[i]);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) AddRow(i);
    // Done after all rows are in, so that row 0 is the top one in sorted order and not merely the
    // first item.
    if (list->GetItemCount() > 0) list->SetItemState(0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    SizePackColumns(*list);
    return true;
}

void CPackDialog::AddRow(int index)
{
    auto* list = Control<ui::CListCtrl>(kListId);
    const PackDialogItem& item = items[static_cast<std::size_t>(index)];
    // Sorting may place the new row anywhere, so the texts, data and check mark below must use the
    // row returned, not the one asked for.
    const int row = list->InsertItem(list->GetItemCount(), PathFilePart(item.path), item.picture);
    list->SetItemText(row, 1, item.readable ? item.typeName : "Unknown Type");
    list->SetItemText(row, 2, PathFolderPart(item.path));
    list->SetItemText(row, 3, item.readable ? PackedSizeText(item.size) : "No Size");
    list->SetItemText(row, 4, item.readable ? PackedTimeText(item.time) : "No Date");
    list->SetItemText(row, 5, item.comment);
    list->SetItemData(row, static_cast<std::uintptr_t>(index));
    list->SetCheck(row, item.checked);
}

void CPackDialog::BrowseArchive()
{
    ui::CFileDialog dialog(true, "*.kvz", GetDlgItemText(kArchiveId), ui::OFN_HIDEREADONLY, kPackedFilter);
    if (dialog.DoModal() == ui::IDOK) SetDlgItemText(kArchiveId, dialog.GetPathName());
}

void CPackDialog::AddFiles()
{
    ui::CFileDialog dialog(true, "", "", ui::OFN_HIDEREADONLY | ui::OFN_ALLOWMULTISELECT | ui::OFN_FILEMUSTEXIST,
                           "All Files (*.*)|*.*||");
    if (dialog.DoModal() != ui::IDOK) return;
    auto* list = Control<ui::CListCtrl>(kListId);
    for (const std::string& path : dialog.GetPathNames()) {
        // The item comes first, because AddRow reads it from items by this index.
        const int index = AddFile(path, kUserAdded);
        AddRow(index);
        // AddRow does not report where the row landed, so it is looked up by the item index stored
        // in it. Earlier selections are not cleared.
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemData(row) == static_cast<std::uintptr_t>(index))
                list->SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    }
    SizePackColumns(*list);
}

// Check marks live in the list control while the dialog is open and reach items only here, so
// Cancel leaves the items' marks and archiveName as they were. Files added meanwhile stay in items
// even then.
void CPackDialog::OnOK()
{
    archiveName = GetDlgItemText(kArchiveId);
    auto* list = Control<ui::CListCtrl>(kListId);
    for (int row = 0; row < list->GetItemCount(); ++row) {
        const std::uintptr_t index = list->GetItemData(row);
        if (index < items.size()) items[index].checked = list->GetCheck(row);
    }
    ui::CDialog::OnOK();
}

// ---- CUnpackDialog ----

CUnpackDialog::CUnpackDialog(ui::CWnd* parent) : ui::CDialog(252, parent)
{
    SetCaption("Korvex Unpack");
    SetSize(300, 150);
    Declare(ControlKind::GroupBox, kStatic, "Korvex packed file", {6, 4, 260, 30});
    Declare(ControlKind::Edit, kArchiveId, "", {12, 14, 200, 26}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kBrowseId, "Browse", {204, 14, 254, 26}, ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, kStatic, "Unpack", {6, 34, 294, 120});
    // WS_GROUP starts the radio group and the next button joins it by having none. Their order
    // fixes the values of mode: 0 for full path, 1 for a directory.
    Declare(ControlKind::RadioButton, kFullPathId, "Unpack with full path", {12, 46, 200, 56}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kToFolderId, "Unpack to directory", {12, 60, 200, 70});
    Declare(ControlKind::Edit, kFolderId, "", {24, 74, 230, 86}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kBrowseFolderId, "&Browse", {234, 74, 284, 86}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kKeepRelativeId, "Keep Relative Paths", {24, 92, 200, 102}, ui::WS_TABSTOP);
    Declare(ControlKind::Picture, 1792, "", {266, 8, 290, 30}, ui::SS_ICON).image = ui::IDI_PACK;
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {180, 128, 230, 142}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {236, 128, 286, 142}, ui::WS_TABSTOP);
    for (int id : {kFullPathId, kToFolderId, kKeepRelativeId}) OnCommand(id, ui::BN_CLICKED, [this] { UpdateState(); });
    OnCommand(kBrowseId, ui::BN_CLICKED, [this] {
        ui::CFileDialog dialog(true, "*.kvz", GetDlgItemText(kArchiveId), ui::OFN_HIDEREADONLY, kPackedFilter);
        if (dialog.DoModal() == ui::IDOK) SetDlgItemText(kArchiveId, dialog.GetPathName());
    });
    OnCommand(kBrowseFolderId, ui::BN_CLICKED, [this] {
        platform::FolderBrowserRequest request;
        request.initialFolder = GetDlgItemText(kFolderId);
        std::string chosen;
        // The folder text changes only when the host reports a choice; otherwise what was typed
        // stays.
        if (platform::CurrentUiHost().BrowseForFolder(request, chosen)) SetDlgItemText(kFolderId, chosen);
    });
}

// The same four calls serve both directions, filling the controls from the fields or the fields
// from the controls, as dx tells.
void CUnpackDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kArchiveId, archiveName);
    ui::DDX_Radio(dx, kFullPathId, mode);
    ui::DDX_Text(dx, kFolderId, folder);
    ui::DDX_Check(dx, kKeepRelativeId, keepRelativePaths);
}

bool CUnpackDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    // The state depends on which radio button is set, so it is worked out after the base class has
    // prepared the dialog; later clicks keep it up to date.
    UpdateState();
    return true;
}

// Derives the enabled state afresh from the radio buttons, so it can be called at any time and in
// any order. Disabling clears nothing: folder and keepRelativePaths are still exchanged with mode
// 0, and mode tells whether they count.
void CUnpackDialog::UpdateState()
{
    const bool toFolder = IsDlgButtonChecked(kToFolderId) != 0;
    for (int id : {kFolderId, kBrowseFolderId, kKeepRelativeId}) EnableDlgItem(id, toFolder);
}
