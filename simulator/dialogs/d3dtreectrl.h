#pragma once
// The scene object tree of the 3D animation window: one item per stored
// object in the scene's parent-child order, its name as text, an image pair
// by class and the object as item data (borrowed; the scene owns it). Its
// selection is the window's selected object.

#include <string>

#include "platform/ui/treectrl.h"

class D3DBasicObject;

// The label-editing notifications of the tree (the person ends editing
// through CD3DTreeCtrl::EndLabelEdit).
inline constexpr int kTvnEndLabelEdit = -411;
struct D3DTreeLabelEdit {
    ui::NMHDR hdr;
    ui::HTREEITEM item = 0;
    const std::string* text = nullptr;  // null: editing cancelled
};

class CD3DTreeCtrl : public ui::CTreeCtrl {
public:
    enum : int { kControlId = 1195 };

    // The image and selected image of an object's class.
    static void ImagesOf(const D3DBasicObject& object, int& image, int& selectedImage);

    ui::HTREEITEM InsertObject(D3DBasicObject* object, ui::HTREEITEM parent);
    // The object's item with its stored children below; 0 when the object
    // is not stored (duplicates, parts of an arrow).
    ui::HTREEITEM InsertSubtree(D3DBasicObject* object, ui::HTREEITEM parent);
    void Rebuild(D3DBasicObject* root);
    D3DBasicObject* ObjectOf(ui::HTREEITEM item) const;
    D3DBasicObject* GetSelectedObject() const { return ObjectOf(GetSelectedItem()); }
    // Pre-order from start (0: the first top-level item) through its
    // children and then its following siblings.
    ui::HTREEITEM FindItemByObject(ui::HTREEITEM start, const D3DBasicObject* object) const;
    ui::HTREEITEM FindItemByName(ui::HTREEITEM start, const std::string& name) const;
    void SelectObject(const D3DBasicObject* object);
    void SelectByName(const std::string& name);
    void EditSelectedLabel();
    ui::HTREEITEM EditingItem() const { return editing_; }
    // The person ends label editing with a text (null: cancelled); the
    // window decides on the name. False when no label was being edited.
    bool EndLabelEdit(const std::string* text);
    void RefreshSelectedText();
    void ReinsertSelected();
    int InsertUnderSelection(D3DBasicObject* object);
    int DeleteSelected();

private:
    template <typename Match>
    ui::HTREEITEM FindItem(ui::HTREEITEM start, const Match& match) const;
    ui::HTREEITEM editing_ = 0;
};
