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

    // The display unit: empty means the unit itself. Setting the unit itself
    // drops the display unit. Factors come from the units database.
    void SetDisplayUnitName(const char* text);
    const std::string& GetDisplayUnitName() const { return displayUnitName; }
    // "{" + display unit (or unit) + "}"; 0 without a unit.
    int GetUnitText(std::string& out) const;

    // Text forms. Texts are written between double quotes with an inner
    // double quote doubled; a text holding a line break cannot be written
    // on one line, so its entry is left out and the result is 0.
    //
    // The description line: names, the values, the unit text.
    virtual int WriteValueText(std::ostream& out) const;
    // One line per element: "name[r,c]"<tab>value; numbers with the
    // stream's precision in the "C" locale.
    virtual int WriteListEntry(std::ostream& out) const;
    // "name"<tab>"display unit" when a display unit differs from the unit.
    virtual void WriteUnitLine(std::ostream& out) const;
    // Sets the element that `name` selects from the value in `line` (the
    // line with or without the quoted name before the value).
    virtual void ReadListEntry(const char* name, const char* line);
    // Reads one line and sets element 0 from it.
    virtual void ReadValueText(std::istream& in);

    const std::string& GetDescription() const { return description; }
    const std::string& GetUnitName() const { return unitName; }
    void SetUnitName(const char* text) { unitName = text ? text : ""; }
    double GetFactor() const { return factor; }

    std::vector<std::string> names;
    std::vector<int> nameFlags;
    int index = 0;
    std::string auxiliaryText;
    std::string description;
    int valueChanged = 1;
    int flagWord = 0;
    // The unit as declared; resolved against the units database when that
    // exists, so the factor stays 1.0 until then.
    std::string unitName;
    std::string displayUnitName;
    double factor = 1.0;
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
