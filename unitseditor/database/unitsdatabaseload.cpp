// Reading the units database from its sectioned file.

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cnumbers.h"
#include "platform/messagebox.h"
#include "platform/numberfield.h"
#include "platform/roundtripnumbers.h"
#include "unitseditor/database/sectionfile.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

// The item readers take lines of at most this many characters, and a
// multiplication value of at most kMaxNumberLength.
constexpr int kMaxItemLine = 255;
constexpr int kMaxNumberLength = 127;

// Where a line stands, for every message of the reading: the system's own
// texts are followed by their place.
struct Place {
    const SectionFile* file;
    long line;
};

std::string Where(const Place& at)
{
    return " (the units file \"" + std::string(static_cast<const char*>(at.file->path)).substr(0, 1000) +
           "\" at line " + std::to_string(at.line) + ")";
}

void ShowMessage(const Place& at, const char* format, const char* value = nullptr)
{
    MyCString text;
    if (value)
        text.Format(format, value);
    else
        text = format;
    const std::string shown = std::string(static_cast<const char*>(text)) + Where(at);
    platform::MessageBox(shown.c_str(), "Korvex", platform::MB_OK);
}

void ShowText(const Place& at, const std::string& text)
{
    const std::string shown = text + Where(at);
    platform::MessageBox(shown.c_str(), "Korvex", platform::MB_OK);
}

// A switch: TRUE or FALSE in any case. Another word reads as FALSE, as the
// file always did, and says so.
bool ReadSwitch(const Place& at, const MyCString& key, const MyCString& value)
{
    if (value.CompareNoCase("TRUE") == 0) return true;
    if (value.CompareNoCase("FALSE") != 0)
        ShowText(at, "Warning: the value \"" + std::string(static_cast<const char*>(value)).substr(0, 200) +
                         "\" of \"" + static_cast<const char*>(key) + "\" is neither TRUE nor FALSE: read as FALSE");
    return false;
}

