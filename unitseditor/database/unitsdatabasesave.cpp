// Writing the units database: fixed comment blocks, the three declaration
// sections, then one section per domain, quantity and unit; CR LF line ends.

#include <set>
#include <string>

#include "platform/atomicfile.h"
#include "platform/cnumbers.h"
#include "platform/roundtripnumbers.h"
#include "platform/paths.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

// Longest line, in bytes and without its CR LF, that BuildFileText accepts: 255 passes, 256 makes
// the whole save fail.
constexpr std::size_t kMaxItemLine = 255;

// Collects the file in memory, so that nothing reaches the disk before the complete text has been
// checked.
class FileText {
public:
    void Line(const std::string& text = std::string()) { out_ += text + "\r\n"; }
    // The counts are chosen by hand so that each ruler is 81 characters wide: " DOMAIN
    // Declarations " has 21, and 1 + 31 + 21 + 28 = 81. A changed title needs changed counts to
    // stay aligned.
    void Ruler(int before, const char* title, int after)
    {
        Line(";" + std::string(static_cast<std::size_t>(before), '=') + title + std::string(static_cast<std::size_t>(after), '='));
    }
    void Lines(std::initializer_list<const char*> lines)
    {
        for (const char* text : lines) Line(text);
        Line();  // every comment block is followed by an empty line
    }
    // Writes the value without any escaping. A line break in it would start a new line of the
    // file, which is why FindUnwritable has to pass before anything is written.
    void Key(const char* key, const std::string& value) { Line(std::string(key) + "=" + value); }
    const std::string& Text() const { return out_; }

private:
    std::string out_;
};

std::string Str(const MyCString& text)
{
    return static_cast<const char*>(text);
}

void WriteDeclarations(FileText& f)
{
    f.Ruler(80, "", 0);
    f.Lines({"; Korvex list of domains, quantities and units ", ";",
             "; Remember to make a copy of original before changing this file", ";"});
}

// Keys at their default are left out, so an absent key means the default. References to other
// items are written as names, because a section is found by its name.
void WriteDomain(FileText& f, const DquDomain& d)
{
    f.Line("[" + Str(d.identifier) + "]");
    if (d.name != d.identifier) f.Key("name", Str(d.name));
    if (d.superDomain) f.Key("superdomain", Str(d.superDomain->identifier));
    // The lowest byte comes first: 0x00FF8000 is written as "0 128 255", and 0x000000FF, pure red,
    // as "255 0 0".
    f.Key("color", platform::StringFormatC("%d %d %d", static_cast<int>(d.colour & 0xFF),
                                           static_cast<int>((d.colour >> 8) & 0xFF),
                                           static_cast<int>((d.colour >> 16) & 0xFF)));
    if (d.isMechanical) f.Key("ismechanical", "TRUE");
    if (d.isPseudo) f.Key("ispseudo", "TRUE");
    // Indexed by link number, so the order must be that of the links: effort, flow, their
    // integrals, their derivatives.
    static const char* const kLinkKeys[LINK_COUNT] = {"effort", "flow", "inteffort", "intflow", "ddteffort", "ddtflow"};
    // The pointer in links decides whether the key is written; the text comes from linkNames at
    // the same index.
    for (int k = 0; k < LINK_COUNT; ++k)
        if (d.links[k]) f.Key(kLinkKeys[k], Str(d.linkNames[k]));
    if (!d.description.IsEmpty()) f.Key("description", Str(d.description));
    f.Line();
}

void WriteQuantity(FileText& f, const DquQuantity& q)
{
    f.Line("[" + std::string(q.GetName()) + "]");
    // Starts at 1 because names[0] is the quantity's section name; the names after it are its
    // aliases, one line each.
    for (int i = 1; i < q.names.GetSize(); ++i) f.Key("alias", Str(*q.names[i]));
    if (!q.varName.IsEmpty()) f.Key("varName", Str(q.varName));
    if (!q.siSymbol.IsEmpty()) f.Key("SIsymbol", Str(q.siSymbol));
    if (q.domain) f.Key("domain", Str(q.domain->identifier));
    if (!q.description.IsEmpty()) f.Key("description", Str(q.description));
    f.Line();
}

void WriteUnit(FileText& f, const DquUnit& u)
{
    f.Line("[" + Str(u.name) + "]");
    if (u.quantity) f.Key("quantity", u.quantity->GetName());
    if (!u.symbol.IsEmpty()) f.Key("symbol", Str(u.symbol));
    // The comparison is exact on purpose: a factor that is merely close to 1 must still be
    // written, or it would read back as exactly 1.
    if (u.factor != 1.0) f.Key("multiplication", platform::RoundTripText(u.factor));
    if (!u.prefixAllowed) f.Key("prefixAllowed", "FALSE");
    if (!u.description.IsEmpty()) f.Key("description", Str(u.description));
    f.Line();
}

