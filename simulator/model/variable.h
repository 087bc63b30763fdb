#pragma once
// Variable: the model's record of one declared variable: its names (the
// first one, then aliases), kind letter, arithmetic type, shape and the
// double cells the instructions read and write (not owned).
//
// String cells hold an id of the platform's text table, never an address.

#include <iosfwd>
#include <string>
#include <vector>

#include "simulator/model/variablestructure.h"

class DquUnit;

class Variable {
public:
    enum ArithType { Real = 0, Integer = 1, Boolean = 2, String = 3 };

    Variable(int index, double* storage, int arithType, char kind, int flag);
    Variable(const char* name, int index, double* storage, int arithType, char kind, int flag,
             const char* description);
    Variable(int index, const VariableStructure* record);
    virtual ~Variable() = default;

    void AddName(const char* name, int flag);
    int HasName(const char* text) const;
    // The first name, or "no name".
    std::string GetName() const;
    int NamesContain(const char* text) const;
    int GetPlotName(std::string& out) const;
    int GetIndex() const { return index; }
    void SetIndex(int i) { index = i; }
    int GetFlagWord() const { return flagWord; }

    // For a string variable whose first cell holds no text, an empty text is
    // stored there.
    void SetStorage(double* cells);
    double* GetStorage() const { return storage; }
    double* ElementPointer(int row, int col) const;
    int HasNonFiniteValue() const;

    // Units come from the library's units database. The unit text of a
    // declaration is looked up by name, then by symbol; a text the database
    // does not know is kept as the unit's name with the factor 1.
    void SetUnit(const DquUnit* unit);
    // Drops the display unit when given the unit itself; sets
    // displayUnitChanged and rescaleFactor (new factor / old factor).
    void SetDisplayUnit(const DquUnit* unit);
    const DquUnit* GetUnit() const
    {
        ResolveUnit();
        return unit;
    }
    const DquUnit* GetDisplayUnit() const { return displayUnit; }
    // The display unit by symbol or name (a unit of the same quantity
    // first); empty or the unit itself drops the display unit.
    void SetDisplayUnitName(const char* text);
    const std::string& GetDisplayUnitName() const { return displayUnitName; }
    // "{" + symbol of the display unit (or of the unit) + "}"; a unit the
    // database does not know shows its name. 0 without a unit.
    int GetUnitText(std::string& out) const;
    // The same without the braces; empty without a unit.
    std::string GetUnitSymbol() const;
    // Stored value × factor; 0 without storage or outside the variable.
    double GetElementInDisplayUnit(int row, int col) const;
    // Stores value / factor and marks the value changed.
    void SetElementFromDisplay(double value, int row, int col);

    // Text forms. Texts are written between double quotes with an inner
    // double quote doubled; a text holding a line break cannot be written
    // on one line, so its entry is left out and the result is 0.
    //
    // The description line: names, the values, the unit text.
    virtual int WriteValueText(std::ostream& out) const;
    // One line per element: "name[r,c]"<tab>value; numbers as
    // platform::RoundTripText writes them, so they read back the same.
    virtual int WriteListEntry(std::ostream& out) const;
    // "name"<tab>"display unit" when a display unit differs from the unit.
    virtual void WriteUnitLine(std::ostream& out) const;
    // The element (row × columns + column) that an entry's name selects:
    // 0 for one of the variable's names, else that of its suffix [r] or
    // [r,c]; -1 for an element outside the variable.
    long ElementOfEntryName(const char* name) const;
    // Sets the element that `name` selects from the value in `line` (the
    // line with or without the quoted name before the value).
    virtual void ReadListEntry(const char* name, const char* line);
    // Reads one line and sets element 0 from it.
    virtual void ReadValueText(std::istream& in);

    const std::string& GetDescription() const { return description; }
    void SetDescription(const char* text) { description = text ? text : ""; }
    const std::string& GetAuxiliaryText() const { return auxiliaryText; }
    const std::string& GetUnitName() const { return unitName; }
    // The display unit's name, else the unit's; empty without a unit.
    const std::string& GetShownUnitName() const { return displayUnitName.empty() ? unitName : displayUnitName; }
    // Looks the text up in the units database (SetUnit); an unknown text
    // stays the unit's name.
    void SetUnitName(const char* text);
    // The same, but the look-up waits until the unit is first asked for, so
    // that a run that never asks reads no units file. Until then the factor
    // is 1, as it is for a unit of a plain quantity without a display unit
    // (the time variable's "second").
    void SetUnitNameWhenAsked(const char* text);
    double GetFactor() const { return factor; }
    // Looks up a unit name that waits for it.
    void ResolveUnit() const
    {
        if (__atomic_load_n(&unitPending, __ATOMIC_ACQUIRE)) ResolvePendingUnit();
    }

    void ResolvePendingUnit() const;

    std::vector<std::string> names;
    std::vector<int> nameFlags;
    int index = 0;
    std::string auxiliaryText;
    std::string description;
    int valueChanged = 1;
    int flagWord = 0;
    // The unit as declared (by name or symbol) and the display unit's name.
    std::string unitName;
    std::string displayUnitName;
    mutable const DquUnit* unit = nullptr;
    const DquUnit* displayUnit = nullptr;
    mutable double factor = 1.0;
    // unitName waits for its look-up (SetUnitNameWhenAsked); read and
    // written atomically (a plain bool keeps the variable copyable).
    mutable bool unitPending = false;
    int displayUnitChanged = 0;
    double rescaleFactor = 1.0;
    char kind = 'V';
    int arithType = Real;
    double* storage = nullptr;
    int rows = 1;
    int cols = 1;
    int isElementEntry = 0;
    int elementRow = 0;
    int elementCol = 0;
    int boundsFlag = 0;
    double* bounds = nullptr;
    int secondBoundsFlag = 0;
    double* secondBounds = nullptr;
    double* thirdBounds = nullptr;
};

// The record's arithmetic type as the model keeps it: 1, 2 and 3 stay, any
// other value is real (0).
int ArithTypeFromRecord(int type);

// The text by which the editors show a kind letter; "Unknown" for a letter
// that declares nothing.
const char* VariableKindText(char kind);
