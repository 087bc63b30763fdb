// The units database shown in the editor's tree and quantity lists.
#include <cstdint>

#include "platform/ui/controls.h"
#include "platform/ui/treectrl.h"
#include "unitseditor/database/unitsdatabase.h"
#include "unitseditor/treeimages.h"

namespace {

// Callers pass derived pointers, so the stored number is the address of the DquItem part; cast it
// back to DquItem* before going further down. It stays usable only while the object lives.
std::uintptr_t Data(DquItem* item) { return reinterpret_cast<std::uintptr_t>(item); }

}  // namespace

// Adds to whatever the tree already holds, and overwrites each item's tag with its new entry
// handle.
void UnitsDatabase::FillTree(ui::CTreeCtrl& tree)
{
    using namespace unitstree;
    const ui::HTREEITEM domainRoot = tree.InsertItem("Domains", kDomainsRoot, kDomainsRoot + 1);
    const ui::HTREEITEM quantityRoot = tree.InsertItem("Quantities", kQuantitiesRoot, kQuantitiesRoot + 1);
    const ui::HTREEITEM unitRoot = tree.InsertItem("Units", kUnitsRoot, kUnitsRoot + 1);
    for (int i = 0; i < domains.GetSize(); ++i) {
        DquDomain* d = domains[i];
        // Under the super-domain when that came earlier in the list (its
        // tag is then an entry of this fill), else under the root.
        ui::HTREEITEM parent = domainRoot;
        // Only earlier domains are searched, as later ones have no entry from this fill yet. With
        // B at index 1 under A at index 0, j = 0 matches and B nests under A; in reverse order B
        // lands under the root.
        for (int j = 0; j < i; ++j)
            if (domains[j] == d->superDomain) parent = static_cast<ui::HTREEITEM>(domains[j]->tag);
        const ui::HTREEITEM entry = tree.InsertItem(static_cast<const char*>(d->name), kDomain, kDomain + 1, parent);
        tree.SetItemData(entry, Data(d));
        d->SetTag(static_cast<int>(entry));
    }
    for (int i = 0; i < quantities.GetSize(); ++i) {
        DquQuantity* q = quantities[i];
        const ui::HTREEITEM entry = tree.InsertItem(q->GetName(), kQuantity, kQuantity + 1, quantityRoot);
        tree.SetItemData(entry, Data(q));
        q->SetTag(static_cast<int>(entry));
        // Starts at 1, so three names give two alias entries. They carry the quantity's own
        // pointer, while its tag keeps the main entry.
        for (int k = 1; k < q->names.GetSize(); ++k) {
            const ui::HTREEITEM alias = tree.InsertItem(static_cast<const char*>(*q->names[k]), kAlias, kAlias + 1, entry);
            tree.SetItemData(alias, Data(q));
        }
    }
    for (int i = 0; i < units.GetSize(); ++i) {
        DquUnit* u = units[i];
        const ui::HTREEITEM entry = tree.InsertItem(static_cast<const char*>(u->name), kUnit, kUnit + 1, unitRoot);
        tree.SetItemData(entry, Data(u));
        u->SetTag(static_cast<int>(entry));
    }
}

void UnitsDatabase::FillQuantityCombo(ui::CComboBox& list) const
{
    // Data 0 tells the blank row from real quantities, whose data is a non-null address.
    list.SetItemData(list.AddString(""), 0);
    for (int i = 0; i < quantities.GetSize(); ++i) {
        DquQuantity* q = quantities[i];
        // Starts at 0, unlike the tree: three names give three rows sharing one pointer.
        for (int k = 0; k < q->names.GetSize(); ++k)
            list.SetItemData(list.AddString(static_cast<const char*>(*q->names[k])), Data(q));
    }
}
