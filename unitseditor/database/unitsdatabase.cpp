/*
 * Keeps the domains, quantities and units of one database in three lists that own their items,
 * while the items refer to one another by plain pointers. A removal therefore first clears what
 * refers to the item, then takes it out of its list and deletes it. Names are searched across the
 * three lists in one fixed order, and both renaming and the making of new names rest on that
 * search.
 */
#include "unitseditor/database/unitsdatabase.h"

#include <string>

#include "platform/profile.h"

UnitsDatabase::UnitsDatabase() : fileName("QuantitiesAndUnits.ini") {}

UnitsDatabase::~UnitsDatabase()
{
    Clear();
}

// Load starts with this too, so a second reading does not add to the first; fileName and the two
// options stay.
void UnitsDatabase::Clear()
{
    // Units first: each leaves the unit list of its quantity as it goes.
    units.DeleteAll();
    quantities.DeleteAll();
    domains.DeleteAll();
}

DquItem* UnitsDatabase::FindByName(const char* name) const
{
    // An empty name finds nothing, so MakeIdentifiersUnique has to test for an empty identifier
    // itself.
    if (!name || !*name) return nullptr;
    for (int i = 0; i < domains.GetSize(); ++i)
        if (domains[i]->MatchesName(name)) return domains[i];
    for (int i = 0; i < quantities.GetSize(); ++i)
        if (quantities[i]->MatchesName(name)) return quantities[i];
    for (int i = 0; i < units.GetSize(); ++i)
        if (units[i]->MatchesName(name)) return units[i];
    return nullptr;
}

DquDomain* UnitsDatabase::GetDomain(int n) const
{
    return n >= 0 && n < domains.GetSize() ? domains[n] : nullptr;
}

DquQuantity* UnitsDatabase::GetQuantity(int n) const
{
    return n >= 0 && n < quantities.GetSize() ? quantities[n] : nullptr;
}

DquUnit* UnitsDatabase::GetUnit(int n) const
{
    return n >= 0 && n < units.GetSize() ? units[n] : nullptr;
}

void UnitsDatabase::ReadUnitOptions()
{
    computeOnlyInSI = platform::GetProfileInt("processing", "computeOnlyInSI", computeOnlyInSI);
    useNumericPrefixes = platform::GetProfileInt("processing", "useNumericPrefixes", useNumericPrefixes);
}

int UnitsDatabase::RenameItem(DquItem* item, const char* oldName, const char* newName)
{
    if (!item || !newName) return 0;
    DquItem* owner = FindByName(newName);
    // The item may answer to the new name itself, so a change of case alone, "volt" to "Volt",
    // passes this check.
    if (owner && owner != item) return 0;
    if (item->Rename(oldName, newName) != 1) return 0;
    // The items are told only after Rename has returned 1; a refused rename reaches none of them.
    for (int i = 0; i < domains.GetSize(); ++i) domains[i]->NameChanged(oldName, newName);
    for (int i = 0; i < quantities.GetSize(); ++i) quantities[i]->NameChanged(oldName, newName);
    for (int i = 0; i < units.GetSize(); ++i) units[i]->NameChanged(oldName, newName);
    return 1;
}

namespace {

template <class T>
int IndexOf(const MyCArray<T*>& list, const T* item)
{
    // Compares addresses and does not look into the item, so a pointer from elsewhere just gives
    // -1.
    for (int i = 0; i < list.GetSize(); ++i)
        if (list[i] == item) return i;
    return -1;
}

}  // namespace

void UnitsDatabase::RemoveDomain(DquDomain* domain)
{
    // Only items of this database are destroyed.
    int index = IndexOf(domains, domain);
    if (index < 0) return;
    // Domains below the removed one stay, now without a super domain; a pointer left behind would
    // dangle after the delete.
    for (int i = 0; i < domains.GetSize(); ++i)
        if (domains[i]->superDomain == domain) domains[i]->superDomain = nullptr;
    for (int i = 0; i < quantities.GetSize(); ++i)
        if (quantities[i]->domain == domain) quantities[i]->domain = nullptr;
    domains.RemoveAt(index);
    delete domain;
}

void UnitsDatabase::RemoveQuantity(DquQuantity* quantity, const char* name)
{
    int index = IndexOf(quantities, quantity);
    if (index < 0) return;
    // A name that is not an alias, the main name included, removes the whole quantity.
    if (quantity->HasAlias(name)) {
        quantity->RemoveAlias(name);
        return;
    }
    // The domains keep the names through which they linked, so a quantity
    // of that name added later is found again.
    for (int i = 0; i < domains.GetSize(); ++i)
        for (DquQuantity*& link : domains[i]->links)
            if (link == quantity) link = nullptr;
    // The units stay in the database without a quantity.
    for (int i = 0; i < units.GetSize(); ++i)
        if (units[i]->quantity == quantity) units[i]->SetQuantity(nullptr);
    quantities.RemoveAt(index);
    delete quantity;
}

void UnitsDatabase::RemoveUnit(DquUnit* unit)
{
    int index = IndexOf(units, unit);
    if (index < 0) return;
    for (int i = 0; i < quantities.GetSize(); ++i) quantities[i]->RemoveUnit(unit);
    // The quantities have dropped the unit by now; with a null pointer its deletion has no unit
    // list left to leave.
    unit->quantity = nullptr;
    units.RemoveAt(index);
    delete unit;
}

MyCString UnitsDatabase::MakeUniqueName(const char* base) const
{
    MyCString stem(base && *base ? base : "NewItem");
    if (!FindByName(stem)) return stem;
    // Each item blocks at most its own names, so this ends.
    for (long n = 2;; ++n) {
        // With "Flow" and "Flow2" taken this gives "Flow3". The name is not reserved: a second
        // call before it is used returns the same one.
        MyCString candidate = stem + std::to_string(n).c_str();
        if (!FindByName(candidate)) return candidate;
    }
}

void UnitsDatabase::MakeIdentifiersUnique()
{
    for (int i = 0; i < domains.GetSize(); ++i) {
        DquDomain* domain = domains[i];
        const MyCString& id = domain->identifier;
        bool clash = id.IsEmpty();
        for (const char* reserved : {"Domains", "Quantities", "Units"}) clash = clash || id.CompareNoCase(reserved) == 0;
        // Only earlier domains count, so the first of several with one identifier keeps it and the
        // later ones change.
        for (int j = 0; j < i && !clash; ++j) clash = domains[j]->identifier.CompareNoCase(id) == 0;
        // Quantities and units keep their names and the domain gives way. Aliases are not
        // compared, as a quantity's section is found by GetName.
        for (int j = 0; j < quantities.GetSize() && !clash; ++j) clash = id.CompareNoCase(quantities[j]->GetName()) == 0;
        for (int j = 0; j < units.GetSize() && !clash; ++j) clash = id.CompareNoCase(units[j]->name) == 0;
        if (clash) domain->identifier = MakeUniqueName(id.IsEmpty() ? "NewDomain" : static_cast<const char*>(id));
    }
}
