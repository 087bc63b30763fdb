/*
 * Fills a declared variable from a record, gives it names and units, and turns its cells into text
 * and back. The cells hold values in the declared unit, or ids of the text table for strings;
 * factor converts only in GetElementInDisplayUnit and SetElementFromDisplay. It is computed anew
 * from unit and display unit whenever one of them is set. A name given to SetUnitNameWhenAsked
 * waits for ResolveUnit, which GetUnitSymbol and the display-unit setters call before they use the
 * unit. ReadListEntry reads back the lines of WriteListEntry.
 */
#include "simulator/model/variable.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <locale>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string_view>

#include "platform/cnumbers.h"
#include "platform/roundtripnumbers.h"
#include "platform/texttable.h"
#include "simulator/model/libraryunits.h"
#include "unitseditor/database/dquitems.h"

int ArithTypeFromRecord(int type) { return (type >= 1 && type <= 3) ? type : 0; }

const char* VariableKindText(char kind)
{
    switch (kind) {
    case 'P': return "Parameter";
    case 'V': return "Variable";
    case 'I': return "Initial Value";
    case 'B': return "Discrete Initial Value";
    case 's': return "Independent State";
    case 'D': return "Discrete State";
    case 'R': return "Independent Rate";
    case 'N': return "Discrete Rate";
    case 'S': return "Dependent State";
    case 'r': return "Dependent Rate";
    case 'A': return "Algebraic Loop In";
    case 'a': return "Algebraic Loop Out";
    case 'C': return "Constraint In";
    case 'c': return "Constraint Out";
    case 'k': return "Constant";
    case 'e': return "Import Variable";
    case 'E': return "Export Variable";
    default: return "Unknown";
    }
}

Variable::Variable(int i, double* cells, int type, char k, int flag)
    : index(i), flagWord(flag), kind(k), arithType(type)
{
    SetStorage(cells);
}

Variable::Variable(const char* name, int i, double* cells, int type, char k, int flag, const char* text)
    : Variable(i, cells, type, k, flag)
{
    if (name) AddName(name, 1);
    description = text ? text : "";
}

// Texts of the record are copied, but storage and the bounds arrays are kept as pointers and must
// outlive their use here. The record's unit text is not read, so the variable starts without a
// unit.
Variable::Variable(int i, const VariableStructure* r) : index(i)
{
    if (r->name) AddName(r->name, 1);
    arithType = ArithTypeFromRecord(r->type);
    kind = r->kind;
    rows = r->rows;
    cols = r->columns;
    description = r->description ? r->description : "";
    flagWord = r->flag;
    valueChanged = r->boundsFlag;
    boundsFlag = r->boundsFlag;
    bounds = r->bounds;
    secondBoundsFlag = r->secondBoundsFlag;
    secondBounds = r->secondBounds;
    thirdBounds = r->thirdBounds;
    // Comes after arithType is set, since SetStorage looks at the type to decide whether the first
    // cell needs an empty text.
    SetStorage(r->storage);
}

// names and nameFlags grow together, so the flag at a position belongs to the name there. Growing
// may move the strings, which breaks a VariableNameIndex built over this variable, as it keeps
// their addresses.
void Variable::AddName(const char* name, int flag)
{
    names.emplace_back(name ? name : "");
    nameFlags.push_back(flag);
}

int Variable::HasName(const char* text) const
{
    if (!text) return 0;
    for (const std::string& n : names)
        if (n == text) return 1;
    return 0;
}

std::string Variable::GetName() const { return names.empty() ? std::string("no name") : names.front(); }

int Variable::NamesContain(const char* text) const
{
    if (!text) return 0;
    for (const std::string& n : names)
        if (n.find(text) == std::string::npos) return 0;
    return 1;
}

// Takes the first name that ends in "plot" in any letter case: "Motor.PLOT" counts, "plotter" does
// not. When the result is 0, out is untouched.
int Variable::GetPlotName(std::string& out) const
{
    for (const std::string& n : names) {
        if (n.size() < 4) continue;
        std::string tail = n.substr(n.size() - 4);
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == "plot") {
            out = n;
            return 1;
        }
    }
    return 0;
}

void Variable::SetStorage(double* cells)
{
    storage = cells;
    if (storage && arithType == String && !platform::LookupText(storage[0])) storage[0] = platform::StoreText("");
}

// Cells lie row after row: in a 2 x 3 variable, row 1 and column 2 is cell 1 * 3 + 2 = 5. Callers
// test for the null given outside the shape.
double* Variable::ElementPointer(int row, int col) const
{
    if (!storage || row < 0 || col < 0 || row >= rows || col >= cols) return nullptr;
    return storage + static_cast<long>(row) * cols + col;
}

