#pragma once
// The editable variable tree the variable dialogs work on: one TModel node
// per submodel, one TVariable entry per variable name (or per element of a
// favourites or probe record). Entries hold copies of the model's values in
// the display unit; nothing reaches the model before WriteToModel.
//
// TreeControlFiller mirrors a tree in a tree control; ParseSiNumber and
// FormatSiNumber read and write numbers with an SI prefix letter.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DquUnit;
class Variable;
class TModel;

namespace ui {
class CTreeCtrl;
}

// The arithmetic types of entries.
enum EntryArithType : int { EntryReal = 0, EntryInteger = 1, EntryBoolean = 2, EntryString = 3 };

class TVariable {
public:
    // The entry of one name (part after the last separator) of a model
    // variable; v may be null (an entry without model cells).
    TVariable(const char* namePart, Variable* v, int isAlias, int hasAliases);
    virtual ~TVariable();
    TVariable(const TVariable&) = delete;
    TVariable& operator=(const TVariable&) = delete;

    // Reads the model cells again into the values.
    virtual void RefreshFromModel();
    // Writes the values into the model cells (inverse unit factor), then
    // ApplyDisplayUnit.
    void WriteToModel();
    // The first name's entry gives the model variable its display unit.
    void ApplyDisplayUnit();
    // Converts the values to another unit of the same quantity.
    void ChangeDisplayUnit(const DquUnit* unit);

    // "%.13lg" of the value, or the text of a string value.
    std::string FormatValue(int row, int column) const;
    // The value with SI prefix (when allowed) and unit symbol.
    std::string FormatValueWithUnit(int row, int column, bool allowPrefix = true) const;
    int GetStringValue(std::string& out, int row, int column) const;
    std::string GetKindText() const;
    // 0 without a unit; else 1 and "{symbol}" of the display unit or unit.
    int GetUnitText(std::string& out) const;
    // The unit shown (display unit, else unit); null without a unit.
    const DquUnit* ShownUnit() const { return displayUnit ? displayUnit : unit; }

    // The value at (row, column), row-major; 0 outside.
    double Value(int row, int column) const;
    void SetValue(int row, int column, double value);
    // A string entry's text at (row, column) is replaced by its own copy.
    void SetText(int row, int column, const std::string& text);
    int Count() const { return rows * columns; }
    bool IsWhole() const { return rows > 1 || columns > 1; }

    // Model value × factor = shown value.
    double UnitFactor() const;
    // Records that the user changed the values (SetValue and SetText do it
    // when the value differs),
    // so that of several names of one variable the changed one is written.
    void MarkChanged();
    unsigned long changeStamp = 0;
    // Writes only the values into the model cells.
    void WriteValues();

    std::string name;
    std::string description;
    double* cells = nullptr;  // the model's storage (or one element of it)
    std::vector<double> values;
    char kind = 'V';
    int arithType = EntryReal;
    int interesting = 0;  // the variable's flag word; 1 marks it interesting
    int isAlias = 0;
    int hasAliases = 0;
    Variable* variable = nullptr;
    const DquUnit* unit = nullptr;
    const DquUnit* displayUnit = nullptr;  // null: the unit itself
    int rows = 1, columns = 1;
    int elementRow = 0, elementColumn = 0;

private:
    void ReleaseTexts();
};

// Entries of parameters and initial values. They also keep their own copies
// of the variable's three bounds arrays, for the editor to show.
class TBoundsVariable : public TVariable {
public:
    TBoundsVariable(const char* name, Variable* variable, int isAlias, int firstOfSeveral);

    void RefreshFromModel() override;

    const std::string& GetName() const { return name; }
    Variable* GetVariable() const { return variable; }
    int IsAlias() const { return isAlias; }
    int IsFirstOfSeveral() const { return hasAliases; }
    // Rows × columns values each; empty when the variable has no such array.
    const std::vector<double>& ThirdBounds() const { return thirdBounds; }
    const std::vector<double>& FirstBounds() const { return firstBounds; }
    const std::vector<double>& SecondBounds() const { return secondBounds; }
    int GetSecondBoundsFlag() const { return secondBoundsFlag; }
    int GetFirstBoundsFlag() const { return firstBoundsFlag; }

private:
    void CopyBounds();
    std::vector<double> thirdBounds, firstBounds, secondBounds;
    int secondBoundsFlag = 0;
    int firstBoundsFlag = 0;
};

class TParameter final : public TBoundsVariable {
public:
    using TBoundsVariable::TBoundsVariable;
};

class TInitialValue final : public TBoundsVariable {
public:
    using TBoundsVariable::TBoundsVariable;
};

class TreeNode {
public:
    virtual ~TreeNode() = default;
    virtual TModel* GetChild(int index) const = 0;

    std::string name;
    std::uintptr_t treeItem = 0;  // the item showing the node, 0 when none
};

enum TreeKind : int { ModelTreeKind = 0, FavoritesTreeKind = 1, InputProbesTreeKind = 2, OutputProbesTreeKind = 3 };

