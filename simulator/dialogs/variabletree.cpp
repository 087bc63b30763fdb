/*
 * Keeps an editable copy of a model's variables in a tree built from their hierarchical names.
 * InsertVariable makes the nodes and adds entries, whose constructor copies the model cells in the
 * unit shown. Edits change the copy and stamp the entry; WriteToModel later converts the values
 * back and settles which of several names for the same cells is written. RefreshValues goes the
 * other way and reloads the copy. TreeControlFiller mirrors the nodes in a tree control and links
 * the two through each node's treeItem.
 */
#include "simulator/dialogs/variabletree.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/cnumbers.h"
#include "platform/texttable.h"
#include "platform/ui/treectrl.h"
#include "simulator/model/libraryunits.h"
#include "simulator/model/variable.h"
#include "unitseditor/database/dquitems.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

// One counter serves all entries, so stamps of different entries can be compared and the latest
// edit has the largest.
unsigned long nextChangeStamp = 0;

bool ComputeOnlyInSi() { return LibraryUnits().computeOnlyInSI != 0; }

double FactorOf(const DquUnit* u) { return u ? u->factor : 1.0; }

// A cell of a string variable holds a number under which the text table keeps the text. A number
// the table does not know reads as empty text.
const char* TextOf(double cell)
{
    const char* text = platform::LookupText(cell);
    return text ? text : "";
}

}  // namespace

// ---- Numbers ----

std::string FormatG13(double value) { return platform::StringFormatC("%.13g", value); }

bool UseNumericPrefixes() { return LibraryUnits().useNumericPrefixes != 0; }

const char* ArithTypeText(int type)
{
    switch (type) {
    case EntryReal: return "Real";
    case EntryInteger: return "Integer";
    case EntryBoolean: return "Boolean";
    case EntryString: return "String";
    default: return "Unknown";
    }
}

