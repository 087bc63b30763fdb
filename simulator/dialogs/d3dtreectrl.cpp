/*
 * Mirrors a scene's objects as tree items, each holding a raw pointer to its object as item data.
 * Rebuild, ReinsertSelected and InsertUnderSelection create items through the recursive
 * InsertSubtree, while the searches walk existing items and compare pointer or name. A label edit
 * spans two calls: EditSelectedLabel remembers the item in editing_, and EndLabelEdit clears it
 * and asks the parent window. DeleteSelected also removes the object from its owner in the scene,
 * so its order of steps matters.
 */
#include "simulator/dialogs/d3dtreectrl.h"

#include "platform/messagebox.h"
#include "platform/ui/ddx.h"
#include "simulator/scene3d/d3dobject.h"

namespace {

// Image pairs by object kind; frames and unlisted kinds show 0 and 1.
int FirstImageOf(int kind)
{
    switch (kind) {
    case D3DBasicObject::kLight: return 2;
    case D3DBasicObject::kCamera: return 4;
    case D3DBasicObject::kXFile:
    case D3DBasicObject::kXFileChild: return 6;
    case D3DBasicObject::kCube: return 8;
    case D3DBasicObject::kCylinder: return 10;
    case D3DBasicObject::kCone: return 12;
    case D3DBasicObject::kSquare: return 14;
    case D3DBasicObject::kCircle: return 16;
    case D3DBasicObject::kSphere: return 18;
    case D3DBasicObject::kTorus: return 20;
    case D3DBasicObject::kSpiral: return 22;
    case D3DBasicObject::kLine: return 24;
    case D3DBasicObject::kVectorArrow: return 26;
    default: return 0;
    }
}

}  // namespace

void CD3DTreeCtrl::ImagesOf(const D3DBasicObject& object, int& image, int& selectedImage)
{
    image = FirstImageOf(object.GetKind());
    // The selected image directly follows the normal one, so a cube shows 8 and 9. The highest
    // pair is 26 and 27, which means the image list needs 28 images.
    selectedImage = image + 1;
}

ui::HTREEITEM CD3DTreeCtrl::InsertObject(D3DBasicObject* object, ui::HTREEITEM parent)
{
    int image = 0, selected = 1;
    ImagesOf(*object, image, selected);
    // Appending with TVI_LAST keeps siblings in the order in which they are inserted; a null
    // parent makes a top-level item.
    const ui::HTREEITEM item = InsertItem(object->GetName(), image, selected, parent ? parent : ui::TVI_ROOT, ui::TVI_LAST);
    if (item) SetItemData(item, reinterpret_cast<std::uintptr_t>(object));
    return item;
}

ui::HTREEITEM CD3DTreeCtrl::InsertSubtree(D3DBasicObject* object, ui::HTREEITEM parent)
{
    // An object that is not stored hides its whole subtree, including stored descendants.
    if (!object || !object->stored) return 0;
    const ui::HTREEITEM item = InsertObject(object, parent);
    if (!item) return 0;
    for (D3DBasicObject* child : object->Children()) {
        // The first null child ends the walk, so children after it get no item.
        if (!child) break;
        if (child->stored) InsertSubtree(child, item);
    }
    return item;
}

void CD3DTreeCtrl::Rebuild(D3DBasicObject* root)
{
    DeleteAllItems();
    // The remembered handle belonged to an item that has just been deleted.
    editing_ = 0;
    if (root) InsertSubtree(root, ui::TVI_ROOT);
    if (const ui::HTREEITEM first = GetRootItem()) Expand(first, ui::TVE_EXPAND);
}

D3DBasicObject* CD3DTreeCtrl::ObjectOf(ui::HTREEITEM item) const
{
    return item ? reinterpret_cast<D3DBasicObject*>(GetItemData(item)) : nullptr;
}

template <typename Match>
ui::HTREEITEM CD3DTreeCtrl::FindItem(ui::HTREEITEM start, const Match& match) const
{
    for (ui::HTREEITEM item = start ? start : GetRootItem(); item; item = GetNextSiblingItem(item)) {
        if (match(item)) return item;
        // The test for a child also keeps the recursion finite: passing 0 on would restart the
        // search at the root. For a root A with children B and C, and D below B, the order is A,
        // B, D, C.
        if (const ui::HTREEITEM child = GetChildItem(item))
            if (const ui::HTREEITEM found = FindItem(child, match)) return found;
    }
    return 0;
}

