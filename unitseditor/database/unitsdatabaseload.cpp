// Reading the units database from its sectioned file.

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/cnumbers.h"
#include "platform/messagebox.h"
#include "unitseditor/database/sectionfile.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

// The item readers take lines of at most this many characters, and a
// multiplication value of at most kMaxNumberLength.
constexpr int kMaxItemLine = 255;
constexpr int kMaxNumberLength = 127;

void ShowMessage(const char* format, const char* value = nullptr)
{
    MyCString text;
    if (value)
        text.Format(format, value);
    else
        text = format;
    platform::MessageBox(text, "Korvex", platform::MB_OK);
}

bool IsTrue(const MyCString& value)
{
    return value.CompareNoCase("TRUE") == 0;
}

// One content line of a specification section: the key before the first
// "=" as written, the value after it without leading blanks. False for a
// line without "=" or one that is too long (which gets a message).
bool SplitKeyLine(const MyCString& line, const SectionFile::Section& section, MyCString& key, MyCString& value)
{
    if (line.GetLength() > kMaxItemLine) {
        ShowMessage("Line of more than 255 characters ignored in section \"%s\"", section.name);
        return false;
    }
    int equals = line.Find('=');
    if (equals < 0) return false;
    key = line.Left(equals);
    const char* rest = static_cast<const char*>(line) + equals + 1;
    while (*rest == ' ' || *rest == '\t') ++rest;
    value = rest;
    return true;
}

// Up to three integers in the manner of "%d %d %d": the count read, or -1
// when the text holds nothing but blanks. A number beyond the int range
// ends the reading.
int ReadIntegers(const char* text, long values[3])
{
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) return -1;
    int n = 0;
    while (n < 3) {
        char* end = nullptr;
        errno = 0;
        long v = platform::ParseLongC(p, &end, 10);
        if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) break;
        values[n++] = v;
        p = end;
    }
    return n;
}

void ReadColour(DquDomain& domain, const MyCString& value)
{
    long v[3] = {0, 0, 0};
    int n = ReadIntegers(value, v);
    if (n < 0) return;  // an empty value leaves the colour as it was
    if (n == 0) {
        ShowMessage("Error in Read color");
        return;
    }
    if (n == 3) {
        // 0x00BBGGRR; a blue beyond a byte spills over as it always did.
        domain.colour = (static_cast<std::uint32_t>(v[0]) & 0xFFu) + ((static_cast<std::uint32_t>(v[1]) & 0xFFu) << 8) +
                        (static_cast<std::uint32_t>(v[2]) << 16);
    } else {
        domain.colour = static_cast<std::uint32_t>(v[0]);
    }
}

// The factor when the value reads as one finite number; an unreadable value
// is ignored.
void ReadFactor(DquUnit& unit, const MyCString& value)
{
    if (value.GetLength() > kMaxNumberLength) return;
    const char* text = value;
    char* end = nullptr;
    double factor = platform::ParseDoubleC(text, &end);
    if (end == text || !std::isfinite(factor)) return;
    if (factor == 0.0) {
        ShowMessage("Multiplication factor 0.0 found in Quantities and unit file. This is not allowed");
        return;
    }
    unit.factor = factor;
}

template <class T>
T* FindFirst(const MyCArray<T*>& list, const char* name)
{
    for (int i = 0; i < list.GetSize(); ++i)
        if (list[i]->MatchesName(name)) return list[i];
    return nullptr;
}

struct LinkKey {
    const char* key;
    const char* notFound;
};

const LinkKey kLinkKeys[LINK_COUNT] = {
    {"effort", "Effort Quantity \"%s\" not found when reading Domains"},
    {"flow", "Flow Quantity \"%s\" not found when reading Domains"},
    {"inteffort", "Integrated Effort Quantity \"%s\" not found when reading Domains"},
    {"intflow", "Integrated Flow Quantity \"%s\" not found when reading Domains"},
    {"ddteffort", "Differentated Effort Quantity \"%s\" not found when reading Domains"},
    {"ddtflow", "Differentiated Flow Quantity \"%s\" not found when reading Domains"},
};

// Declaration lines name items; longer ones than an item line are refused.
bool DeclarationFits(const MyCString& line, const char* sectionName)
{
    if (line.GetLength() <= kMaxItemLine) return true;
    ShowMessage("Line of more than 255 characters ignored in section \"%s\"", sectionName);
    return false;
}

}  // namespace