namespace {

// Case matters: M is 1e6 and m is 1e-3. The result 0 marks a letter that is no prefix, which no
// real factor can be confused with.
double PrefixFactor(char letter)
{
    switch (letter) {
    case 'Y': return 1e24;
    case 'Z': return 1e21;
    case 'E': return 1e18;
    case 'P': return 1e15;
    case 'T': return 1e12;
    case 'G': return 1e9;
    case 'M': return 1e6;
    case 'k': return 1e3;
    case 'h': return 1e2;
    case 'y': return 1e-24;
    case 'z': return 1e-21;
    case 'a': return 1e-18;
    case 'f': return 1e-15;
    case 'p': return 1e-12;
    case 'n': return 1e-9;
    case 'u': return 1e-6;
    case 'm': return 1e-3;
    case 'c': return 1e-2;
    case 'd': return 1e-1;
    default: return 0.0;
    }
}

// A whole decimal number (no "inf", "nan" or hexadecimal), finite.
bool ParseWholeNumber(const std::string& text, double& value)
{
    if (text.empty()) return false;
    for (char ch : text)
        if (!std::isdigit(static_cast<unsigned char>(ch)) && ch != '.' && ch != '+' && ch != '-' && ch != 'e' &&
            ch != 'E')
            return false;
    char* end = nullptr;
    const double v = platform::ParseDoubleC(text.c_str(), &end);
    // The number has to use up the whole text: "1-2" passes the character test, but parsing stops
    // after the 1 and it is refused.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace

// Reads a number with an optional prefix letter and blanks around it: " 4.7k " is trimmed, k gives
// the factor 1e3, and value becomes 4700. On failure the result is 0 and value is left unchanged.
int ParseSiNumber(const std::string& text, double& value)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return 0;
    const std::size_t last = text.find_last_not_of(" \t");
    std::string t = text.substr(first, last - first + 1);
    const char end = t.back();
    double factor = 1.0;
    // A last character that is not a digit has to be a prefix, so "5." is refused and "5E" means
    // 5e18, not an unfinished exponent. A blank before the letter, as in "2 k", stays in the
    // number and is refused too.
    if (!std::isdigit(static_cast<unsigned char>(end))) {
        factor = PrefixFactor(end);
        if (factor == 0.0) return 0;
        t.pop_back();
    }
    double number = 0.0;
    if (!ParseWholeNumber(t, number)) return 0;
    const double scaled = number * factor;
    // A finite number can still overflow once scaled, as 1e300Y does.
    if (!std::isfinite(scaled)) return 0;
    value = scaled;
    return 1;
}

// Scales x in place to match the number text, so the caller must pass a copy if it still needs the
// unscaled value.
int FormatSiNumber(double& x, std::string& number, std::string& prefix, bool usePrefixes)
{
    prefix.clear();
    const double c = std::fabs(x);
    if (!usePrefixes || (c > 1 && c < 1000)) {
        number = FormatG13(x);
        return 1;
    }
    // Zero falls below 1e-18 and is written plainly here, as are values too large or too small for
    // the table.
    if (c > 1e15 || c < 1e-18) {
        number = FormatG13(x);
        return 1;
    }
    struct Step {
        bool (*holds)(double);
        double scale;
        const char* letter;
    };
    // The first test that holds wins, so the small limits ascend and the large ones descend.
    // 4.7e-5 fails the tests up to 1e-6, passes the one for 1e-3 and becomes 47 with u; 1500
    // becomes 1.5 with k. Exactly 1 matches no step and gets no prefix.
    static const Step steps[] = {
        {[](double v) { return v < 1e-15; }, 1e18, "a"}, {[](double v) { return v < 1e-12; }, 1e15, "f"},
        {[](double v) { return v < 1e-9; }, 1e12, "p"},  {[](double v) { return v < 1e-6; }, 1e9, "n"},
        {[](double v) { return v < 1e-3; }, 1e6, "u"},   {[](double v) { return v < 1; }, 1e3, "m"},
        {[](double v) { return v >= 1e12; }, 1e-12, "T"}, {[](double v) { return v >= 1e9; }, 1e-9, "G"},
        {[](double v) { return v >= 1e6; }, 1e-6, "M"},  {[](double v) { return v >= 1000; }, 1e-3, "k"},
    };
    for (const Step& s : steps) {
        if (!s.holds(c)) continue;
        x *= s.scale;
        prefix = s.letter;
        break;
    }
    number = FormatG13(x);
    return 1;
}

// ---- Entries ----

TVariable::TVariable(const char* namePart, Variable* v, int alias, int aliases)
    : name(namePart ? namePart : ""), isAlias(alias), hasAliases(aliases), variable(v)
{
    if (v) {
        description = v->GetDescription();
        cells = v->GetStorage();
        kind = v->kind;
        arithType = v->arithType;
        interesting = v->GetFlagWord();
        unit = v->GetUnit();
        // A null displayUnit means that the values are shown in the variable's own unit.
        displayUnit = v->GetDisplayUnit() == unit ? nullptr : v->GetDisplayUnit();
        // At least one row and one column, so a variable without dimensions still has one value.
        rows = std::max(v->rows, 1);
        columns = std::max(v->cols, 1);
        // A favourites or probe record of one element of a larger variable.
        if (v->isElementEntry && v->elementRow >= 0 && v->elementCol >= 0 && rows * columns > 1 &&
            v->elementRow < rows && v->elementCol < columns) {
            elementRow = v->elementRow;
            elementColumn = v->elementCol;
            // The offset needs the full column count, so it is taken before rows and columns
            // become 1. Element 1, 2 of a 2x3 matrix moves cells by 5 and adds "[2,3]" to the
            // name; from then on index 0 is that element.
            if (cells) cells += elementRow * columns + elementColumn;
            name += columns <= 1 ? platform::StringFormatC("[%d]", elementRow + 1)
                                 : platform::StringFormatC("[%d,%d]", elementRow + 1, elementColumn + 1);
            rows = columns = 1;
        }
    }
    values.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0.0);
    if (arithType == EntryString) {
        // Each value of a string entry gets its own stored text, which ReleaseTexts gives back
        // when the entry is destroyed.
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = platform::StoreText(cells ? TextOf(cells[i]) : "");
        return;
    }
    // Without storage the numeric values stay at the zeros assigned above.
    if (!cells) return;
    const double f = UnitFactor();
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = f != 1.0 ? f * cells[i] : cells[i];
}