// One content line of a specification section: the key before the first
// "=" as written, the value after it without leading blanks. False for a
// line without "=" or one that is too long (which gets a message).
bool SplitKeyLine(const Place& at, const MyCString& line, const SectionFile::Section& section, MyCString& key,
                  MyCString& value)
{
    if (line.GetLength() > kMaxItemLine) {
        ShowMessage(at, "Line of more than 255 characters ignored in section \"%s\"", section.name);
        return false;
    }
    int equals = line.Find('=');
    if (equals < 0) {
        ShowText(at, "Warning: the line \"" + std::string(static_cast<const char*>(line)).substr(0, 200) +
                         "\" of section \"" + static_cast<const char*>(section.name) +
                         "\" is not \"KEY=VALUE\": it is not read");
        return false;
    }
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

// Whether the text holds exactly `n` whole numbers and nothing else.
bool OnlyIntegers(const char* text, int n)
{
    long v[3] = {0, 0, 0};
    const char* p = text;
    for (int k = 0; k < n; ++k) {
        while (*p == ' ' || *p == '\t') ++p;
        char* end = nullptr;
        errno = 0;
        v[0] = platform::ParseLongC(p, &end, 10);
        if (end == p || errno == ERANGE || v[0] < INT_MIN || v[0] > INT_MAX) return false;
        p = end;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return *p == '\0';
}

void ReadColour(const Place& at, DquDomain& domain, const MyCString& value)
{
    long v[3] = {0, 0, 0};
    int n = ReadIntegers(value, v);
    if (n <= 0) {
        // Nothing read: the colour stays as it was.
        ShowText(at, "Error in Read color: \"" + std::string(static_cast<const char*>(value)).substr(0, 200) +
                         "\" is not one colour number or three numbers R G B");
        return;
    }
    // One or two numbers read give the first, as the file always did; but
    // not without a word when the value holds more than one number or three.
    if (!OnlyIntegers(value, 1) && !OnlyIntegers(value, 3))
        ShowText(at, "Warning in Read color: \"" + std::string(static_cast<const char*>(value)).substr(0, 200) +
                         "\" is not one colour number or three numbers R G B (blanks between): read as " +
                         std::to_string(n == 3 ? v[0] : v[0]) + (n == 3 ? " " + std::to_string(v[1]) + " " +
                                                                              std::to_string(v[2])
                                                                        : std::string()));
    if (n == 3) {
        // 0x00BBGGRR; a blue beyond a byte spills over as it always did.
        domain.colour = (static_cast<std::uint32_t>(v[0]) & 0xFFu) + ((static_cast<std::uint32_t>(v[1]) & 0xFFu) << 8) +
                        (static_cast<std::uint32_t>(v[2]) << 16);
    } else {
        domain.colour = static_cast<std::uint32_t>(v[0]);
    }
}

// The factor when the value is one whole finite decimal number; any other
// value is refused with its place and the factor stays.
void ReadFactor(const Place& at, DquUnit& unit, const MyCString& value)
{
    double factor = 0.0;
    const std::string text(static_cast<const char*>(value));
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    if (value.GetLength() > kMaxNumberLength ||
        platform::ReadDoubleField(std::string_view(text).substr(0, end), factor) != platform::FieldResult::FieldRead) {
        ShowText(at, "The multiplication factor \"" + text.substr(0, 200) + "\" of the unit \"" +
                         static_cast<const char*>(unit.name) +
                         "\" is not one finite decimal number: the factor stays " +
                         platform::RoundTripText(unit.factor));
        return;
    }
    if (factor == 0.0) {
        ShowMessage(at, "Multiplication factor 0.0 found in Quantities and unit file. This is not allowed");
        return;
    }
    unit.factor = factor;
}

// The keys of a section as they come: an unknown key (case counts) is not
// read and a key given again replaces the one before; both say so.
class KeyLines {
public:
    KeyLines(const SectionFile& file, const SectionFile::Section* section, const char* kind,
             std::initializer_list<const char*> keys)
        : file(file), section(section), kind(kind), keys(keys)
    {
    }
    // The next line with a known key: false at the section's end.
    bool Next(MyCString& key, MyCString& value, Place& at)
    {
        MyCString line;
        while (SectionFile::GetLine(section, index, line)) {
            at = Place{&file, SectionFile::LineNumber(section, index)};
            ++index;
            if (!SplitKeyLine(at, line, *section, key, value)) continue;
            bool known = false;
            for (const char* k : keys) known = known || key == k;
            if (!known) {
                std::string list;
                for (const char* k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
                ShowText(at, "Warning: \"" + std::string(static_cast<const char*>(key)).substr(0, 200) +
                                 "\" is not a key of a " + kind + " (" + list + "; case counts): the line is not read");
                continue;
            }
            const std::string name(static_cast<const char*>(key));
            const auto [before, fresh] = seen.emplace(name, at.line);
            if (!fresh && name != "alias")
                ShowText(at, "Warning: the key \"" + name + "\" is given again (first at line " +
                                 std::to_string(before->second) + "): the last counts");
            return true;
        }
        return false;
    }

private:
    const SectionFile& file;
    const SectionFile::Section* section;
    const char* kind;
    std::vector<const char*> keys;
    int index = 0;
    std::map<std::string, long> seen;
};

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
bool DeclarationFits(const Place& at, const MyCString& line, const char* sectionName)
{
    if (line.GetLength() <= kMaxItemLine) return true;
    ShowMessage(at, "Line of more than 255 characters ignored in section \"%s\"", sectionName);
    return false;
}

}  // namespace

void UnitsDatabase::ReadDomainSection(DquDomain& domain, const SectionFile& file)
{
    const SectionFile::Section* section = file.FindSection(domain.identifier);
    MyCString key, value;
    Place at{&file, 0};
    KeyLines lines(file, section, "domain",
                   {"name", "superdomain", "color", "ismechanical", "ispseudo", "description", "effort", "flow",
                    "inteffort", "intflow", "ddteffort", "ddtflow"});
    while (lines.Next(key, value, at)) {
        if (key == "name") {
            domain.name = value;
        } else if (key == "superdomain") {
            DquDomain* super = FindFirst(domains, value);
            if (!super)
                ShowMessage(at, "SuperDomain \"%s\" not found when reading Domains", value);
            else if (super == &domain)
                ShowMessage(at, "Domain \"%s\" cannot be it's own SuperDomain", value);
            else
                domain.superDomain = super;
        } else if (key == "color") {
            ReadColour(at, domain, value);
        } else if (key == "ismechanical") {
            domain.isMechanical = ReadSwitch(at, key, value);
        } else if (key == "ispseudo") {
            domain.isPseudo = ReadSwitch(at, key, value);
        } else if (key == "description") {
            domain.description = value;
        } else {
            for (int k = 0; k < LINK_COUNT; ++k) {
                if (key != kLinkKeys[k].key) continue;
                if (DquQuantity* quantity = FindFirst(quantities, value)) {
                    domain.links[k] = quantity;
                    domain.linkNames[k] = value;
                } else {
                    ShowMessage(at, kLinkKeys[k].notFound, value);
                }
                break;
            }
        }
    }
}

void UnitsDatabase::ReadQuantitySection(DquQuantity& quantity, const SectionFile& file)
{
    const SectionFile::Section* section = file.FindSection(quantity.GetName());
    MyCString key, value;
    Place at{&file, 0};
    KeyLines lines(file, section, "quantity", {"alias", "varName", "SIsymbol", "domain", "description"});
    while (lines.Next(key, value, at)) {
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
                ShowMessage(at, "Domain \"%s\" not found when reading Quantities", value);
        } else if (key == "description") {
            quantity.description = value;
        }
    }
}

void UnitsDatabase::ReadUnitSection(DquUnit& unit, const SectionFile& file)
{
    const SectionFile::Section* section = file.FindSection(unit.name);
    MyCString key, value;
    Place at{&file, 0};
    KeyLines lines(file, section, "unit", {"quantity", "symbol", "multiplication", "prefixAllowed", "description"});
    while (lines.Next(key, value, at)) {
        if (key == "quantity") {
            if (DquQuantity* quantity = FindFirst(quantities, value))
                unit.SetQuantity(quantity);
            else
                ShowMessage(at, "Quantity \"%s\" not found when reading Units", value);
        } else if (key == "symbol") {
            unit.symbol = value;
        } else if (key == "multiplication") {
            ReadFactor(at, unit, value);
        } else if (key == "prefixAllowed") {
            unit.prefixAllowed = ReadSwitch(at, key, value);
        } else if (key == "description") {
            unit.description = value;
        }
    }
}

int UnitsDatabase::Load()
{
    Clear();
    SectionFile file(fileName);
    // A line that no text file of ours holds is said with its line, as a
    // long item line is, and the rest of the file is read.
    file.passOverBadLines = true;
    if (!file.Read()) return 0;
    for (const SectionFile::Unplaced& bad : file.badLines)
        ShowText(Place{&file, bad.line},
                 "Warning: the line " + std::string(static_cast<const char*>(bad.text)) + ": it is not read");

    // A section that no declaration names (a header misspelt) is read by
    // nobody, and a second section of one name neither.
    auto warnUnreadSections = [&]() {
        for (int s = 0; s < file.sections.GetSize(); ++s) {
            const SectionFile::Section& section = *file.sections[s];
            const char* name = section.name;
            bool declaredHere = section.name == "Domains" || section.name == "Quantities" || section.name == "Units";
            for (int i = 0; !declaredHere && i < domains.GetSize(); ++i) declaredHere = domains[i]->identifier == name;
            for (int i = 0; !declaredHere && i < quantities.GetSize(); ++i)
                declaredHere = MyCString(quantities[i]->GetName()) == name;
            for (int i = 0; !declaredHere && i < units.GetSize(); ++i) declaredHere = units[i]->name == name;
            if (declaredHere && file.FindSection(name) != &section)
                ShowText(Place{&file, section.line}, "Warning: the section \"" + std::string(name).substr(0, 200) +
                                                        "\" is given again (first at line " +
                                                        std::to_string(file.FindSection(name)->line) +
                                                        "): only the first is read");
            if (!declaredHere)
                ShowText(Place{&file, section.line}, "Warning: the section \"" + std::string(name).substr(0, 200) +
                                                        "\" is no declared domain, quantity or unit: it is not read");
        }
    };
    for (const SectionFile::Unplaced& u : file.unplaced)
        ShowText(Place{&file, u.line}, "Warning: the line \"" + std::string(static_cast<const char*>(u.text)).substr(0, 200) +
                                          "\" belongs to no section (a header needs its \"]\"): it is not read");
    MyCString line;
    auto at = [&](const SectionFile::Section* s, int i) { return Place{&file, SectionFile::LineNumber(s, i)}; };
    // An item declared twice is two items of one name; a domain or quantity
    // without a section keeps its defaults.
    std::map<std::string, long> declaredAt;
    auto declare = [&](const SectionFile::Section* section, int i, const char* what) {
        const std::string name(static_cast<const char*>(line));
        const Place place = at(section, i);
        const auto [first, fresh] = declaredAt.emplace(std::string(what) + name, place.line);
        if (!fresh)
            ShowText(place, "Warning: the " + std::string(what) + " \"" + name.substr(0, 200) +
                                "\" is declared again (first at line " + std::to_string(first->second) + ")");
        if (std::string(what) != "unit" && !file.FindSection(line))
            ShowText(place, "Warning: the " + std::string(what) + " \"" + name.substr(0, 200) +
                                "\" has no section of its own: it keeps its defaults");
    };
    const SectionFile::Section* declared = file.FindSection("Domains");
    for (int i = 0; SectionFile::GetLine(declared, i, line); ++i)
        if (DeclarationFits(at(declared, i), line, "Domains")) {
            declare(declared, i, "domain");
            domains.Add(new DquDomain(line));
        }
    declared = file.FindSection("Quantities");
    for (int i = 0; SectionFile::GetLine(declared, i, line); ++i)
        if (DeclarationFits(at(declared, i), line, "Quantities")) {
            declare(declared, i, "quantity");
            quantities.Add(new DquQuantity(line));
        }

    for (int i = 0; i < quantities.GetSize(); ++i) ReadQuantitySection(*quantities[i], file);
    for (int i = 0; i < domains.GetSize(); ++i) ReadDomainSection(*domains[i], file);

    declared = file.FindSection("Units");
    if (!declared) {
        warnUnreadSections();
        return 0;
    }
    for (int i = 0; SectionFile::GetLine(declared, i, line); ++i) {
        if (!DeclarationFits(at(declared, i), line, "Units")) continue;
        declare(declared, i, "unit");
        if (!file.FindSection(line)) {
            ShowText(at(declared, i), "Warning: the unit \"" + std::string(static_cast<const char*>(line)).substr(0, 200) +
                                          "\" has no section of its own: it is not created");
            continue;
        }
        DquUnit* unit = new DquUnit(line);
        units.Add(unit);
        ReadUnitSection(*unit, file);
    }
    warnUnreadSections();
    return 1;
}