void UnitsDatabase::ReadDomainSection(DquDomain& domain, const SectionFile& file)
{
    const SectionFile::Section* section = file.FindSection(domain.identifier);
    MyCString line, key, value;
    for (int i = 0; SectionFile::GetLine(section, i, line); ++i) {
        if (!SplitKeyLine(line, *section, key, value)) continue;
        if (key == "name") {
            domain.name = value;
        } else if (key == "superdomain") {
            DquDomain* super = FindFirst(domains, value);
            if (!super)
                ShowMessage("SuperDomain \"%s\" not found when reading Domains", value);
            else if (super == &domain)
                ShowMessage("Domain \"%s\" cannot be it's own SuperDomain", value);
            else
                domain.superDomain = super;
        } else if (key == "color") {
            ReadColour(domain, value);
        } else if (key == "ismechanical") {
            domain.isMechanical = IsTrue(value);
        } else if (key == "ispseudo") {
            domain.isPseudo = IsTrue(value);
        } else if (key == "description") {
            domain.description = value;
        } else {
            for (int k = 0; k < LINK_COUNT; ++k) {
                if (key != kLinkKeys[k].key) continue;
                if (DquQuantity* quantity = FindFirst(quantities, value)) {
                    domain.links[k] = quantity;
                    domain.linkNames[k] = value;
                } else {
                    ShowMessage(kLinkKeys[k].notFound, value);
                }
                break;
            }
        }
    }
}

void UnitsDatabase::ReadQuantitySection(DquQuantity& quantity, const SectionFile& file)
{
    const SectionFile::Section* section = file.FindSection(quantity.GetName());
    MyCString line, key, value;
    for (int i = 0; SectionFile::GetLine(section, i, line); ++i) {
        if (!SplitKeyLine(line, *section, key, value)) continue;
        if (key == "alias") {
            quantity.AddAlias(value);
        } else if (key == "varName") {
            quantity.varName = value;
        } else if (key == "SIsymbol") {
            quantity.siSymbol = value;
        } else if (key == "domain") {
            if (DquDomain* domain = FindFirst(domains, value))
                quantity.domain = domain;
            else
                ShowMessage("Domain \"%s\" not found when reading Quantities", value);
        } else if (key == "description") {
            quantity.description = value;
        }
    }
}

void UnitsDatabase::ReadUnitSection(DquUnit& unit, const SectionFile& file)
{
    const SectionFile::Section* section = file.FindSection(unit.name);
    MyCString line, key, value;
    for (int i = 0; SectionFile::GetLine(section, i, line); ++i) {
        if (!SplitKeyLine(line, *section, key, value)) continue;
        if (key == "quantity") {
            if (DquQuantity* quantity = FindFirst(quantities, value))
                unit.SetQuantity(quantity);
            else
                ShowMessage("Quantity \"%s\" not found when reading Units", value);
        } else if (key == "symbol") {
            unit.symbol = value;
        } else if (key == "multiplication") {
            ReadFactor(unit, value);
        } else if (key == "prefixAllowed") {
            unit.prefixAllowed = IsTrue(value);
        } else if (key == "description") {
            unit.description = value;
        }
    }
}

int UnitsDatabase::Load()
{
    Clear();
    SectionFile file(fileName);
    if (!file.Read()) return 0;

    MyCString line;
    const SectionFile::Section* declared = file.FindSection("Domains");
    for (int i = 0; SectionFile::GetLine(declared, i, line); ++i)
        if (DeclarationFits(line, "Domains")) domains.Add(new DquDomain(line));
    declared = file.FindSection("Quantities");
    for (int i = 0; SectionFile::GetLine(declared, i, line); ++i)
        if (DeclarationFits(line, "Quantities")) quantities.Add(new DquQuantity(line));

    for (int i = 0; i < quantities.GetSize(); ++i) ReadQuantitySection(*quantities[i], file);
    for (int i = 0; i < domains.GetSize(); ++i) ReadDomainSection(*domains[i], file);

    declared = file.FindSection("Units");
    if (!declared) return 0;
    for (int i = 0; SectionFile::GetLine(declared, i, line); ++i) {
        if (!DeclarationFits(line, "Units") || !file.FindSection(line)) continue;
        DquUnit* unit = new DquUnit(line);
        units.Add(unit);
        ReadUnitSection(*unit, file);
    }
    return 1;
}