ui::HTREEITEM CD3DTreeCtrl::FindItemByObject(ui::HTREEITEM start, const D3DBasicObject* object) const
{
    // Without this test, a null object would match the first item that has no object.
    if (!object) return 0;
    return FindItem(start, [&](ui::HTREEITEM item) { return ObjectOf(item) == object; });
}

ui::HTREEITEM CD3DTreeCtrl::FindItemByName(ui::HTREEITEM start, const std::string& name) const
{
    // When several objects share a name, the first in tree order is found.
    return FindItem(start, [&](ui::HTREEITEM item) {
        const D3DBasicObject* object = ObjectOf(item);
        return object && object->GetName() == name;
    });
}

void CD3DTreeCtrl::SelectObject(const D3DBasicObject* object)
{
    if (const ui::HTREEITEM item = FindItemByObject(0, object)) {
        SelectItem(item);
        EnsureVisible(item);
    }
}

void CD3DTreeCtrl::SelectByName(const std::string& name)
{
    if (const ui::HTREEITEM item = FindItemByName(0, name)) {
        SelectItem(item);
        EnsureVisible(item);
    }
}

void CD3DTreeCtrl::EditSelectedLabel() { editing_ = GetSelectedItem(); }

bool CD3DTreeCtrl::EndLabelEdit(const std::string* text)
{
    const ui::HTREEITEM item = editing_;
    // Cleared before the parent is notified, so a nested call during the notification finds no
    // edit in progress. The item may have been deleted since the edit began, hence the IsItem
    // test.
    editing_ = 0;
    if (!item || !IsItem(item)) return false;
    D3DTreeLabelEdit info;
    info.item = item;
    info.text = text;
    // The answer is the window's: a non-zero one would take the text as
    // the label; the window always shows the object's name itself.
    if (NotifyParent(info.hdr, kTvnEndLabelEdit) != 0 && text) SetItemText(item, *text);
    return true;
}

void CD3DTreeCtrl::RefreshSelectedText()
{
    const ui::HTREEITEM item = GetSelectedItem();
    if (const D3DBasicObject* object = ObjectOf(item)) SetItemText(item, object->GetName());
}

void CD3DTreeCtrl::ReinsertSelected()
{
    const ui::HTREEITEM item = GetSelectedItem();
    if (!item) return;
    const ui::HTREEITEM parent = GetParentItem(item);
    D3DBasicObject* object = ObjectOf(item);
    // The top item has no parent and is left as it is.
    if (!parent || !object) return;
    DeleteItem(item);
    SelectItem(parent);
    // The item returns as the last child of its parent, whatever its place was before. If the
    // object is no longer stored, no item is made and the parent stays selected.
    if (const ui::HTREEITEM again = InsertSubtree(object, parent)) SelectItem(again);
}

int CD3DTreeCtrl::InsertUnderSelection(D3DBasicObject* object)
{
    const ui::HTREEITEM selected = GetSelectedItem();
    if (!selected) return 0;
    if (const ui::HTREEITEM item = InsertSubtree(object, selected)) {
        SelectItem(item);
        EnsureVisible(item);
    }
    // The result says only that something was selected; it is 1 even when the object got no item.
    return 1;
}

int CD3DTreeCtrl::DeleteSelected()
{
    const ui::HTREEITEM item = GetSelectedItem();
    if (!item) return 0;
    const ui::HTREEITEM parent = GetParentItem(item);
    if (!parent) {
        platform::MessageBox("Cannot delete the top frame", ui::AppTitle().c_str(), platform::MB_OK);
        return 0;
    }
    D3DBasicObject* object = ObjectOf(item);
    if (object && object->GetKind() == D3DBasicObject::kXFileChild) {
        platform::MessageBox("Cannot delete an x-file child object", ui::AppTitle().c_str(), platform::MB_OK);
        return 0;
    }
    // The tree moves its selection off a deleted item (to a neighbour, else
    // the parent) while the object still exists, so the window applies its
    // panel to it before it goes.
    ui::HTREEITEM next = GetNextSiblingItem(item);
    if (!next) next = GetPrevSiblingItem(item);
    if (!next) next = parent;
    SelectItem(next);
    if (editing_ == item) editing_ = 0;
    DeleteItem(item);
    // The items are gone before the owner removes the object, so none of them still points to it.
    if (D3DBasicObject* owner = ObjectOf(parent); owner && object) owner->RemoveChild(object);
    // The selection ends on the parent, even when it passed through a neighbour on the way.
    SelectItem(parent);
    return 1;
}
