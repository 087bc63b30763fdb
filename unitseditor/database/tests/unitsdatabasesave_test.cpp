/*
 * Checks what UnitsDatabase::Save puts on disk and when it refuses to write. A test fills a
 * database by hand or loads one, points fileName at a path in a temporary folder, calls Save, and
 * then compares the bytes, reloads them into a second database, or confirms that nothing on disk
 * changed. Load and Save both work on whatever path fileName holds at that moment, so the order of
 * assignment and call matters. The hand-built database is shared by the layout, refusal,
 * file-system and factor tests, which rely on its order of elements.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testhosts.h"
#include "platform/tests/commalocale.h"
#include "unitseditor/database/tests/unitsdump.h"
#include "unitseditor/database/tests/unitstestfiles.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

using unitstest::Dump;
using unitstest::ReadFile;
using unitstest::TempFolder;
using unitstest::WithCrLf;
using unitstest::WriteFile;

// Cuts the text at each CR LF pair and drops the pair, so "a\r\nb\r\n" gives "a" and "b" with no
// empty element at the end. A lone LF stays inside its line, which makes a wrong line ending show
// up as a mismatch.
std::vector<std::string> Lines(const std::string& crlfText)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < crlfText.size()) {
        std::size_t end = crlfText.find("\r\n", start);
        // A last line without a terminator runs to the end of the text; start then lands beyond
        // the size and the loop stops.
        if (end == std::string::npos) end = crlfText.size();
        out.push_back(crlfText.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// A small database with every key the writer knows.
void Fill(UnitsDatabase& db)
{
    auto* electric = new DquDomain("Electric");
    // Red sits in the lowest byte, green in the next and blue in the third, so 255 * 65536 is pure
    // blue and is written as "0 0 255".
    electric->colour = 255u * 65536u;
    electric->description = "Electric circuits";
    auto* rotation = new DquDomain("Rotation");
    // The constructor argument stays the identifier, which heads the section as [Rotation]; the
    // differing display name is what brings out a name= line.
    rotation->SetName("Mechanical Rotation");
    rotation->superDomain = electric;
    rotation->colour = 10u + 20u * 256u + 30u * 65536u;
    rotation->isMechanical = 1;
    rotation->isPseudo = 1;
    db.domains.Add(electric);
    db.domains.Add(rotation);

    auto* voltage = new DquQuantity("Voltage");
    voltage->AddAlias("Potential");
    voltage->AddAlias("Tension");
    voltage->varName = "u";
    voltage->siSymbol = "kg.m2.s-3.A-1";
    voltage->domain = electric;
    voltage->description = "Electric potential difference";
    // Left without domain, aliases or symbol, so its section must come out as a bare header.
    auto* angle = new DquQuantity("Angle");
    db.quantities.Add(voltage);
    db.quantities.Add(angle);
    // links and linkNames are parallel arrays under the same index. The writer takes the text from
    // linkNames, so the file says effort=potential although the linked quantity is called Voltage.
    electric->links[LINK_EFFORT] = voltage;
    electric->linkNames[LINK_EFFORT] = "potential";
    rotation->links[LINK_INT_FLOW] = angle;
    rotation->linkNames[LINK_INT_FLOW] = "Angle";
    // A name without a pointer in links must produce no flow= line; the [Rotation] text expected
    // by the layout test depends on this.
    rotation->linkNames[LINK_FLOW] = "kept but not linked";

    auto* volt = new DquUnit("volt");
    volt->symbol = "V";
    volt->SetQuantity(voltage);
    auto* inch = new DquUnit("inch");
    inch->symbol = "in";
    inch->factor = 25.4e-3;
    inch->prefixAllowed = 0;
    inch->description = "Exactly 25.4 mm";
    inch->SetQuantity(angle);
    // No quantity is set, which covers the unit section that has no keys. The order of the Add
    // calls is also the order in the file, and tests index units as 0 volt, 1 inch, 2 loose unit.
    auto* loose = new DquUnit("loose unit");
    db.units.Add(volt);
    db.units.Add(inch);
    db.units.Add(loose);
}

TEST(UnitsDatabaseSave, GoldenLayout)
{
    TempFolder folder;
    UnitsDatabase db;
    Fill(db);
    db.fileName = folder.At("saved.ini").c_str();
    ASSERT_EQ(db.Save(), 1);
    const std::string saved = ReadFile(folder.At("saved.ini"));
    EXPECT_EQ(saved, ReadFile(KVX_UNITS_TESTDATA "/golden.ini"));

    // The fixed lines, independently of the golden file.
    const std::vector<std::string> lines = Lines(saved);
    ASSERT_GT(lines.size(), 30u);
    // The first LF must directly follow the first CR; the comparison with the golden file covers
    // the later line ends.
    EXPECT_EQ(saved.find('\n'), saved.find("\r\n") + 1);
    EXPECT_EQ(saved.substr(saved.size() - 2), "\r\n");
    const std::vector<std::string> head = {";" + std::string(80, '='),
                                           "; Korvex list of domains, quantities and units ",
                                           ";",
                                           "; Remember to make a copy of original before changing this file",
                                           ";",
                                           "",
                                           ";" + std::string(31, '=') + " DOMAIN Declarations " + std::string(28, '='),
                                           "; ",
                                           "; This is a list of all domains that are defined, they are specified later.",
                                           ";",
                                           "",
                                           "[Domains]",
                                           "Electric",
                                           "Rotation",
                                           "",
                                           ";" + std::string(32, '=') + " QUANTITY Declarations " + std::string(25, '='),
                                           "; ",
                                           "; This is a list of all quantities that are defined, they are specified later.",
                                           "; Effort and Flow are specific Korvex quantities that are used for both",
                                           "; iconic diagrams and bond graphs.",
                                           ";",
                                           "",
                                           "[Quantities]",
                                           "Voltage",
                                           "Angle",
                                           "",
                                           ";" + std::string(32, '=') + " UNIT Declarations " + std::string(29, '='),
                                           ";",
                                           "; This is a list of all units that are defined, they are specified later. ",
                                           ";",
                                           "",
                                           "[Units]",
                                           "volt",
                                           "inch",
                                           "loose unit",
                                           ""};
    // Only as many leading lines as head holds are compared; the sections after them are searched
    // for separately below.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(head.size())), head);
    // The CR LF on both sides makes each ruler match as a complete line, not as part of a longer
    // one.
    for (const std::string& ruler : {";" + std::string(28, '=') + " DOMAIN Specifications " + std::string(29, '='),
                                     ";" + std::string(26, '=') + " QUANTITY Specifications " + std::string(29, '='),
                                     ";" + std::string(26, '=') + " UNIT Specifications " + std::string(33, '=')})
        EXPECT_NE(saved.find("\r\n" + ruler + "\r\n"), std::string::npos) << ruler;
    // Sections as the table of keys says.
    EXPECT_NE(saved.find(WithCrLf("\n[Electric]\ncolor=0 0 255\neffort=potential\ndescription=Electric circuits\n\n")),
              std::string::npos);
    // The blank line closing the pattern proves that intflow is the last key, and the unbroken run
    // of keys proves that the unlinked flow name was left out.
    EXPECT_NE(saved.find(WithCrLf("\n[Rotation]\nname=Mechanical Rotation\nsuperdomain=Electric\ncolor=10 20 30\n"
                                  "ismechanical=TRUE\nispseudo=TRUE\nintflow=Angle\n\n")),
              std::string::npos);
    // Aliases get one line each, in the order they were added.
    EXPECT_NE(saved.find(WithCrLf("\n[Voltage]\nalias=Potential\nalias=Tension\nvarName=u\nSIsymbol=kg.m2.s-3.A-1\n"
                                  "domain=Electric\ndescription=Electric potential difference\n\n")),
              std::string::npos);
    EXPECT_NE(saved.find(WithCrLf("\n[Angle]\n\n")), std::string::npos);
    // No multiplication or prefixAllowed line appears, because volt keeps the defaults for both;
    // inch below changes both and gets both lines.
    EXPECT_NE(saved.find(WithCrLf("\n[volt]\nquantity=Voltage\nsymbol=V\n\n")), std::string::npos);
    EXPECT_NE(saved.find(WithCrLf("\n[inch]\nquantity=Angle\nsymbol=in\nmultiplication=0.0254\nprefixAllowed=FALSE\n"
                                  "description=Exactly 25.4 mm\n\n")),
              std::string::npos);
    // The tail is 18 bytes: 2 for the line break, 12 for "[loose unit]" and 4 for two more line
    // breaks. This pins the file's end to exactly one blank line after the last section.
    EXPECT_EQ(saved.substr(saved.size() - 18), WithCrLf("\n[loose unit]\n\n"));
}

TEST(UnitsDatabaseSave, ShippedFileRoundTripsByteForByte)
{
    TempFolder folder;
    UnitsDatabase db;
    db.fileName = KVX_UNITS_SHIPPED;
    ASSERT_EQ(db.Load(), 1);
    // Redirected between Load and Save so that the shipped file is only read.
    db.fileName = folder.At("copy.ini").c_str();
    ASSERT_EQ(db.Save(), 1);
    EXPECT_EQ(ReadFile(folder.At("copy.ini")), ReadFile(KVX_UNITS_SHIPPED));
}

TEST(UnitsDatabaseSave, FixtureRoundTrips)
{
    TempFolder folder;
    UnitsDatabase first;
    first.fileName = KVX_UNITS_TESTDATA "/tables.ini";
    ASSERT_EQ(first.Load(), 1);
    first.fileName = folder.At("a.ini").c_str();
    ASSERT_EQ(first.Save(), 1);

    // Created after the first load, so the check for no messages concerns only the reading of the
    // saved file.
    platform::RecordingMessageHost host;
    UnitsDatabase second;
    second.fileName = folder.At("a.ini").c_str();
    ASSERT_EQ(second.Load(), 1);
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(Dump(second), Dump(first));
    second.fileName = folder.At("b.ini").c_str();
    ASSERT_EQ(second.Save(), 1);
    // Writing what was just read must change nothing: the second save has to equal the first,
    // whatever the layout of the fixture.
    EXPECT_EQ(ReadFile(folder.At("b.ini")), ReadFile(folder.At("a.ini")));
}

TEST(UnitsDatabaseSave, NumbersInTheCLocale)
{
    // Set before Load so that both parsing and formatting run under a decimal comma. Code that
    // followed the locale would stop reading 0.0254 at the dot, or write 0,0254.
    platform::CommaLocale comma;
    if (!comma.Active()) GTEST_FAIL() << "no locale with a decimal comma: install the Debian package locales";
    TempFolder folder;
    UnitsDatabase db;
    db.fileName = KVX_UNITS_TESTDATA "/tables.ini";
    ASSERT_EQ(db.Load(), 1);
    EXPECT_EQ(db.units[4]->factor, 25.4e-3);
    db.fileName = folder.At("c.ini").c_str();
    ASSERT_EQ(db.Save(), 1);
    EXPECT_NE(ReadFile(folder.At("c.ini")).find("multiplication=0.0254\r\n"), std::string::npos);
}

TEST(UnitsDatabaseSave, RemovedQuantityKeepsLinkNamesButIsNotWritten)
{
    TempFolder folder;
    UnitsDatabase db;
    db.fileName = KVX_UNITS_TESTDATA "/tables.ini";
    ASSERT_EQ(db.Load(), 1);
    DquDomain* rotation = db.domains[1];
    // The cast is unchecked and relies on the fixture declaring Torque as a quantity.
    db.RemoveQuantity(static_cast<DquQuantity*>(db.FindByName("Torque")), "Torque");
    EXPECT_EQ(rotation->links[LINK_EFFORT], nullptr);
    // Removal clears the pointer but leaves the name in memory, the same state that Fill sets up
    // for the flow link.
    EXPECT_STREQ(rotation->linkNames[LINK_EFFORT], "Moment");
    db.fileName = folder.At("r.ini").c_str();
    ASSERT_EQ(db.Save(), 1);
    const std::string saved = ReadFile(folder.At("r.ini"));
    // flow follows ismechanical directly, so no effort line was written between them.
    EXPECT_NE(saved.find(WithCrLf("[Rotation]\nname=Mechanical Rotation\ncolor=255 0 0\nismechanical=TRUE\n"
                                  "flow=AngularVelocity\nintflow=angle\n")),
              std::string::npos);

    UnitsDatabase again;
    again.fileName = folder.At("r.ini").c_str();
    ASSERT_EQ(again.Load(), 1);
    // The orphaned name lives only in memory: since it was not written, a save and reload loses
    // it.
    EXPECT_TRUE(again.domains[1]->linkNames[LINK_EFFORT].IsEmpty());
    EXPECT_EQ(again.FindByName("Torque"), nullptr);
}

TEST(UnitsDatabaseSave, DomainIdentifiersBecomeUnique)
{
    TempFolder folder;
    UnitsDatabase db;
    // Three domains share one identifier; the distinct colours tell them apart after the reload.
    for (std::uint32_t colour : {1u, 2u, 3u}) {
        auto* d = new DquDomain("NewDomain");
        d->colour = colour;
        db.domains.Add(d);
    }
    // A different display name does not help here, because the clash is between identifiers, which
    // serve as section headers.
    db.domains[2]->SetName("Third");
    auto* clash = new DquDomain("volt");
    clash->colour = 4;
    db.domains.Add(clash);
    // Clashes with the declaration section [Units] although the case differs, so the comparison
    // must ignore case.
    db.domains.Add(new DquDomain("units"));
    db.units.Add(new DquUnit("volt"));
    auto* q = new DquQuantity("Q");
    // The reference is a pointer to the second duplicate. The file must name it by its new
    // identifier, or the reload would attach the quantity to the first one.
    q->domain = db.domains[1];
    db.quantities.Add(q);
    db.domains[2]->superDomain = db.domains[1];
    db.fileName = folder.At("u.ini").c_str();
    ASSERT_EQ(db.Save(), 1);
    // Save renames in the live objects too, not just in the file. The first holder keeps its
    // identifier and later ones get a number: NewDomain, NewDomain2, NewDomain3. Display names
    // stay as they were.
    EXPECT_STREQ(db.domains[0]->identifier, "NewDomain");
    EXPECT_STREQ(db.domains[1]->identifier, "NewDomain2");
    EXPECT_STREQ(db.domains[2]->identifier, "NewDomain3");
    EXPECT_STREQ(db.domains[3]->identifier, "volt2");
    EXPECT_STREQ(db.domains[4]->identifier, "units2");
    EXPECT_STREQ(db.domains[1]->name, "NewDomain");

    platform::RecordingMessageHost host;
    UnitsDatabase again;
    again.fileName = folder.At("u.ini").c_str();
    ASSERT_EQ(again.Load(), 1);
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(unitstest::Dump(again), unitstest::Dump(db));
    ASSERT_EQ(again.domains.GetSize(), 5);
    EXPECT_EQ(again.domains[1]->colour, 2u);
    EXPECT_EQ(again.domains[2]->superDomain, again.domains[1]);
    EXPECT_EQ(again.quantities[0]->domain, again.domains[1]);
    EXPECT_STREQ(again.domains[3]->name, "volt");
}

TEST(UnitsDatabaseSave, WhatWouldNotReadBackIsRefusedAndTheFileKept)
{
    TempFolder folder;
    const std::string before = "[Units]\n";
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing. Each one
        // breaks a single thing in a freshly filled database.
        void (*spoil)(UnitsDatabase&);
    };
    const Case cases[] = {
        {"unit name with ]", [](UnitsDatabase& db) { db.units[0]->name = "a]b"; }},
        {"empty unit name", [](UnitsDatabase& db) { db.units[0]->name = ""; }},
        {"leading blank", [](UnitsDatabase& db) { db.quantities[0]->SetName(" Voltage"); }},
        {"trailing blank", [](UnitsDatabase& db) { db.quantities[0]->SetName("Voltage "); }},
        {"comment", [](UnitsDatabase& db) { db.units[1]->name = ";inch"; }},
        {"header", [](UnitsDatabase& db) { db.units[1]->name = "[inch"; }},
        {"line break in a description", [](UnitsDatabase& db) { db.units[1]->description = "one\ntwo"; }},
        {"Ctrl-Z in an alias", [](UnitsDatabase& db) { db.quantities[0]->AddAlias("a\x1A"); }},
        {"CR in a symbol", [](UnitsDatabase& db) { db.units[1]->symbol = "in\r"; }},
        {"CR in a domain name", [](UnitsDatabase& db) { db.domains[0]->name = "x\r"; }},
        {"unit named as a quantity", [](UnitsDatabase& db) { db.units[0]->name = "Angle"; }},
        {"two units of one name", [](UnitsDatabase& db) { db.units[2]->name = "inch"; }},
        {"declaration section name", [](UnitsDatabase& db) { db.quantities[1]->SetName("Units"); }},
        {"line of 256 characters",
         [](UnitsDatabase& db) { db.units[1]->description = std::string(256 - 12, 'd').c_str(); }},
    };
    for (const Case& c : cases) {
        // Restored for each case, so a file damaged by one case cannot affect the check of the
        // next.
        WriteFile(folder.At("k.ini"), before);
        UnitsDatabase db;
        Fill(db);
        c.spoil(db);
        db.fileName = folder.At("k.ini").c_str();
        MyCString bad;
        // Returns 1 when it finds a text that cannot be written; Save must then refuse with 0
        // before touching the existing file.
        EXPECT_EQ(db.FindUnwritableText(bad), 1) << c.what;
        EXPECT_EQ(db.Save(), 0) << c.what;
        EXPECT_EQ(ReadFile(folder.At("k.ini")), before) << c.what;
    }
    // A line of exactly 255 characters is fine.
    UnitsDatabase db;
    Fill(db);
    // "description=" takes 12 characters, so 243 letters make a line of 255. The refused case
    // above uses 244 and reaches 256.
    db.units[1]->description = std::string(255 - 12, 'd').c_str();
    db.fileName = folder.At("k.ini").c_str();
    MyCString bad;
    EXPECT_EQ(db.FindUnwritableText(bad), 0);
    EXPECT_EQ(db.Save(), 1);
}

TEST(UnitsDatabaseSave, UnwritablePlaceGivesZeroAndWritesNothing)
{
    TempFolder folder;
    ASSERT_EQ(::mkdir(folder.At("dir").c_str(), 0700), 0);
    // A pipe is kept as it is, not replaced by a plain file.
    ASSERT_EQ(::mkfifo(folder.At("pipe").c_str(), 0600), 0);
    // Opening a pipe for writing normally blocks until a reader appears, so Save has to recognise
    // it beforehand for this loop to finish.
    for (std::string name : {folder.At("missing/x.ini"), folder.At("dir"), folder.At("pipe"), std::string()}) {
        UnitsDatabase db;
        Fill(db);
        db.fileName = name.c_str();
        EXPECT_EQ(db.Save(), 0) << name;
    }
    // Save must not create the missing parent folder.
    EXPECT_NE(::access(folder.At("missing").c_str(), F_OK), 0);
    struct stat info;
    ASSERT_EQ(::lstat(folder.At("pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // No temporary file is left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Path())) ++entries;
    // The two entries are the directory and the pipe made above; the iterator does not descend and
    // skips the dot entries.
    EXPECT_EQ(entries, 2);
}

TEST(UnitsDatabaseSave, ReplacesTheFileALinkNamesAndKeepsItsPermissions)
{
    TempFolder folder;
    WriteFile(folder.At("target.ini"), "old");
    // Differs from the common default of 0644, so a replacement file created without copying the
    // mode would normally be noticed.
    ASSERT_EQ(::chmod(folder.At("target.ini").c_str(), 0640), 0);
    ASSERT_EQ(::symlink(folder.At("target.ini").c_str(), folder.At("link.ini").c_str()), 0);
    UnitsDatabase db;
    Fill(db);
    db.fileName = folder.At("link.ini").c_str();
    ASSERT_EQ(db.Save(), 1);
    struct stat info;
    // lstat looks at the link itself, showing it was not replaced by a plain file; stat below
    // follows it to the target.
    ASSERT_EQ(::lstat(folder.At("link.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat(folder.At("target.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadFile(folder.At("target.ini")), ReadFile(KVX_UNITS_TESTDATA "/golden.ini"));
}

}  // namespace

// A factor that 15 digits do not hold reads back to the same double.
TEST(UnitsDatabaseSave, FactorsReadBackBitForBit)
{
    TempFolder folder;
    // 0.1 + 0.2 is 0.30000000000000004, which 15 digits would shorten to 0.3, a different double.
    // 5e-324 is the smallest positive double, so a reader that rejects or flushes subnormal values
    // would fail.
    for (double factor : {1.0 / 3.0, 0.1 + 0.2, 1.0 / 2.54, 5e-324}) {
        UnitsDatabase db;
        Fill(db);
        db.units[1]->factor = factor;
        db.fileName = folder.At("f.ini").c_str();
        ASSERT_EQ(db.Save(), 1);
        UnitsDatabase back;
        back.fileName = folder.At("f.ini").c_str();
        ASSERT_EQ(back.Load(), 1);
        ASSERT_NE(back.units[1], nullptr);
        // Exact comparison is intended: a tolerance would hide the loss of the last digits. The
        // file text is printed on failure to show whether writing or reading lost them.
        EXPECT_EQ(back.units[1]->factor, factor) << ReadFile(folder.At("f.ini"));
    }
}