class TModel : public TreeNode {
public:
    // With a parent the node takes its kind and separator and joins its
    // children.
    TModel(const std::string& name, char separator, TModel* parent, int treeKind);
    ~TModel() override;
    TModel(const TModel&) = delete;
    TModel& operator=(const TModel&) = delete;

    TModel* GetChild(int index) const override;
    int ChildCount() const { return static_cast<int>(children.size()); }
    std::string GetName() const { return name; }
    TModel* Parent() const { return parent; }
    TModel* Root();
    char Separator() const { return separator; }
    int TreeKindOf() const { return treeKind; }
    int WithParameters() const { return withParameters; }

    // Inserts the entries of every name of the variable (child nodes made
    // on the way as needed).
    void InsertVariable(Variable* v);

    void SetWithParameters(int flag);
    void RefreshValues();
    void ClearTreeItems();
    // Entries of the node and its subtree with their names relative to the
    // node (prefix + separator + name); the count of entries out.
    int CollectVariables(std::vector<TVariable*>& entries, std::vector<std::string>& names,
                         const std::string& prefix = {});
    int CollectParameters(std::vector<TVariable*>& entries, std::vector<std::string>& names,
                          const std::string& prefix = {});
    int CollectInitialValues(std::vector<TVariable*>& entries, std::vector<std::string>& names,
                             const std::string& prefix = {});
    int CollectConstants(std::vector<TVariable*>& entries, std::vector<std::string>& names,
                         const std::string& prefix = {});
    // Deletes the entry from the variables list of the node or of a node
    // below; 1 when found.
    int RemoveEntry(TVariable* entry);
    // Every entry (all names and elements) of that model variable in the
    // variables lists of the subtree converts to the unit.
    void SetDisplayUnitOf(const DquUnit* unit, const Variable* v);
    void ApplyDisplayUnits();
    // Parameters and initial values (and variables) back into the model;
    // constants never. Each model cell is written once, from the entry that
    // was changed last when several names share it.
    void WriteToModel();
    // The names from below the root down to this node joined with the
    // separator; empty for the root.
    std::string RelativePath() const;
    // The first child with that name (case counts), or null.
    TModel* FindChild(const std::string& name) const;

    std::vector<std::unique_ptr<TVariable>> variables, parameters, initialValues, constants;

private:
    enum Which { Variables, Parameters, InitialValues, Constants };
    std::vector<std::unique_ptr<TVariable>>& List(Which which);
    int Collect(Which which, std::vector<TVariable*>& entries, std::vector<std::string>& names,
                const std::string& prefix);
    void CollectEntries(std::vector<TVariable*>& out, bool withVariables);

    char separator = '\\';
    int withParameters = 0;
    int treeKind = ModelTreeKind;
    TModel* parent = nullptr;
    std::vector<std::unique_ptr<TModel>> children;
};

// The parts of a hierarchical name between the separators.
std::vector<std::string> SplitHierarchy(const std::string& name, char separator);
// The path the dialogs select first: the root's name, then the parts of a
// name given without the model's own name (none for an empty name).
std::vector<std::string> InitialSelectionPath(const TModel& root, const std::string& name);

// Full name of an entry shown under a node: relative path + separator +
// relative name, or the name alone at the root.
std::string FullEntryName(const TModel* node, const std::string& relativeName);

// The tree-control mirror of one dialog.
class TreeControlFiller {
public:
    void Attach(ui::CTreeCtrl* tree);
    void Clear();
    // Inserts the node (when it has no item yet) as the last child of the
    // parent node's item (top level for null), then its children.
    void InsertSubtree(TModel* node, int image, int selectedImage, TModel* parentNode);
    // Sorts the children of every recorded node; with the flag also the top
    // level.
    void SortChildren(bool withTopLevel);
    TModel* FindNode(std::uintptr_t item) const;
    int IsSelectedLeaf() const;
    // Walks the parts from the top level; the number of parts matched and
    // the last matched item (0 with exact unless all matched).
    int FindItemByPath(const std::vector<std::string>& parts, std::uintptr_t& item, int exact) const;
    ui::CTreeCtrl* Tree() const { return tree_; }

private:
    ui::CTreeCtrl* tree_ = nullptr;
    std::vector<TModel*> nodes_;
};

// Numbers with an SI prefix letter ("4.7k"). The whole text (blanks around
// it allowed), less a final prefix letter, must be a finite number.
int ParseSiNumber(const std::string& text, double& value);
// The number text and prefix; with prefixes the value is scaled in place.
int FormatSiNumber(double& value, std::string& number, std::string& prefix, bool usePrefixes);

// Texts of the arithmetic types ("Real" ... "Unknown").
const char* ArithTypeText(int type);
// "%.13lg" in the "C" locale.
std::string FormatG13(double value);
// Whether the units database wants prefixes on numbers.
bool UseNumericPrefixes();