int Variable::HasNonFiniteValue() const
{
    if (!storage || arithType != Real) return 0;
    const long n = static_cast<long>(rows) * cols;
    for (long i = 0; i < n; ++i)
        if (!std::isfinite(storage[i])) return 1;
    return 0;
}

// Clearing unitPending keeps a waiting look-up from replacing the unit set here. The name is
// overwritten too, emptied for null, so SetUnitName and SetUnitNameWhenAsked put their own text
// back after this call.
void Variable::SetUnit(const DquUnit* u)
{
    __atomic_store_n(&unitPending, false, __ATOMIC_RELAXED);
    unit = u;
    displayUnit = nullptr;
    unitName = u ? static_cast<const char*>(u->name) : "";
    displayUnitName.clear();
    factor = UnitFactor(unit, displayUnit);
}

void Variable::SetUnitName(const char* text)
{
    if (const DquUnit* u = FindUnitForText(text)) {
        SetUnit(u);
        // The name stays as declared (a symbol, say), as the front end
        // and the recorded results know it.
        unitName = text;
        return;
    }
    SetUnit(nullptr);
    unitName = text ? text : "";
}

void Variable::SetUnitNameWhenAsked(const char* text)
{
    SetUnit(nullptr);
    unitName = text ? text : "";
    // The release pairs with the acquire in ResolveUnit: a thread that sees the flag also sees the
    // name written above. An empty text leaves nothing to look up.
    __atomic_store_n(&unitPending, !unitName.empty(), __ATOMIC_RELEASE);
}

// Fills in unit and factor behind a const call, which is why both are mutable. unitName stays as
// declared, and a text the database does not know leaves unit null.
void Variable::ResolvePendingUnit() const
{
    // Two threads asking at once look the unit up once.
    static std::mutex* resolving = new std::mutex;
    std::lock_guard<std::mutex> guard(*resolving);
    if (!__atomic_load_n(&unitPending, __ATOMIC_RELAXED)) return;
    if (const DquUnit* u = FindUnitForText(unitName.c_str())) {
        unit = u;
        factor = UnitFactor(unit, displayUnit);
    }
    // Cleared last and with release, so that a thread which finds the flag down also finds unit
    // and factor in place. A failed look-up clears it too and is not repeated.
    __atomic_store_n(&unitPending, false, __ATOMIC_RELEASE);
}

// If factor goes from 100 to 1000, rescaleFactor is 1 / 100 * 1000 = 10. Null drops the display
// unit just as the unit itself does. Without a known unit the call only resets rescaleFactor to 1.
void Variable::SetDisplayUnit(const DquUnit* u)
{
    rescaleFactor = 1.0;
    ResolveUnit();
    if (!unit) return;
    if (u != displayUnit) displayUnitChanged = 1;
    const double old = factor;
    rescaleFactor = old != 0.0 ? 1.0 / old : 1.0;
    if (u && u != unit) {
        displayUnit = u;
        displayUnitName = static_cast<const char*>(u->name);
    } else {
        displayUnit = nullptr;
        displayUnitName.clear();
    }
    factor = UnitFactor(unit, displayUnit);
    rescaleFactor *= factor;
}

// A display unit the database knows goes to SetDisplayUnit. An unknown one is kept as a name with
// displayUnit null, a state that GetUnitSymbol recognises. Without a unit name the call does
// nothing.
void Variable::SetDisplayUnitName(const char* text)
{
    const std::string u = text ? text : "";
    if (unitName.empty()) return;
    ResolveUnit();
    if (unit) {
        const DquUnit* shown = u.empty() ? unit : FindDisplayUnitForText(unit, u.c_str());
        if (shown || u.empty()) {
            SetDisplayUnit(shown ? shown : unit);
            return;
        }
        // A display unit the database does not know keeps its name (so an
        // experiment keeps it) and converts nothing.
        SetDisplayUnit(unit);
    }
    // A unit the database does not know has no factors: the name is kept.
    if (u != displayUnitName) displayUnitChanged = 1;
    displayUnitName = (u == unitName) ? std::string() : u;
}

std::string Variable::GetUnitSymbol() const
{
    ResolveUnit();
    const DquUnit* shown = displayUnit ? displayUnit : unit;
    // A display unit known only by name has no symbol; without this line the declared unit's
    // symbol would be shown in its place.
    if (!displayUnit && !displayUnitName.empty()) shown = nullptr;
    if (shown && shown->symbol.GetLength() > 0) return static_cast<const char*>(shown->symbol);
    return GetShownUnitName();
}

