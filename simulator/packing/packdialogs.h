#pragma once
// The pack dialog (the files to store, the archive name) and the unpack
// dialog (the archive, full paths or one folder).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/imagelist.h"
#include "simulator/packing/packtexts.h"

struct PackDialogItem {
    std::string path;
    std::string comment;
    std::string typeName;  // the desktop's name of the file's type; empty when it has none
    int picture = 0;       // in the list's pictures: the type's, or 0 (icon 254)
    std::int64_t size = 0;
    PackedTime time;
    bool checked = false;
    bool readable = false;  // the file's data could be read
};

class CPackDialog : public ui::CDialog {
public:
    enum : int {
        kArchiveId = 1782,
        kBrowseId = 1783,
        kListId = 1788,
        kAddFilesId = 1793,
    };
    explicit CPackDialog(ui::CWnd* parent = nullptr);

    // Appends a file (size and time from the file system; checked when it
    // exists): its index.
    int AddFile(const std::string& path, const std::string& comment);

    std::string archiveName;
    std::vector<PackDialogItem> items;
    // The rows' small pictures: icon 254 first, then one per file type.
    const ui::CImageList& Pictures() const { return pictures_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void AddRow(int index);
    void BrowseArchive();
    void AddFiles();
    int TypePicture(const std::string& mimeType, const std::vector<ui::COLORREF>& pixels, int size);

    ui::CImageList pictures_;
    std::vector<std::string> pictureTypes_;  // the file type of each picture after the first
};

class CUnpackDialog : public ui::CDialog {
public:
    enum : int {
        kArchiveId = 1782,
        kBrowseId = 1783,
        kFullPathId = 1779,
        kToFolderId = 1780,
        kFolderId = 1458,
        kKeepRelativeId = 1784,
        kBrowseFolderId = 1781,
    };
    explicit CUnpackDialog(ui::CWnd* parent = nullptr);

    std::string archiveName;
    std::string folder;
    int mode = 0;  // 0 with full path, 1 to the folder
    int keepRelativePaths = 1;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void UpdateState();
};

// The file dialogs' filter of packed archives.
inline constexpr char kPackedFilter[] = "Korvex Packed Files (*.kvz)|*.kvz|All Files (*.*)|*.*||";