TVariable::~TVariable() { ReleaseTexts(); }

// The value is set to 0 after its release, so no number of a released text stays behind.
void TVariable::ReleaseTexts()
{
    if (arithType != EntryString) return;
    for (double& cell : values) {
        platform::ReleaseText(cell);
        cell = 0.0;
    }
}

// The factor that turns a model cell into the value shown. When computing only in SI, the cell is
// divided by the shown unit's factor: with factor 60, a cell of 120 shows as 2. Otherwise the cell
// is in the variable's own unit and the ratio of the two factors applies. A missing unit or a
// factor of 0 that would be divided by gives 1.
double TVariable::UnitFactor() const
{
    if (!unit) return 1.0;
    if (ComputeOnlyInSi()) {
        const double m = FactorOf(displayUnit ? displayUnit : unit);
        return m != 0.0 ? 1.0 / m : 1.0;
    }
    if (!displayUnit || displayUnit->factor == 0.0) return 1.0;
    return unit->factor / displayUnit->factor;
}

// Overwrites the copy, including edits that have not been written to the model.
void TVariable::RefreshFromModel()
{
    if (!cells) return;
    if (arithType == EntryString) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            platform::ReleaseText(values[i]);
            values[i] = platform::StoreText(TextOf(cells[i]));
        }
        return;
    }
    const double f = UnitFactor();
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = f * cells[i];
}

// The reverse of RefreshFromModel: it divides by the same factor, so the values must be in the
// current display unit when it runs. Numeric writes also flag the variable as changed.
void TVariable::WriteValues()
{
    if (!cells) return;
    if (arithType == EntryString) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const char* text = platform::LookupText(values[i]);
            if (!text) break;
            // The model's old text is released before its cell takes a new one, and the model gets
            // its own stored text, so neither side releases the other's.
            platform::ReleaseText(cells[i]);
            cells[i] = platform::StoreText(text);
        }
        return;
    }
    const double f = UnitFactor();
    const double inverse = f != 0.0 ? 1.0 / f : 1.0;
    for (std::size_t i = 0; i < values.size(); ++i) cells[i] = inverse * values[i];
    if (variable) variable->valueChanged = 1;
}

void TVariable::WriteToModel()
{
    WriteValues();
    ApplyDisplayUnit();
}

// Aliases are skipped, so the entry under the variable's first name decides which display unit the
// model keeps.
void TVariable::ApplyDisplayUnit()
{
    if (isAlias || !variable || !unit) return;
    variable->SetDisplayUnit(displayUnit ? displayUnit : unit);
}

// Converts the copy in two steps, from the old display unit to the variable's own unit and from
// there to u. With an own factor of 1, a value of 2 shown at factor 1000 becomes 2000, and then 20
// at factor 100. The entry is not stamped, as the quantity itself has not changed.
void TVariable::ChangeDisplayUnit(const DquUnit* u)
{
    if (arithType == EntryString || !u) return;
    if (displayUnit && unit && displayUnit->factor != 0.0 && unit->factor != 0.0) {
        const double back = displayUnit->factor / unit->factor;
        for (double& v : values) v *= back;
    }
    // Without an own unit there is nothing to convert from, so the numbers stay as they are.
    if (!unit) {
        displayUnit = u;
        return;
    }
    // The values are already back in their own unit here, and null records that.
    if (u == unit) {
        displayUnit = nullptr;
        return;
    }
    displayUnit = u;
    if (u->factor != 0.0) {
        const double to = unit->factor / u->factor;
        for (double& v : values) v *= to;
    }
}