int Variable::GetUnitText(std::string& out) const
{
    if (unitName.empty()) return 0;
    out = "{" + GetUnitSymbol() + "}";
    return 1;
}

double Variable::GetElementInDisplayUnit(int row, int col) const
{
    const double* cell = ElementPointer(row, col);
    return cell ? *cell * factor : 0.0;
}

// With factor 100, a shown 250 is stored as 2.5. An element outside the variable is ignored and
// leaves valueChanged as it was.
void Variable::SetElementFromDisplay(double value, int row, int col)
{
    double* cell = ElementPointer(row, col);
    if (!cell) return;
    *cell = factor != 0.0 ? value / factor : value;
    valueChanged = 1;
}

namespace {

bool HasLineBreak(const char* text) { return text && std::string_view(text).find_first_of("\r\n") != std::string_view::npos; }

// The text between double quotes, an inner double quote doubled.
std::string Quoted(const char* text)
{
    std::string q = "\"";
    for (const char* p = text; p && *p; ++p) {
        if (*p == '"') q += '"';
        q += *p;
    }
    q += '"';
    return q;
}

// The last quoted text of a line (the value follows the quoted name), read
// back from its closing quote so that a doubled quote inside counts as one.
bool LastQuotedText(std::string_view line, std::string& text)
{
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    if (line.size() < 2 || line.back() != '"') return false;
    std::string reversed;
    std::size_t p = line.size() - 1;  // the closing quote
    // Collects characters backwards from the closing quote. For "a""b" it takes b, then the pair
    // as one quote, then a, and ends at the single quote before it; reversing gives a"b. Without
    // an opening quote, text stays unchanged.
    while (p > 0) {
        --p;
        if (line[p] != '"') {
            reversed += line[p];
        } else if (p > 0 && line[p - 1] == '"') {
            reversed += '"';
            --p;
        } else {
            text.assign(reversed.rbegin(), reversed.rend());
            return true;
        }
    }
    return false;
}

// The 0-based row and column of a name's 1-based suffix [r] or [r,c].
bool ElementOfName(const std::string& name, int& row, int& col)
{
    if (name.empty() || name.back() != ']') return false;
    const std::size_t open = name.rfind('[');
    if (open == std::string::npos) return false;
    // Cuts off both brackets: x[2,3] has 6 characters and its bracket at 1, so 3 characters from 2
    // give "2,3", hence row 1 and column 2.
    const std::string inside = name.substr(open + 1, name.size() - open - 2);
    const std::size_t comma = inside.find(',');
    row = static_cast<int>(platform::ParseLongC(inside.substr(0, comma).c_str())) - 1;
    col = comma == std::string::npos ? 0 : static_cast<int>(platform::ParseLongC(inside.substr(comma + 1).c_str())) - 1;
    return true;
}

std::string IntegerText(double v)
{
    // Truncated, printed without the int conversion that large values would
    // overflow; + 0.0 turns a truncated -0 into 0.
    return platform::StringFormatC("%.0f", std::trunc(v) + 0.0);
}

}  // namespace

int Variable::WriteValueText(std::ostream& out) const
{
    std::string line;
    std::size_t nameChars = 0;
    // Each name ends in a tab, and one more tab leads to the values.
    for (const std::string& n : names) {
        line += n + '\t';
        nameChars += n.size();
    }
    line += '\t';
    const bool whole = !isElementEntry;
    const bool matrix = static_cast<long>(rows) * cols > 1;
    if (matrix) line += '[';
    int written = 1;
    const int r0 = whole ? 0 : elementRow, r1 = whole ? rows : elementRow + 1;
    const int c0 = whole ? 0 : elementCol, c1 = whole ? cols : elementCol + 1;
    for (int r = r0; r < r1; ++r) {
        // A column vector stays on one line. Other shapes start each further row on a new line,
        // indented by as many spaces as the names have characters.
        if (r > r0) {
            if (cols == 1)
                line += ";\t";
            else
                line += ";\r\n" + std::string(nameChars, ' ') + "\t ";
        }
        for (int c = c0; c < c1; ++c) {
            if (c > c0) line += ",\t";
            const double* cell = ElementPointer(r, c);
            switch (arithType) {
            case Integer: line += cell ? IntegerText(*cell) : "0"; break;
            case Boolean: line += (cell && *cell > 0) ? "TRUE" : "FALSE"; break;
            case String: {
                const char* text = cell ? platform::LookupText(*cell) : "NoName";
                if (HasLineBreak(text)) {
                    // The value is replaced by an empty text and the line is still written; the
                    // result 0 tells the caller that a text was lost.
                    written = 0;
                    text = "";
                }
                line += Quoted(text);
                break;
            }
            default: line += cell ? platform::StringFormatC("%lg", *cell) : "0.0"; break;
            }
        }
    }
    if (matrix) line += ']';
    std::string unit;
    if (GetUnitText(unit)) line += " " + unit;
    out << line;
    return written;
}

