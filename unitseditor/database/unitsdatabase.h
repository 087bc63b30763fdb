#pragma once
// The units database: domains, quantities and units in file order, read from
// and written to one sectioned text file ("QuantitiesAndUnits.ini"; see
// unitseditor/README.md for the format and the search path).

#include <string>

#include "mycarray.h"
#include "mycstring.h"
#include "unitseditor/database/dquitems.h"

class SectionFile;
namespace ui {
class CComboBox;
class CTreeCtrl;
}  // namespace ui

class UnitsDatabase {
public:
    UnitsDatabase();
    UnitsDatabase(const UnitsDatabase&) = delete;
    UnitsDatabase& operator=(const UnitsDatabase&) = delete;
    ~UnitsDatabase();

    // Clears the lists and reads fileName: 1 on success, 0 when the file
    // cannot be found or read or has no "Units" section (what was read before
    // that section stays). Problems inside the file are shown as messages
    // and reading goes on.
    int Load();
    // Writes the whole database to fileName: 1 on success; 0, with the file
    // left as it was, when it cannot be written or when a name or text of
    // the database would not read back (see FindUnwritableText). Domains
    // that share an identifier get unique ones first.
    int Save();
    // The same, with the reason of a failure in `error`.
    int Save(std::string& error);
    void Clear();

    // The first domain, then quantity, then unit that answers to the name
    // (case ignored); null for an empty name.
    DquItem* FindByName(const char* name) const;
    // 0 when the new name belongs to another item; else renames and tells
    // every item.
    int RenameItem(DquItem* item, const char* oldName, const char* newName);
    void RemoveDomain(DquDomain* domain);
    // Removes only the alias when `name` is one of the quantity's aliases.
    void RemoveQuantity(DquQuantity* quantity, const char* name);
    void RemoveUnit(DquUnit* unit);

    // `base` when no item answers to it, else base + "2", base + "3" ...:
    // a name under which a new item (or a domain's section) stays apart.
    MyCString MakeUniqueName(const char* base) const;
    // 1, with the first offending text, when a name or text cannot be
    // written so that it reads back as it is: a name that is empty, has
    // blanks around it, starts with "[" or ";" or holds "]"; two items under
    // one section name, or an item named "Domains", "Quantities" or "Units";
    // a line break or Ctrl-Z anywhere; a line longer than the readers take
    // (255 characters). Save refuses such a database.
    int FindUnwritableText(MyCString& text) const;

    // The n-th item of each list; null when n is not below the list's count.
    DquDomain* GetDomain(int n) const;
    DquQuantity* GetQuantity(int n) const;
    DquUnit* GetUnit(int n) const;
    // The editor's views (built into the editor library only): the three
    // roots "Domains", "Quantities" and "Units" with an entry per item (a
    // quantity's aliases below it), each entry's data its item and each
    // item's tag its entry; and a quantity list of an empty entry and every
    // quantity name and alias, each with its quantity as data.
    void FillTree(ui::CTreeCtrl& tree);
    void FillQuantityCombo(ui::CComboBox& list) const;

    // Reads the two unit options from the profile section "processing"
    // ("computeOnlyInSI", "useNumericPrefixes"), each with its current value
    // as the default.
    void ReadUnitOptions();

    MyCString fileName;
    MyCArray<DquDomain*> domains;
    MyCArray<DquQuantity*> quantities;
    MyCArray<DquUnit*> units;
    // Not used by the database itself; ReadUnitOptions fills them from the
    // profile.
    int computeOnlyInSI = 1;
    int useNumericPrefixes = 1;

private:
    void ReadDomainSection(DquDomain& domain, const SectionFile& file);
    void ReadQuantitySection(DquQuantity& quantity, const SectionFile& file);
    void ReadUnitSection(DquUnit& unit, const SectionFile& file);
    // Gives every domain an identifier that names its own section.
    void MakeIdentifiersUnique();
    // The whole file; 0 with the offending text when it would not read back.
    int BuildFileText(std::string& text, MyCString& problem) const;
};