double TVariable::Value(int row, int column) const
{
    const int i = row * columns + column;
    return i >= 0 && i < static_cast<int>(values.size()) ? values[i] : 0.0;
}

void TVariable::MarkChanged() { changeStamp = ++nextChangeStamp; }

// Setting the value that is already there does not stamp the entry, so it cannot take precedence
// over a real edit under another name. String entries are refused; they change through SetText.
void TVariable::SetValue(int row, int column, double value)
{
    const int i = row * columns + column;
    if (i < 0 || i >= static_cast<int>(values.size())) return;
    if (arithType == EntryString || values[i] == value) return;
    values[i] = value;
    MarkChanged();
}

void TVariable::SetText(int row, int column, const std::string& text)
{
    const int i = row * columns + column;
    if (arithType != EntryString || i < 0 || i >= static_cast<int>(values.size())) return;
    const char* old = platform::LookupText(values[i]);
    if (old && text == old) return;
    // Each value holds one stored text, so the old one is released before the new one takes its
    // place.
    platform::ReleaseText(values[i]);
    values[i] = platform::StoreText(text.c_str());
    MarkChanged();
}

std::string TVariable::FormatValue(int row, int column) const
{
    std::string text;
    if (GetStringValue(text, row, column)) return text;
    return FormatG13(Value(row, column));
}

// Appends the unit in braces with the prefix joined to its symbol: 0.0047 in a unit with symbol m
// gives "4.7 {mm}". A prefix needs the caller's permission, the unit's and the library setting.
// When both prefix and symbol are empty, the braces are left out.
std::string TVariable::FormatValueWithUnit(int row, int column, bool allowPrefix) const
{
    std::string text;
    if (GetStringValue(text, row, column)) return text;
    const DquUnit* shown = ShownUnit();
    if (!shown) return FormatG13(Value(row, column));
    const bool prefixes = allowPrefix && shown->prefixAllowed == 1 && UseNumericPrefixes();
    double x = Value(row, column);
    std::string number, prefix;
    FormatSiNumber(x, number, prefix, prefixes);
    const std::string symbol = static_cast<const char*>(shown->symbol);
    if (prefix.empty() && symbol.empty()) return number;
    return number + " {" + prefix + symbol + "}";
}

int TVariable::GetStringValue(std::string& out, int row, int column) const
{
    if (arithType != EntryString) return 0;
    out = TextOf(Value(row, column));
    return 1;
}

std::string TVariable::GetKindText() const { return VariableKindText(kind); }

int TVariable::GetUnitText(std::string& out) const
{
    const DquUnit* shown = ShownUnit();
    if (!shown) return 0;
    out = "{" + std::string(static_cast<const char*>(shown->symbol)) + "}";
    return 1;
}

TBoundsVariable::TBoundsVariable(const char* text, Variable* v, int alias, int first)
    : TVariable(text, v, alias, first)
{
    CopyBounds();
}

void TBoundsVariable::RefreshFromModel()
{
    TVariable::RefreshFromModel();
    CopyBounds();
}

// Copies the bounds of the whole variable, using its own size, even if the entry stands for one
// element. Bounds that are missing become empty vectors.
void TBoundsVariable::CopyBounds()
{
    if (!variable) return;
    const Variable& v = *variable;
    auto copy = [&v](const double* from) {
        if (!from || v.rows <= 0 || v.cols <= 0) return std::vector<double>();
        return std::vector<double>(from, from + static_cast<std::size_t>(v.rows) * static_cast<std::size_t>(v.cols));
    };
    thirdBounds = copy(v.thirdBounds);
    firstBounds = copy(v.bounds);
    secondBounds = copy(v.secondBounds);
    secondBoundsFlag = v.secondBoundsFlag;
    firstBoundsFlag = v.boundsFlag;
}

// ---- Nodes ----

