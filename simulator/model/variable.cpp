#include "simulator/model/variable.h"

#include <cctype>
#include <cmath>

#include "platform/texttable.h"

int ArithTypeFromRecord(int type) { return (type >= 1 && type <= 3) ? type : 0; }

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
    SetStorage(r->storage);
}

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
