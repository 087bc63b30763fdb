#pragma once
// The basic controls: edit, static (text and picture), buttons (push, check,
// radio, group box, owner-drawn), combo box and list box.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/export.h"
#include "platform/ui/wnd.h"

namespace ui {

// Class names of the controls, as the system's dialogs name them.
inline constexpr char kEditClass[] = "Edit";
inline constexpr char kStaticClass[] = "Static";
inline constexpr char kButtonClass[] = "Button";
inline constexpr char kComboBoxClass[] = "ComboBox";
inline constexpr char kListBoxClass[] = "ListBox";

class KVX_UI_API CEdit : public CWnd {
public:
    // Made and destroyed in the library, so that a program that links it on
    // first use needs none of its data (platform/lazylink/).
    CEdit();
    ~CEdit() override;

    // 0: the system's default limit (30000 characters).
    void SetLimitText(int limit) { limit_ = limit > 0 ? limit : 0; }
    int GetLimitText() const { return limit_ > 0 ? limit_ : 30000; }
    bool IsReadOnly() const;
    void SetReadOnly(bool readOnly = true);
    // -1 as end selects to the end of the text.
    void SetSel(int start, int end);
    void GetSel(int& start, int& end) const;
    void SetWindowText(const std::string& text) override;

    // What typing does: refused (false) when the edit is read-only or
    // disabled; cut to the limit (EN_MAXTEXT), then EN_CHANGE.
    bool Type(const std::string& text);

protected:
    int FocusNotification(bool gained) const override { return gained ? EN_SETFOCUS : EN_KILLFOCUS; }

private:
    int limit_ = 0;
    int selStart_ = 0;
    int selEnd_ = 0;
};

class KVX_UI_API CStatic : public CWnd {
public:
    // A picture static (SS_BITMAP / SS_ICON) shows a resource image by id.
    void SetBitmap(int imageId);
    int GetBitmap() const { return image_; }

private:
    int image_ = 0;
};

class KVX_UI_API CButton : public CWnd {
public:
    std::uint32_t Kind() const { return GetStyle() & BS_TYPEMASK; }
    bool IsCheckable() const;
    bool IsRadio() const;
    int GetCheck() const { return check_; }
    void SetCheck(int check) { check_ = check; }

    // What a click does: nothing when disabled (false); an automatic check
    // box toggles, an automatic radio button checks itself and clears the
    // others of its group; then BN_CLICKED goes to the parent.
    bool Click();
    // The radio buttons of this button's group in creation order: from the
    // last sibling at or before it with WS_GROUP up to the next WS_GROUP.
    std::vector<CButton*> RadioGroup() const;

protected:
    int FocusNotification(bool gained) const override { return gained ? BN_SETFOCUS : BN_KILLFOCUS; }

private:
    int check_ = BST_UNCHECKED;
};

// A list of texts with item data and a selection, shared by list and combo
// boxes. Texts compare without regard to ASCII case, as the system's do.
class KVX_UI_API ItemList {
public:
    struct Item {
        std::string text;
        std::uintptr_t data = 0;
        bool selected = false;
    };
    int Count() const { return static_cast<int>(items_.size()); }
    // Appends, or inserts in sorted place; the index.
    int Add(const std::string& text, bool sorted);
    // index -1 appends; the index or -1 when out of range.
    int Insert(int index, const std::string& text);
    // The remaining count, or -1.
    int Remove(int index);
    void Clear() { items_.clear(); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    const Item* At(int index) const { return Valid(index) ? &items_[index] : nullptr; }
    Item* At(int index) { return Valid(index) ? &items_[index] : nullptr; }
    // Searches after start (-1: from the beginning), wrapping; -1 when none.
    int FindExact(int start, const std::string& text) const;
    // The first item after start whose text begins with prefix; -1 when none.
    int FindPrefix(int start, const std::string& prefix) const;

private:
    std::vector<Item> items_;
};

class KVX_UI_API CComboBox : public CWnd {
public:
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const { return items_.Count(); }
    int GetCurSel() const { return sel_; }
    // -1 clears the selection; CB_ERR for an index out of range. The edit
    // part of a drop-down shows the selected text.
    int SetCurSel(int index);
    std::string GetLBText(int index) const;
    int SetItemData(int index, std::uintptr_t data);
    std::uintptr_t GetItemData(int index) const;
    int FindStringExact(int start, const std::string& text) const { return items_.FindExact(start, text); }
    // Selects the first item starting with the text; its index or CB_ERR.
    int SelectString(int start, const std::string& text);
    void SetDroppedWidth(int width) { droppedWidth_ = width; }
    int GetDroppedWidth() const { return droppedWidth_; }
    bool GetDroppedState() const { return dropped_; }
    void ShowDropDown(bool show) { dropped_ = show; }
    bool IsDropDownList() const { return (GetStyle() & 0x3) == CBS_DROPDOWNLIST; }
    bool IsOwnerDrawn() const { return (GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

    // What a person does: drops the list (CBN_DROPDOWN), picks the item
    // (CBN_SELCHANGE), the list closes (CBN_CLOSEUP). False when disabled
    // or out of range.
    bool Choose(int index);
    // Typing into the edit part of a drop-down (CBN_EDITCHANGE); false for
    // a drop-list or when disabled.
    bool Type(const std::string& text);

protected:
    int FocusNotification(bool gained) const override { return gained ? CBN_SETFOCUS : CBN_KILLFOCUS; }

private:
    ItemList items_;
    int sel_ = -1;
    int droppedWidth_ = 0;
    bool dropped_ = false;
};

class KVX_UI_API CListBox : public CWnd {
public:
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const { return items_.Count(); }
    std::string GetText(int index) const;
    int SetItemData(int index, std::uintptr_t data);
    std::uintptr_t GetItemData(int index) const;
    int FindStringExact(int start, const std::string& text) const { return items_.FindExact(start, text); }
    bool IsMultipleSelection() const { return (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
    // Single selection.
    int GetCurSel() const;
    int SetCurSel(int index);
    // Multiple selection (index -1: all items).
    int SetSel(int index, bool select = true);
    bool GetSel(int index) const;
    int GetSelCount() const;
    std::vector<int> GetSelItems() const;

    // What a person does: a click on an item (it becomes the selection, or
    // toggles in a multiple-selection box) and LBN_SELCHANGE; a double
    // click adds LBN_DBLCLK. False when disabled or out of range.
    bool Choose(int index, bool doubleClick = false);

protected:
    int FocusNotification(bool gained) const override { return gained ? LBN_SETFOCUS : LBN_KILLFOCUS; }

private:
    ItemList items_;
};

}  // namespace ui
