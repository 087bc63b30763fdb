#pragma once
// The editor of the units database: a tree of domains, quantities and units
// on the left, the fields of the selected item on the right, and a File
// menu to start a new database, open another, save and leave.

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/colorbutton.h"
#include "platform/ui/dialog.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/menu.h"
#include "platform/ui/treectrl.h"

class DquItem;
class UnitsDatabase;

// The menu commands of the class library the File menu uses.
enum : int { ID_FILE_NEW = 0xE100, ID_FILE_OPEN = 0xE101, ID_FILE_CLOSE = 0xE102, ID_FILE_SAVE = 0xE103 };

class CQuantitiesUnitDialog : public ui::CDialog {
public:
    enum : int { IDD = 1000, IDR_MENU = 1002 };
    static constexpr int kMinWidth = 462;
    static constexpr int kMinHeight = 440;

    // Creates the database and loads "QuantitiesAndUnits.ini".
    explicit CQuantitiesUnitDialog(ui::CWnd* parent = nullptr);
    ~CQuantitiesUnitDialog() override;

    UnitsDatabase& Database() const { return *database_; }
    // The menu bar: its popups with their titles.
    const std::vector<std::pair<std::string, ui::CMenu>>& MenuBar() const { return menuBar_; }
    ui::CTreeCtrl& Tree() const;

    // The person drags the frame to a client area of width x height pixels.
    void ResizeTo(int width, int height);

    void StoreItem();
    void ShowItem();
    void ShowPage(int kind);
    void RebuildTree(const std::string& name);
    ui::HTREEITEM FindEntry(const std::string& name) const;
    static bool IsValidName(const std::string& text);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;

private:
    void DeclareControls();
    void RegisterHandlers();
    void Layout(int width, int height);
    // The item and kind of a tree entry (kind from a root's text).
    DquItem* EntryItem(ui::HTREEITEM entry) const;
    int EntryKind(ui::HTREEITEM entry) const;
    void FillQuantityLists();
    void SelectQuantityName(int comboId, const std::string& name);
    std::string ChosenQuantityName(int comboId) const;
    bool Edited(int id) const { return edited_.count(id) != 0; }
    void GoTo(const std::string& name);
    void OnAdd();
    void OnRemove();
    ui::LRESULT OnEndLabelEdit(ui::NMHDR& header);
    void OnUnitListSelection();
    void OnAddUnit();
    void OnRemoveUnit();
    // "Do you wish to save first?": false on Cancel; Yes saves.
    bool AskSaveFirst();
    void OnFileNew();
    void OnFileOpen();
    // False when nothing was saved (the person cancelled, or the file
    // could not be written: then said so).
    bool OnFileSave();
    void OnFileExit();
    void ReplaceDatabase(const std::string& fileName, bool load);

    std::unique_ptr<UnitsDatabase> database_;
    std::vector<std::pair<std::string, ui::CMenu>> menuBar_;
    ui::CColorButton swatch_;
    ui::CImageList treeImages_;  // made anew with every tree
    // The fields the person changed since the item was shown: only those
    // go back into the item.
    std::set<int> edited_;
};
