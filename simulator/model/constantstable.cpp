#include "simulator/model/constantstable.h"

#include <algorithm>
#include <cmath>

#include "platform/cnumbers.h"
#include "unitseditor/database/sectionfile.h"

namespace {

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

bool ConstantsTable::ParseEntry(const std::string& entry, NamedConstant& out)
{
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) return false;
    NamedConstant c;
    c.name = Trim(entry.substr(0, equals));
    const std::string rest = Trim(entry.substr(equals + 1));
    // The number is the prefix of number characters, read with the standard
    // reader; an upper-case exponent ("1.5E3") belongs to it as well as a
    // lower-case one.
    const std::size_t length = std::min(rest.find_first_not_of("0123456789+-.eE"), rest.size());
    const std::string number = rest.substr(0, length);
    char* end = nullptr;
    c.value = platform::ParseDoubleC(number.c_str(), &end);
    if (end == number.c_str() || !std::isfinite(c.value)) return false;
    std::string tail = rest.substr(length);
    const std::size_t open = tail.find('{');
    const std::size_t close = open == std::string::npos ? open : tail.find('}', open);
    if (close != std::string::npos) {
        c.unit = Trim(tail.substr(open + 1, close - open - 1));
        tail.replace(open, close - open + 1, close - open + 1, ' ');
    }
    c.description = Trim(tail);
    out = std::move(c);
    return true;
}

int ConstantsTable::Load()
{
    constants.clear();
    SectionFile file(fileName.c_str());
    if (!file.Read()) return 0;
    const SectionFile::Section* section = file.FindSection("Constants");
    if (!section) return 1;
    MyCString line;
    for (int i = 0; SectionFile::GetLine(section, i, line); ++i) {
        NamedConstant c;
        if (ParseEntry(static_cast<const char*>(line), c)) constants.push_back(std::move(c));
    }
    return 1;
}

const NamedConstant* ConstantsTable::GetConstant(int n) const
{
    return n >= 0 && n < GetCount() ? &constants[static_cast<std::size_t>(n)] : nullptr;
}