TModel::TModel(const std::string& nodeName, char sep, TModel* up, int kind)
    : separator(sep), treeKind(kind), parent(up)
{
    name = nodeName;
    // Under a parent, the separator and kind passed in give way to the parent's, so a whole tree
    // shares them.
    if (parent) {
        treeKind = parent->treeKind;
        separator = parent->separator;
        // A node added under a shown tree lists what its parent lists.
        withParameters = parent->withParameters;
        // The parent takes ownership, so a node with a parent must be created with new and not
        // deleted by the code that made it.
        parent->children.emplace_back(this);
    }
}

TModel::~TModel()
{
    // Children are owned through `children`; a child deleted on its own
    // would have to leave the list first, which nothing does.
}

TModel* TModel::GetChild(int index) const
{
    return index >= 0 && index < ChildCount() ? children[static_cast<std::size_t>(index)].get() : nullptr;
}

TModel* TModel::Root()
{
    TModel* node = this;
    while (node->parent) node = node->parent;
    return node;
}

TModel* TModel::FindChild(const std::string& text) const
{
    for (const auto& child : children)
        if (child->name == text) return child.get();
    return nullptr;
}

// Adds one entry for each name of the variable. The first name gives the main entry and later
// names give aliases over the same cells. With separator '.', "a.b.x" finds or makes nodes a and b
// and puts x in b.
void TModel::InsertVariable(Variable* v)
{
    if (!v) return;
    for (std::size_t n = 0; n < v->names.size(); ++n) {
        const std::vector<std::string> parts = SplitHierarchy(v->names[n], separator);
        TModel* node = this;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            TModel* child = node->FindChild(parts[i]);
            // The constructor hands the new node to its parent, so the bare pointer is not lost.
            node = child ? child : new TModel(parts[i], separator, node, treeKind);
        }
        const int alias = n > 0 ? 1 : 0;
        const int several = n == 0 && v->names.size() > 1 ? 1 : 0;
        // SplitHierarchy returns at least one part even for an empty name, so back() is valid.
        const char* last = parts.back().c_str();
        switch (v->kind) {
        case 'P': node->parameters.push_back(std::make_unique<TParameter>(last, v, alias, several)); break;
        case 'I':
        case 'B': node->initialValues.push_back(std::make_unique<TInitialValue>(last, v, alias, several)); break;
        case 'k': node->constants.push_back(std::make_unique<TVariable>(last, v, alias, several)); break;
        default: node->variables.push_back(std::make_unique<TVariable>(last, v, alias, several)); break;
        }
    }
}

std::vector<std::unique_ptr<TVariable>>& TModel::List(Which which)
{
    switch (which) {
    case Parameters: return parameters;
    case InitialValues: return initialValues;
    case Constants: return constants;
    default: return variables;
    }
}

void TModel::SetWithParameters(int flag)
{
    withParameters = flag;
    for (auto& child : children) child->SetWithParameters(flag);
}

void TModel::RefreshValues()
{
    for (auto* list : {&variables, &parameters, &initialValues, &constants})
        for (auto& entry : *list) entry->RefreshFromModel();
    for (auto& child : children) child->RefreshValues();
}

// Forgets the item handles only; the items in the control are not deleted.
void TModel::ClearTreeItems()
{
    treeItem = 0;
    for (auto& child : children) child->ClearTreeItems();
}

// Appends to both vectors in step, so names[i] belongs to entries[i] if they start with equal
// lengths. The result is the total size, including entries that were there before the call.
int TModel::Collect(Which which, std::vector<TVariable*>& entries, std::vector<std::string>& names,
                    const std::string& prefix)
{
    for (auto& entry : List(which)) {
        entries.push_back(entry.get());
        names.push_back(prefix.empty() ? entry->name : prefix + separator + entry->name);
    }
    for (auto& child : children)
        child->Collect(which, entries, names, prefix.empty() ? child->name : prefix + separator + child->name);
    return static_cast<int>(entries.size());
}