// A text that would not come back as written: a line break or the Ctrl-Z
// that ends a text file.
bool BreaksLine(const MyCString& text)
{
    // FindOneOf gives a position or -1, so 0, a match on the first character, counts as found too.
    return text.FindOneOf("\r\n\x1A") >= 0;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Names are section names and declaration lines: the reader trims section
// names, drops leading blanks, takes ";" as a comment and "[" as a header.
bool IsWritableName(const MyCString& name)
{
    const int n = name.GetLength();
    // The empty name is refused first, which makes name[0] and name[n - 1] below valid. A "]" is
    // refused because it would close the section header early.
    if (n == 0 || BreaksLine(name) || name.Find(']') >= 0) return false;
    if (IsBlank(name[0]) || IsBlank(name[n - 1])) return false;
    // These two characters matter only at the start of a line, so "a;b" passes and ";ab" does not.
    return name[0] != '[' && name[0] != ';';
}

// The first name or text that cannot be written, or null. Sections are
// found by their exact name, the first of that name: every item needs a
// section name of its own, apart from the three declaration sections.
const MyCString* FindUnwritable(const UnitsDatabase& db)
{
    // Starting with the three declaration sections refuses an item called "Units", whose
    // specification would otherwise share a header with the list of units.
    std::set<std::string> sectionNames = {"Domains", "Quantities", "Units"};
    // Asking also records the name: the first call for "Force" gives false, the second true. One
    // set serves all three kinds, so a unit may not share its name with a domain either.
    auto taken = [&sectionNames](const MyCString& name) { return !sectionNames.insert(Str(name)).second; };
    for (int i = 0; i < db.domains.GetSize(); ++i) {
        const DquDomain& d = *db.domains[i];
        if (!IsWritableName(d.identifier) || taken(d.identifier)) return &d.identifier;
        if (BreaksLine(d.name)) return &d.name;
        for (const MyCString& linkName : d.linkNames)
            if (BreaksLine(linkName)) return &linkName;
        if (BreaksLine(d.description)) return &d.description;
    }
    for (int i = 0; i < db.quantities.GetSize(); ++i) {
        const DquQuantity& q = *db.quantities[i];
        if (!IsWritableName(*q.names[0]) || taken(*q.names[0])) return q.names[0];
        // Aliases are values behind a key and not headers, so they need no section name of their
        // own.
        for (int k = 1; k < q.names.GetSize(); ++k)
            if (BreaksLine(*q.names[k])) return q.names[k];
        // The list holds pointers to the members themselves, so the returned pointer stays valid
        // after the loop.
        for (const MyCString* text : {&q.varName, &q.siSymbol, &q.description})
            if (BreaksLine(*text)) return text;
    }
    for (int i = 0; i < db.units.GetSize(); ++i) {
        const DquUnit& u = *db.units[i];
        if (!IsWritableName(u.name) || taken(u.name)) return &u.name;
        for (const MyCString* text : {&u.symbol, &u.description})
            if (BreaksLine(*text)) return text;
    }
    return nullptr;
}

}  // namespace

// Returns 1 and fills text when something cannot be written, otherwise 0 with text untouched. It
// does the full build, line lengths included, but does not call MakeIdentifiersUnique as Save
// does: identifiers are judged as they stand.
int UnitsDatabase::FindUnwritableText(MyCString& text) const
{
    std::string unused;
    return BuildFileText(unused, text) ? 0 : 1;
}

int UnitsDatabase::Save()
{
    std::string unused;
    return Save(unused);
}

// Returns 1 on success, or 0 with the reason in error.
int UnitsDatabase::Save(std::string& error)
{
    // Has to come before the build, which refuses an identifier that occurs twice. It acts on the
    // database itself, so its effect remains when the save fails later.
    MakeIdentifiersUnique();
    std::string text;
    MyCString problem;
    if (!BuildFileText(text, problem)) {
        error = "the text \"" + std::string(problem) + "\" would not read back";
        return 0;
    }
    std::string why;
    if (platform::WriteFileAtomically(platform::ToNativePath(fileName), text, why)) return 1;
    // The writer's message names the file; its reason comes last.
    const std::size_t colon = why.rfind(": ");
    // Keeps what follows the last ": ", so "units.ini: disk full" becomes "disk full". Without a
    // separator the whole message is passed on.
    error = colon == std::string::npos ? why : why.substr(colon + 2);
    return 0;
}