// The suffix counts from 1, as ElementOfName expects, and appears only with more than one cell:
// x[2] in a column vector, x[2,3] in other shapes. Aliases are not written.
int Variable::WriteListEntry(std::ostream& out) const
{
    const std::string name = GetName();
    const bool vector = static_cast<long>(rows) * cols > 1;
    const int r0 = isElementEntry ? elementRow : 0, r1 = isElementEntry ? elementRow + 1 : rows;
    const int c0 = isElementEntry ? elementCol : 0, c1 = isElementEntry ? elementCol + 1 : cols;
    int written = 1;
    for (int r = r0; r < r1; ++r) {
        for (int c = c0; c < c1; ++c) {
            const double* cell = ElementPointer(r, c);
            std::string value;
            switch (arithType) {
            case Integer: value = cell ? IntegerText(*cell) : "0"; break;
            case Boolean: value = (cell && *cell > 0) ? "TRUE" : "FALSE"; break;
            case String: {
                const char* text = cell ? platform::LookupText(*cell) : "NoName";
                if (HasLineBreak(text)) {
                    written = 0;
                    continue;
                }
                value = Quoted(text);
                break;
            }
            default:
                value = cell ? platform::RoundTripText(*cell) : "0.0";
                break;
            }
            std::string entry = "\"" + name;
            if (vector)
                entry += cols == 1 ? platform::StringFormatC("[%d]", r + 1)
                                   : platform::StringFormatC("[%d,%d]", r + 1, c + 1);
            out << entry << "\"\t" << value << '\n';
        }
    }
    return written;
}

void Variable::WriteUnitLine(std::ostream& out) const
{
    if (unitName.empty() || displayUnitName.empty() || displayUnitName == unitName || names.empty()) return;
    // The display unit by its symbol, or its name when it has none.
    out << Quoted(names.front().c_str()) << '\t' << Quoted(GetUnitSymbol().c_str()) << '\n';
}

// HasName comes first, so a variable whose real name is x[2] gets element 0 and no suffix is
// parsed. Otherwise x[2,3] in a 2 x 3 variable is 1 * 3 + 2 = 5, and x[0] gives row -1 and is
// refused.
long Variable::ElementOfEntryName(const char* name) const
{
    int row = 0, col = 0;
    if (!name || HasName(name) || !ElementOfName(name, row, col)) return 0;
    const long element = static_cast<long>(row) * cols + col;
    if (row < 0 || col < 0 || element < 0 || element >= static_cast<long>(rows) * cols) return -1;
    return element;
}

void Variable::ReadListEntry(const char* name, const char* line)
{
    if (!line) return;
    const long element = ElementOfEntryName(name);
    if (element < 0) return;
    if (!storage) return;
    double& cell = storage[element];
    const std::string_view text(line);

    if (arithType == String) {
        std::string value;
        if (!LastQuotedText(text, value)) return;
        // The new id is in the cell before the old one is released, so the cell never holds a
        // released id.
        const double old = cell;
        cell = platform::StoreText(value.c_str());
        platform::ReleaseText(old);
        return;
    }
    // Numbers and booleans follow the last double quote (the name's).
    const std::size_t quote = text.rfind('"');
    std::string rest(quote == std::string_view::npos ? text : text.substr(quote + 1));
    // Just the exact word TRUE stores 1; "true" or a missing word stores 0.
    if (arithType == Boolean) {
        std::istringstream words(rest);
        std::string first;
        words >> first;
        cell = first == "TRUE" ? 1.0 : 0.0;
        return;
    }
    const char* begin = rest.c_str();
    char* end = nullptr;
    const double value = platform::ParseDoubleC(begin, &end);
    // If nothing was parsed, end still equals begin and the cell keeps its value.
    if (end != begin) cell = value;
}

void Variable::ReadValueText(std::istream& in)
{
    std::string line;
    if (!std::getline(in, line)) return;
    if (line.size() > 1023) line.resize(1023);
    ReadListEntry(nullptr, line.c_str());
}
