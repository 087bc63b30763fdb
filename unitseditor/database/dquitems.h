#pragma once
// The items of the units database: physical domains, quantities and units.
// The database (unitsdatabase.h) owns every item; items point at each other
// without owning.

#include <cstdint>

#include "mycarray.h"
#include "mycstring.h"

class UnitsDatabase;
class DquQuantity;
class DquUnit;

enum DquKind { DQU_DOMAIN = 1, DQU_QUANTITY = 2, DQU_UNIT = 3 };

class DquItem {
public:
    explicit DquItem(int itemKind) : kind(itemKind) {}
    DquItem(const DquItem&) = delete;
    DquItem& operator=(const DquItem&) = delete;
    virtual ~DquItem() = default;

    virtual int GetTag() const { return tag; }
    virtual void SetTag(int value) { tag = value; }
    // Gives the item the new name; the quantity renames the matching alias.
    virtual int Rename(const char* oldName, const char* newName);
    virtual int SetName(const char* name) = 0;
    // Nonzero when the item answers to the name (case ignored).
    virtual int MatchesName(const char* name) const = 0;
    // Told after any item of the database got a new name.
    virtual void NameChanged(const char* oldName, const char* newName);
    virtual void ResolveReferences(UnitsDatabase& database);

    // Free for the user of the database (the editor keeps its tree entry here).
    int tag = 0;
    const int kind;
};

// The six quantities of a power domain, in the order of the file's keys.
enum DquLink { LINK_EFFORT, LINK_FLOW, LINK_INT_EFFORT, LINK_INT_FLOW, LINK_DDT_EFFORT, LINK_DDT_FLOW, LINK_COUNT };

class DquDomain : public DquItem {
public:
    // Name and identifier both start as the declared name.
    explicit DquDomain(const char* declaredName);

    int SetName(const char* newName) override;
    int MatchesName(const char* text) const override;
    void NameChanged(const char* oldName, const char* newName) override;
    void ResolveReferences(UnitsDatabase& database) override;

    MyCString name;
    // The name of the domain's section in the file; never changes by a rename.
    MyCString identifier;
    DquDomain* superDomain = nullptr;
    // Red in the low byte, then green, then blue.
    std::uint32_t colour = 0;
    int isMechanical = 0;
    int isPseudo = 0;
    DquQuantity* links[LINK_COUNT] = {};
    // The text through which each link was made (any name or alias); the
    // file keeps it even while the link is empty.
    MyCString linkNames[LINK_COUNT];
    MyCString description;
};

class DquQuantity : public DquItem {
public:
    explicit DquQuantity(const char* firstName);
    ~DquQuantity() override;

    int Rename(const char* oldName, const char* newName) override;
    int SetName(const char* newName) override;
    int MatchesName(const char* text) const override;

    const char* GetName() const { return *names[0]; }
    void AddAlias(const char* alias);
    // Aliases compare with case counting; names[0] is no alias.
    int HasAlias(const char* alias) const;
    void RemoveAlias(const char* alias);
    void AddUnit(DquUnit* unit);
    void RemoveUnit(DquUnit* unit);
    // The first unit whose factor is exactly 1.0, or null.
    DquUnit* FindBaseUnit() const;

    // names[0] is the quantity's name, the rest its aliases (owned).
    MyCArray<MyCString*> names;
    // The units of this quantity (owned by the database).
    MyCArray<DquUnit*> units;
    MyCString varName;
    MyCString siSymbol;
    DquDomain* domain = nullptr;
    MyCString description;
    // Values convert as the inverse of the units' multipliers (a
    // quantity such as a frequency shown as a period). The file has no key
    // for it, so only a program sets it.
    int inverse = 0;
};

class DquUnit : public DquItem {
public:
    explicit DquUnit(const char* unitName);
    // Takes the unit out of its quantity's unit list.
    ~DquUnit() override;

    int SetName(const char* newName) override;
    int MatchesName(const char* text) const override;
    // Moves the unit into the unit list of the quantity (null: none).
    void SetQuantity(DquQuantity* newQuantity);

    DquQuantity* quantity = nullptr;
    MyCString name;
    MyCString symbol;
    // How much one of this unit is in the base unit of its quantity.
    double factor = 1.0;
    int prefixAllowed = 1;
    MyCString description;
};