// The entries are grouped by kind over the whole subtree, not node by node. The flag of the
// starting node decides for all nodes below it.
int TModel::CollectVariables(std::vector<TVariable*>& entries, std::vector<std::string>& names,
                             const std::string& prefix)
{
    Collect(Variables, entries, names, prefix);
    if (withParameters) {
        Collect(Parameters, entries, names, prefix);
        Collect(InitialValues, entries, names, prefix);
        Collect(Constants, entries, names, prefix);
    }
    return static_cast<int>(entries.size());
}

int TModel::CollectParameters(std::vector<TVariable*>& entries, std::vector<std::string>& names,
                              const std::string& prefix)
{
    return Collect(Parameters, entries, names, prefix);
}

int TModel::CollectInitialValues(std::vector<TVariable*>& entries, std::vector<std::string>& names,
                                 const std::string& prefix)
{
    return Collect(InitialValues, entries, names, prefix);
}

int TModel::CollectConstants(std::vector<TVariable*>& entries, std::vector<std::string>& names,
                             const std::string& prefix)
{
    return Collect(Constants, entries, names, prefix);
}

// Searches just the variables lists, in this node first and then in its children. Erasing destroys
// the entry, so rows or vectors that still point to it must be dropped.
int TModel::RemoveEntry(TVariable* entry)
{
    for (auto it = variables.begin(); it != variables.end(); ++it) {
        if (it->get() != entry) continue;
        variables.erase(it);
        return 1;
    }
    for (auto& child : children)
        if (child->RemoveEntry(entry)) return 1;
    return 0;
}

// Changes the matching entries under all their names, so aliases in these lists keep showing the
// same unit.
void TModel::SetDisplayUnitOf(const DquUnit* u, const Variable* v)
{
    for (auto& entry : variables)
        if (entry->variable == v) entry->ChangeDisplayUnit(u);
    for (auto& child : children) child->SetDisplayUnitOf(u, v);
}

void TModel::ApplyDisplayUnits()
{
    for (auto& entry : variables) entry->ApplyDisplayUnit();
    for (auto& child : children) child->ApplyDisplayUnits();
}

// Constants are left out, so WriteToModel, which works from this list, does not write them.
void TModel::CollectEntries(std::vector<TVariable*>& out, bool withVariables)
{
    if (withVariables)
        for (auto& entry : variables) out.push_back(entry.get());
    for (auto& entry : parameters) out.push_back(entry.get());
    for (auto& entry : initialValues) out.push_back(entry.get());
    for (auto& child : children) child->CollectEntries(out, withVariables);
}

void TModel::WriteToModel()
{
    std::vector<TVariable*> entries;
    CollectEntries(entries, true);
    // Several names of one variable have one entry each over the same
    // cells; the entry changed last (else the first in tree order) is the
    // one written, so an untouched copy cannot undo an edit.
    std::map<const double*, TVariable*> writer;
    for (TVariable* e : entries) {
        if (!e->cells) continue;
        auto [it, inserted] = writer.emplace(e->cells, e);
        // The comparison is strict, so equal stamps keep the earlier entry. If two names carry
        // stamps 0 and 3, the one with 3 becomes the writer.
        if (!inserted && e->changeStamp > it->second->changeStamp) it->second = e;
    }
    for (TVariable* e : entries) {
        // An entry without cells is not found here, as the loop above left it out; its display
        // unit is applied all the same.
        auto it = writer.find(e->cells);
        if (it != writer.end() && it->second == e) e->WriteValues();
        e->ApplyDisplayUnit();
    }
}

// Walks up to the root and leaves out the root's name, so the root's own path is empty and a node
// b below a gives "a.b" with separator '.'.
std::string TModel::RelativePath() const
{
    std::string path;
    for (const TModel* node = this; node && node->parent; node = node->parent)
        path = path.empty() ? node->name : node->name + separator + path;
    return path;
}

// Empty parts are kept: "a..b" gives three parts and an empty name gives one empty part.
std::vector<std::string> SplitHierarchy(const std::string& name, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = name.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(name.substr(start, at - start));
    parts.push_back(name.substr(start));
    return parts;
}