// Returns 1 with the finished file in text, or 0 with the offending text in problem. The other
// argument is left alone in each case.
int UnitsDatabase::BuildFileText(std::string& text, MyCString& problem) const
{
    // Must precede the length check at the end: that check splits at CR LF and could not tell a
    // break inside a value from the end of a line.
    if (const MyCString* bad = FindUnwritable(*this)) {
        problem = *bad;
        return 0;
    }
    FileText f;
    WriteDeclarations(f);

    f.Ruler(31, " DOMAIN Declarations ", 28);
    f.Lines({"; ", "; This is a list of all domains that are defined, they are specified later.", ";"});
    f.Line("[Domains]");
    for (int i = 0; i < domains.GetSize(); ++i) f.Line(Str(domains[i]->identifier));
    f.Line();

    f.Ruler(32, " QUANTITY Declarations ", 25);
    f.Lines({"; ", "; This is a list of all quantities that are defined, they are specified later.",
             "; Effort and Flow are specific Korvex quantities that are used for both",
             "; iconic diagrams and bond graphs.", ";"});
    f.Line("[Quantities]");
    for (int i = 0; i < quantities.GetSize(); ++i) f.Line(quantities[i]->GetName());
    f.Line();

    f.Ruler(32, " UNIT Declarations ", 29);
    f.Lines({";", "; This is a list of all units that are defined, they are specified later. ", ";"});
    f.Line("[Units]");
    for (int i = 0; i < units.GetSize(); ++i) f.Line(Str(units[i]->name));
    f.Line();

    f.Ruler(28, " DOMAIN Specifications ", 29);
    f.Lines({";",
             "; Every domain listed here is a power domain: it has an effort and a flow",
             "; quantity, and the variable names of these quantities name the port",
             "; variables (for example port1.e and port1.f).",
             "; A domain whose effort times flow is not a power is a pseudo domain; by",
             "; convention its name begins with Pseudo.",
             "; A domain may have a superdomain, whose quantities it inherits.",
             "; ismechanical (default FALSE) swaps the roles of across and through",
             "; variables of mechanical domains in iconic diagrams.",
             "; color is one decimal colour value or three integers R G B.",
             ";",
             "; To add a domain: declare it in [Domains], specify it below, add its",
             "; quantities and units, and restart the program.",
             ";"});
    for (int i = 0; i < domains.GetSize(); ++i) WriteDomain(f, *domains[i]);

    f.Ruler(26, " QUANTITY Specifications ", 29);
    f.Lines({";",
             "; A quantity may have aliases: other names under which it is found.",
             "; varName is the variable name from which port variables are named (such",
             "; as port1.omega); changing it changes the names of existing models' port",
             "; variables, so do so with care.",
             "; SIsymbol expresses the quantity in SI base-unit symbols only.",
             ";",
             "; To add a quantity: declare it in [Quantities], specify it below, add its",
             "; units, and restart the program.",
             ";"});
    for (int i = 0; i < quantities.GetSize(); ++i) WriteQuantity(f, *quantities[i]);

    f.Ruler(26, " UNIT Specifications ", 33);
    f.Lines({";",
             "; Every unit refers to exactly one quantity; its symbol is shown behind",
             "; variable names.",
             "; prefixAllowed (default TRUE) says whether engineering prefixes (k, m, u",
             "; ...) are sensible for the unit.",
             "; multiplication (default 1) says how much one of the unit is in the base",
             "; unit of its quantity: the inch has 25.4e-3 because one inch is 25.4e-3",
             "; metre.",
             ";",
             "; To add a unit: declare it in [Units], specify it below, and restart the",
             "; program.",
             ";"});
    for (int i = 0; i < units.GetSize(); ++i) WriteUnit(f, *units[i]);

    // Every line must fit the item readers, or the file would not read back.
    const std::string& written = f.Text();
    std::size_t start = 0;
    while (start < written.size()) {
        // FileText ends each line with CR LF, so the search succeeds as long as start lies before
        // the end of the text.
        std::size_t end = written.find("\r\n", start);
        // The key counts too: "description=" takes 12 bytes, which leaves 243 for the description
        // itself.
        if (end - start > kMaxItemLine) {
            // Here problem receives the whole line with its key, whereas FindUnwritable reports
            // just the value.
            problem = written.substr(start, end - start).c_str();
            return 0;
        }
        start = end + 2;
    }
    text = written;
    return 1;
}
