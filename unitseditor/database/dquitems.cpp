/*
 * Implements the domains, quantities and units of a units database: their names and the links
 * between them. MatchesName ignores case, while link names and aliases are compared with
 * operator==. A domain stores its links as names, which NameChanged keeps in step with a rename
 * and ResolveReferences turns into quantity pointers. A quantity and its units refer to each
 * other, and SetQuantity and both destructors update the two sides together.
 */
#include "unitseditor/database/dquitems.h"

#include "unitseditor/database/unitsdatabase.h"

namespace {

// A null text matches nothing, so MatchesName can be asked with null.
bool SameNoCase(const MyCString& a, const char* b)
{
    return b && a.CompareNoCase(b) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// DquItem

int DquItem::Rename(const char* /*oldName*/, const char* newName)
{
    // By default an item has one name, so the old one is not needed; DquQuantity overrides this to
    // pick among several.
    return SetName(newName);
}

void DquItem::NameChanged(const char* /*oldName*/, const char* /*newName*/) {}

void DquItem::ResolveReferences(UnitsDatabase& /*database*/) {}

// ---------------------------------------------------------------------------
// DquDomain

DquDomain::DquDomain(const char* declaredName) : DquItem(DQU_DOMAIN), name(declaredName), identifier(declaredName) {}

int DquDomain::SetName(const char* newName)
{
    name = newName;
    return 1;
}

int DquDomain::MatchesName(const char* text) const
{
    return SameNoCase(identifier, text) || SameNoCase(name, text);
}

void DquDomain::NameChanged(const char* oldName, const char* newName)
{
    if (!oldName) return;
    for (MyCString& linkName : linkNames)
        if (linkName == oldName) linkName = newName;
}

void DquDomain::ResolveReferences(UnitsDatabase& database)
{
    for (int i = 0; i < LINK_COUNT; ++i) {
        DquItem* found = database.FindByName(linkNames[i]);
        // The kind is checked before the cast, so a name that belongs to a unit or another domain
        // gives a null link, as does an unknown one.
        links[i] = found && found->kind == DQU_QUANTITY ? static_cast<DquQuantity*>(found) : nullptr;
    }
}

// ---------------------------------------------------------------------------
// DquQuantity

DquQuantity::DquQuantity(const char* firstName) : DquItem(DQU_QUANTITY)
{
    names.Add(new MyCString(firstName));
}

DquQuantity::~DquQuantity()
{
    // Units outlive their quantity only when the owner removes the quantity
    // first; they must not keep pointing here.
    for (int i = 0; i < units.GetSize(); ++i)
        if (units[i]->quantity == this) units[i]->quantity = nullptr;
    // Units are only dropped from the list, not deleted; the name strings were allocated here and
    // go with the quantity.
    units.RemoveAll();
    names.DeleteAll();
}

int DquQuantity::Rename(const char* oldName, const char* newName)
{
    // Renames whichever name matches: with names Length and Distance, renaming "distance" to
    // "Span" changes the second. When none matches, or oldName is null, the main name at index 0
    // is replaced.
    for (int i = 0; i < names.GetSize(); ++i) {
        if (SameNoCase(*names[i], oldName)) {
            *names[i] = newName;
            return 1;
        }
    }
    *names[0] = newName;
    return 1;
}

int DquQuantity::SetName(const char* newName)
{
    *names[0] = newName;
    return 1;
}

int DquQuantity::MatchesName(const char* text) const
{
    for (int i = 0; i < names.GetSize(); ++i)
        if (SameNoCase(*names[i], text)) return 1;
    return 0;
}

void DquQuantity::AddAlias(const char* alias)
{
    names.Add(new MyCString(alias));
}

int DquQuantity::HasAlias(const char* alias) const
{
    if (!alias) return 0;
    // Index 0 holds the main name, so the aliases start at 1.
    for (int i = 1; i < names.GetSize(); ++i)
        if (*names[i] == alias) return 1;
    return 0;
}

void DquQuantity::RemoveAlias(const char* alias)
{
    if (!alias) return;
    for (int i = 1; i < names.GetSize(); ++i) {
        if (*names[i] == alias) {
            delete names[i];
            // RemoveAt drops just the pointer, hence the delete before it. Starting at 1 keeps the
            // main name, which SetName and Rename rely on being there.
            names.RemoveAt(i);
            return;
        }
    }
}

void DquQuantity::AddUnit(DquUnit* unit)
{
    if (!unit) return;
    // Adding a unit twice has no effect, so one RemoveUnit is enough to take it out.
    for (int i = 0; i < units.GetSize(); ++i)
        if (units[i] == unit) return;
    units.Add(unit);
}

void DquQuantity::RemoveUnit(DquUnit* unit)
{
    for (int i = 0; i < units.GetSize(); ++i) {
        if (units[i] == unit) {
            units.RemoveAt(i);
            return;
        }
    }
}

DquUnit* DquQuantity::FindBaseUnit() const
{
    for (int i = 0; i < units.GetSize(); ++i)
        if (units[i]->factor == 1.0) return units[i];
    return nullptr;
}

// ---------------------------------------------------------------------------
// DquUnit

DquUnit::DquUnit(const char* unitName) : DquItem(DQU_UNIT), name(unitName) {}

DquUnit::~DquUnit()
{
    // Takes the unit off its quantity's list, which would otherwise keep a pointer to a deleted
    // unit.
    if (quantity) quantity->RemoveUnit(this);
}

int DquUnit::SetName(const char* newName)
{
    name = newName;
    return 1;
}

int DquUnit::MatchesName(const char* text) const
{
    return SameNoCase(name, text);
}

void DquUnit::SetQuantity(DquQuantity* newQuantity)
{
    if (quantity == newQuantity) {
        // The pointer may be set without the unit being listed; AddUnit then completes the link
        // and ignores a unit already there.
        if (quantity) quantity->AddUnit(this);
        return;
    }
    if (quantity) quantity->RemoveUnit(this);
    quantity = newQuantity;
    if (quantity) quantity->AddUnit(this);
}