// The root's name comes first, as the root is the top item when the whole tree is inserted; the
// result fits FindItemByPath. An empty name returns early, since splitting it would add an empty
// part.
std::vector<std::string> InitialSelectionPath(const TModel& root, const std::string& name)
{
    std::vector<std::string> parts{root.GetName()};
    if (name.empty()) return parts;
    for (std::string& part : SplitHierarchy(name, root.Separator())) parts.push_back(std::move(part));
    return parts;
}

std::string FullEntryName(const TModel* node, const std::string& relativeName)
{
    const std::string path = node ? node->RelativePath() : std::string();
    // node is used only when path is not empty, which cannot happen with a null node.
    return path.empty() ? relativeName : path + node->Separator() + relativeName;
}

// ---- Tree control ----

void TreeControlFiller::Attach(ui::CTreeCtrl* tree)
{
    // Clear has to run before tree_ changes, so that the items are deleted from the old control.
    Clear();
    tree_ = tree;
}

// Writes to the nodes it has recorded, so it must run while they still exist. If the control's
// window is already gone, only the links are reset.
void TreeControlFiller::Clear()
{
    if (tree_ && tree_->GetSafeHwnd()) tree_->DeleteAllItems();
    for (TModel* node : nodes_) node->treeItem = 0;
    nodes_.clear();
}

// A node that already has an item is not inserted again, but its children are still visited, so a
// second call adds just the new nodes. Parents go in before their children, which need the
// parent's item; without one, a node goes to the top level.
void TreeControlFiller::InsertSubtree(TModel* node, int image, int selectedImage, TModel* parentNode)
{
    if (!node || !tree_) return;
    if (!node->treeItem) {
        const ui::HTREEITEM parentItem = parentNode && parentNode->treeItem ? parentNode->treeItem : ui::TVI_ROOT;
        node->treeItem = tree_->InsertItem(node->name, image, selectedImage, parentItem, ui::TVI_LAST);
        if (node->treeItem) nodes_.push_back(node);
    }
    for (int i = 0; TModel* child = node->GetChild(i); ++i) InsertSubtree(child, image, selectedImage, node);
}

void TreeControlFiller::SortChildren(bool withTopLevel)
{
    if (!tree_) return;
    // Each call sorts the direct children of one item, so every recorded node needs its own.
    for (TModel* node : nodes_) tree_->SortChildren(node->treeItem);
    if (withTopLevel) tree_->SortChildren(ui::TVI_ROOT);
}

TModel* TreeControlFiller::FindNode(std::uintptr_t item) const
{
    // Item 0 is refused first, because it would match a recorded node whose handle ClearTreeItems
    // has reset.
    if (!item) return nullptr;
    for (TModel* node : nodes_)
        if (node->treeItem == item) return node;
    return nullptr;
}

int TreeControlFiller::IsSelectedLeaf() const
{
    if (!tree_) return 0;
    const ui::HTREEITEM selected = tree_->GetSelectedItem();
    return selected && !tree_->ItemHasChildren(selected) ? 1 : 0;
}

// Follows the parts level by level among siblings and returns how many matched, with item at the
// deepest match. If the path is M, a, x and a has no item x, the result is 2 and item is a's. With
// exact set, item becomes 0 in that case, but the result is still 2.
int TreeControlFiller::FindItemByPath(const std::vector<std::string>& parts, std::uintptr_t& item, int exact) const
{
    item = 0;
    if (!tree_) return 0;
    int matched = 0;
    ui::HTREEITEM candidate = tree_->GetRootItem();
    for (const std::string& part : parts) {
        ui::HTREEITEM found = 0;
        for (ui::HTREEITEM i = candidate; i; i = tree_->GetNextSiblingItem(i))
            if (tree_->GetItemText(i) == part) {
                found = i;
                break;
            }
        if (!found) break;
        item = found;
        ++matched;
        candidate = tree_->GetChildItem(found);
    }
    if (exact && matched != static_cast<int>(parts.size())) item = 0;
    return matched;
}
