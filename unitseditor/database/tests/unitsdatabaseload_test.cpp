/*
 * Checks what loading a units file builds and what it reports. One test walks through a fixture
 * with lenient lines, one holds the shipped file to its rules, and a table of edge cases puts
 * lines into a small file and compares values and messages. The remaining tests cover long lines,
 * missing sections and files that cannot be read. A RecordingMessageHost collects the messages
 * during Load, and Texts strips the place from each, so that expected texts need no file path.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/testhosts.h"
#include "unitseditor/database/tests/unitstestfiles.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

using unitstest::TempFolder;
using unitstest::WriteFile;

// The messages without their place, which each must have.
std::vector<std::string> Texts(const platform::RecordingMessageHost& host)
{
    std::vector<std::string> out;
    for (const auto& m : host.Messages()) {
        EXPECT_EQ(m.caption, "Korvex");
        // The search runs from the end, so a similar text quoted inside the message would not cut
        // it short.
        const std::size_t place = m.text.rfind(" (the units file \"");
        EXPECT_NE(place, std::string::npos) << m.text;
        EXPECT_NE(m.text.find("\" at line ", place), std::string::npos) << m.text;
        out.push_back(m.text.substr(0, place));
    }
    return out;
}

template <class T>
T* Find(const UnitsDatabase& db, const char* name)
{
    // The cast gives null both when nothing has the name and when an item of another kind is found
    // first, so a caller tests for one thing.
    return dynamic_cast<T*>(db.FindByName(name));
}

// The whole list is compared at once, so the order and the number of the messages count as well as
// their words.
const std::vector<std::string> kTablesWarnings = {
    "Warning: the quantity \"Pressure\" has no section of its own: it keeps its defaults",
    "Warning: the key \"varName\" is given again (first at line 69): the last counts",
    "Warning: the unit \"undeclared section\" has no section of its own: it is not created",
    "Warning: the key \"quantity\" is given again (first at line 109): the last counts"};

TEST(UnitsDatabaseLoad, TablesFixture)
{
    // The host stands ready before Load, because the messages compared below arise during it.
    platform::RecordingMessageHost host;
    UnitsDatabase db;
    db.fileName = KVX_UNITS_TESTDATA "/tables.ini";
    ASSERT_EQ(db.Load(), 1);
    EXPECT_EQ(Texts(host), kTablesWarnings);  // the fixture's lenient lines, each said
    // The sizes are asserted first, since a list that is too short would make the indices below
    // invalid.
    ASSERT_EQ(db.domains.GetSize(), 4);
    ASSERT_EQ(db.quantities.GetSize(), 7);
    ASSERT_EQ(db.units.GetSize(), 5);  // "undeclared section" has no section

    const DquDomain& electric = *db.domains[0];
    const DquDomain& rotation = *db.domains[1];
    const DquDomain& hydraulic = *db.domains[2];
    const DquDomain& pseudo = *db.domains[3];
    DquQuantity* voltage = db.quantities[0];
    DquQuantity* current = db.quantities[1];
    DquQuantity* angularVelocity = db.quantities[2];
    DquQuantity* torque = db.quantities[3];
    DquQuantity* angle = db.quantities[4];
    DquQuantity* pressure = db.quantities[5];
    DquQuantity* flow = db.quantities[6];

    EXPECT_STREQ(electric.identifier, "Electric");
    EXPECT_STREQ(electric.name, "Electric");
    // Blue is the third byte, so a full blue alone is 255 * 65536 = 16711680.
    EXPECT_EQ(electric.colour, 255u * 65536u);
    EXPECT_EQ(electric.links[LINK_EFFORT], voltage);
    // The link is found with case ignored, while the stored text keeps the lower case of the file.
    EXPECT_STREQ(electric.linkNames[LINK_EFFORT], "voltage");  // as written
    EXPECT_EQ(electric.links[LINK_FLOW], current);
    EXPECT_EQ(electric.links[LINK_INT_FLOW], nullptr);
    EXPECT_STREQ(electric.description, "Electric circuits");
    EXPECT_EQ(electric.isMechanical, 0);

    EXPECT_STREQ(rotation.identifier, "Rotation");
    // The name differs from the identifier here, so this domain shows that the two are stored
    // apart. The identifier still matches the section's name.
    EXPECT_STREQ(rotation.name, "Mechanical Rotation");
    EXPECT_EQ(rotation.colour, 255u);
    EXPECT_EQ(rotation.isMechanical, 1);
    EXPECT_EQ(rotation.isPseudo, 0);
    EXPECT_EQ(rotation.links[LINK_EFFORT], torque);
    // The link was made through an alias: the pointer leads to the quantity Torque, while the text
    // stays "Moment".
    EXPECT_STREQ(rotation.linkNames[LINK_EFFORT], "Moment");
    EXPECT_EQ(rotation.links[LINK_INT_FLOW], angle);

    EXPECT_EQ(hydraulic.superDomain, &rotation);
    // Green and blue at 128 each make 32768 + 8388608 = 8421376, with red at zero.
    EXPECT_EQ(hydraulic.colour, 128u * 256u + 128u * 65536u);
    EXPECT_EQ(hydraulic.links[LINK_EFFORT], pressure);
    EXPECT_EQ(hydraulic.links[LINK_FLOW], flow);
    EXPECT_STREQ(hydraulic.linkNames[LINK_FLOW], "VolumeFlow");
    // One quantity may fill several links of a domain: pressure stands here for the effort and for
    // its derivative.
    EXPECT_EQ(hydraulic.links[LINK_DDT_EFFORT], pressure);
    EXPECT_EQ(hydraulic.links[LINK_DDT_FLOW], flow);

    EXPECT_EQ(pseudo.superDomain, &rotation);  // found by its name
    EXPECT_EQ(pseudo.isPseudo, 1);
    // Red, green and blue are each 255, which fills the three low bytes.
    EXPECT_EQ(pseudo.colour, 0xFFFFFFu);

    // The name and two aliases. They keep their order, which matters because index 0 is the name.
    ASSERT_EQ(voltage->names.GetSize(), 3);
    EXPECT_STREQ(*voltage->names[1], "ElectricPotential");
    EXPECT_STREQ(*voltage->names[2], "Potential");
    EXPECT_STREQ(voltage->varName, "u");
    EXPECT_STREQ(voltage->siSymbol, "kg.m2.s-3.A-1");
    EXPECT_EQ(voltage->domain, &electric);
    EXPECT_EQ(current->domain, &electric);
    EXPECT_STREQ(angularVelocity->varName, "w");  // the last one counts
    EXPECT_EQ(angularVelocity->domain, &rotation);
    // A declared quantity without a section still exists, with its one name and no domain. A
    // declared unit without a section is not created at all.
    EXPECT_EQ(pressure->names.GetSize(), 1);  // no section: defaults
    EXPECT_EQ(pressure->domain, nullptr);
    EXPECT_TRUE(pressure->varName.IsEmpty());

    DquUnit* volt = db.units[0];
    DquUnit* millivolt = db.units[1];
    DquUnit* ampere = db.units[2];
    DquUnit* rpm = db.units[3];
    DquUnit* inch = db.units[4];
    EXPECT_STREQ(volt->symbol, "V");
    EXPECT_EQ(volt->factor, 1.0);
    EXPECT_EQ(millivolt->quantity, voltage);  // through an alias, case ignored
    // Comparing doubles exactly works here because the same decimal text, rounded correctly, gives
    // the same double in the file and in the code.
    EXPECT_EQ(millivolt->factor, 1e-3);
    EXPECT_EQ(millivolt->prefixAllowed, 0);
    EXPECT_STREQ(millivolt->description, "One thousandth of a volt");
    EXPECT_EQ(ampere->prefixAllowed, 1);
    EXPECT_EQ(rpm->factor, 0.104719755119660);
    EXPECT_EQ(rpm->prefixAllowed, 0);
    // The unit is listed by angle alone, as the unit count of angle further down confirms together
    // with this pointer.
    EXPECT_EQ(inch->quantity, angle);  // a later "quantity" moves the unit
    EXPECT_EQ(inch->factor, 25.4e-3);

    ASSERT_EQ(voltage->units.GetSize(), 2);
    // Units stand in their quantity's list in the order of the file, which decides the first match
    // of FindBaseUnit.
    EXPECT_EQ(voltage->units[0], volt);
    EXPECT_EQ(voltage->units[1], millivolt);
    ASSERT_EQ(current->units.GetSize(), 1);
    EXPECT_EQ(current->units[0], ampere);
    ASSERT_EQ(angle->units.GetSize(), 1);
    EXPECT_EQ(angle->units[0], inch);
    EXPECT_EQ(voltage->FindBaseUnit(), volt);
    // The one unit of angle has the factor 0.0254, and a base unit needs exactly 1.0.
    EXPECT_EQ(angle->FindBaseUnit(), nullptr);
}

TEST(UnitsDatabaseLoad, ShippedFileLoadsWithoutMessages)
{
    platform::RecordingMessageHost host;
    UnitsDatabase db;
    db.fileName = KVX_UNITS_SHIPPED;
    ASSERT_EQ(db.Load(), 1);
    EXPECT_EQ(Texts(host), std::vector<std::string>{});
    // Lower bounds are used so that items can be added to the shipped file without a change here.
    EXPECT_GE(db.domains.GetSize(), 8);
    EXPECT_GE(db.quantities.GetSize(), 30);
    EXPECT_GE(db.units.GetSize(), 60);
    for (int i = 0; i < db.domains.GetSize(); ++i) {
        // Effort and flow are demanded of each domain; the other four links may stay empty.
        EXPECT_NE(db.domains[i]->links[LINK_EFFORT], nullptr) << db.domains[i]->identifier;
        EXPECT_NE(db.domains[i]->links[LINK_FLOW], nullptr) << db.domains[i]->identifier;
    }
    for (int i = 0; i < db.units.GetSize(); ++i) {
        EXPECT_NE(db.units[i]->quantity, nullptr) << db.units[i]->name;
        EXPECT_FALSE(db.units[i]->symbol.IsEmpty()) << db.units[i]->name;
    }
    // Every quantity with units has a base unit, and names are unambiguous.
    for (int i = 0; i < db.quantities.GetSize(); ++i) {
        const DquQuantity* q = db.quantities[i];
        // A quantity without units needs no base unit, so it is passed over here, but its names
        // are still checked below.
        if (q->units.GetSize() > 0) {
            EXPECT_NE(q->FindBaseUnit(), nullptr) << q->GetName();
        }
        // FindByName returns the first match and looks at domains before quantities. A name shared
        // with a domain or an earlier quantity would therefore return another item and fail here.
        for (int k = 0; k < q->names.GetSize(); ++k) EXPECT_EQ(db.FindByName(*q->names[k]), q) << *q->names[k];
    }
    // The simulator asks for the time unit by name.
    auto* second = Find<DquUnit>(db, "second");
    ASSERT_NE(second, nullptr);
    // A factor of exactly 1.0 makes the second a base unit of its quantity, so times in seconds
    // need no conversion.
    EXPECT_EQ(second->factor, 1.0);
    EXPECT_STREQ(second->quantity->GetName(), "Time");
    auto* inch = Find<DquUnit>(db, "inch");
    ASSERT_NE(inch, nullptr);
    EXPECT_EQ(inch->factor, 0.0254);
    EXPECT_STREQ(inch->quantity->GetName(), "Position");
}

// One case of the edge-case table: lines added to the sections of a small
// file with domain "D", quantity "Q" and unit "u".
struct EdgeCase {
    // It also becomes the end of the test's name, so it must consist of letters, digits and
    // underscores and differ from case to case.
    const char* name;
    std::string domainLines;
    std::string quantityLines;
    std::string unitLines;
    // The expected messages in their order, without the place; an empty list demands a load
    // without messages.
    std::vector<std::string> messages;
    // Runs after the load has succeeded and the three list sizes have been checked, so it can use
    // the first items directly.
    std::function<void(const UnitsDatabase&)> check;
};

// Without this function googletest would show the parameter as raw bytes.
void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string SmallFile(const EdgeCase& c)
{
    return std::string("[Domains]\nD\nE\n[Quantities]\nQ\nR\n[Units]\nu\n[E]\n[R]\n[D]\n") + c.domainLines + "[Q]\n" +
           c.quantityLines + "[u]\nquantity=Q\n" + c.unitLines;
}

const DquDomain& D(const UnitsDatabase& db)
{
    // Index 0 is right because the small file declares D before E, and Q before R for the
    // quantities.
    return *db.domains[0];
}
const DquQuantity& Q(const UnitsDatabase& db)
{
    return *db.quantities[0];
}
const DquUnit& U(const UnitsDatabase& db)
{
    return *db.units[0];
}

const std::vector<EdgeCase>& EdgeCases()
{
    // Built once, on the first call. Some expected values need working out: "257 258 1" is taken
    // modulo 256 for red and green and gives 1 + 2 * 256 + 65536 = 66049. The longest factor has 3
    // + 123 + 1 = 127 characters, with its 1 at the 125th decimal place, so it reads as 1e-125;
    // one more zero makes it too long.
    static const std::vector<EdgeCase> cases = {
        {"ColourSingleNumberIsTakenWhole", "color=255\n", "", "", {}, [](auto& db) { EXPECT_EQ(D(db).colour, 255u); }},
        {"ColourThreeNumbersAreRgb", "color=0 0 255\n", "", "", {}, [](auto& db) { EXPECT_EQ(D(db).colour, 255u * 65536u); }},
        {"ColourRedAndGreenModulo256", "color=257 258 1\n", "", "", {},
         [](auto& db) { EXPECT_EQ(D(db).colour, 1u + 2u * 256u + 65536u); }},
        {"ColourTwoNumbersTakeTheFirst", "color=300 5\n", "", "",
         {"Warning in Read color: \"300 5\" is not one colour number or three numbers R G B (blanks between): read as "
          "300"}, [](auto& db) { EXPECT_EQ(D(db).colour, 300u); }},
        {"ColourStartingWithALetter", "color=red\n", "", "",
         {"Error in Read color: \"red\" is not one colour number or three numbers R G B"},
         [](auto& db) { EXPECT_EQ(D(db).colour, 0u); }},
        {"ColourEmptyKeepsTheColour", "color=7\ncolor=\n", "", "",
         {"Warning: the key \"color\" is given again (first at line 12): the last counts",
          "Error in Read color: \"\" is not one colour number or three numbers R G B"},
         [](auto& db) { EXPECT_EQ(D(db).colour, 7u); }},
        {"ColourBeyondIntIsNoNumber", "color=99999999999\n", "", "",
         {"Error in Read color: \"99999999999\" is not one colour number or three numbers R G B"},
         [](auto& db) { EXPECT_EQ(D(db).colour, 0u); }},
        {"FlagsIgnoreCaseOfValue", "ismechanical=True\nispseudo=yes\n", "", "",
         {"Warning: the value \"yes\" of \"ispseudo\" is neither TRUE nor FALSE: read as FALSE"},
         [](auto& db) {
             // "True" counts as TRUE because the case of the value is ignored, whereas "yes" is
             // neither word and is read as FALSE with a warning.
             EXPECT_EQ(D(db).isMechanical, 1);
             EXPECT_EQ(D(db).isPseudo, 0);
         }},
        {"FactorZeroIsRefused", "", "", "multiplication=0\n",
         {"Multiplication factor 0.0 found in Quantities and unit file. This is not allowed"},
         [](auto& db) { EXPECT_EQ(U(db).factor, 1.0); }},
        {"FactorUnreadableIsRefused", "", "",
         "multiplication=2\nmultiplication=abc\nmultiplication=nan\nmultiplication=1e999\nmultiplication=0x10\n"
         "multiplication=1/39.37\nmultiplication=0.0254x\nmultiplication=\n",
         {"Warning: the key \"multiplication\" is given again (first at line 15): the last counts",
          "The multiplication factor \"abc\" of the unit \"u\" is not one finite decimal number: the factor stays 2",
          "Warning: the key \"multiplication\" is given again (first at line 15): the last counts",
          "The multiplication factor \"nan\" of the unit \"u\" is not one finite decimal number: the factor stays 2",
          "Warning: the key \"multiplication\" is given again (first at line 15): the last counts",
          "The multiplication factor \"1e999\" of the unit \"u\" is not one finite decimal number: the factor stays 2",
          "Warning: the key \"multiplication\" is given again (first at line 15): the last counts",
          "The multiplication factor \"0x10\" of the unit \"u\" is not one finite decimal number: the factor stays 2",
          "Warning: the key \"multiplication\" is given again (first at line 15): the last counts",
          "The multiplication factor \"1/39.37\" of the unit \"u\" is not one finite decimal number: the "
           "factor stays 2",
          "Warning: the key \"multiplication\" is given again (first at line 15): the last counts",
          "The multiplication factor \"0.0254x\" of the unit \"u\" is not one finite decimal number: the "
           "factor stays 2",
          "Warning: the key \"multiplication\" is given again (first at line 15): the last counts",
          "The multiplication factor \"\" of the unit \"u\" is not one finite decimal number: the factor stays 2"},
         [](auto& db) { EXPECT_EQ(U(db).factor, 2.0); }},
        {"FactorWithTextBehindIsRefused",
         "",
         "",
         "multiplication=2.5 mm\n",
          {"The multiplication factor \"2.5 mm\" of the unit \"u\" is not one finite decimal number: the "
          "factor stays 1"},
         [](auto& db) { EXPECT_EQ(U(db).factor, 1.0); }},
        {"FactorOfMoreThan127CharactersIsIgnored", "", "",
         "multiplication=2\nmultiplication=0.00" + std::string(123, '0') + "1\n",  // 128 characters
         {"Warning: the key \"multiplication\" is given again (first at line 15): the last counts",
          "The multiplication factor \"0.00" + std::string(123, '0') +
                                 "1\" of the unit \"u\" is not one finite decimal number: the factor stays 2"},
         [](auto& db) { EXPECT_EQ(U(db).factor, 2.0); }},
        {"FactorOf127CharactersIsRead", "", "", "multiplication=0.0" + std::string(123, '0') + "1\n", {},
         [](auto& db) { EXPECT_EQ(U(db).factor, 1e-125); }},
        {"PrefixValueIgnoresCase",
         "",
         "",
         "prefixAllowed=FALSE\nprefixAllowed=true\n",
          {"Warning: the key \"prefixAllowed\" is given again (first at line 15): the last counts"},
         [](auto& db) { EXPECT_EQ(U(db).prefixAllowed, 1); }},
        {"KeysCountCase",
         "",
         "",
         "PrefixAllowed=FALSE\nSymbol=x\n",
          {"Warning: \"PrefixAllowed\" is not a key of a unit (quantity, symbol, multiplication, "
          "prefixAllowed, description; case counts): the line is not read",
         "Warning: \"Symbol\" is not a key of a unit (quantity, symbol, multiplication, prefixAllowed, "
          "description; case counts): the line is not read"},
         [](auto& db) {
             // The default is 1, so a 1 after "PrefixAllowed=FALSE" shows that the line with the
             // wrong case had no effect.
             EXPECT_EQ(U(db).prefixAllowed, 1);
             EXPECT_TRUE(U(db).symbol.IsEmpty());
         }},
        {"BlankBeforeEqualsIsAnotherKey",
         "",
         "",
         "symbol =x\nsymbol=  y \n",
          {"Warning: \"symbol \" is not a key of a unit (quantity, symbol, multiplication, prefixAllowed, "
          "description; case counts): the line is not read"},
         [](auto& db) { EXPECT_STREQ(U(db).symbol, "y "); }},
        {"LineWithoutEqualsIsIgnored", "", "varName\nvarName=v\n", "",
         {"Warning: the line \"varName\" of section \"Q\" is not \"KEY=VALUE\": it is not read"},
         [](auto& db) { EXPECT_STREQ(Q(db).varName, "v"); }},
        {"AliasesAddUp", "", "alias=A1\nalias=A2\nalias=A1\n", "", {},
         [](auto& db) { EXPECT_EQ(Q(db).names.GetSize(), 4); }},
        {"SuperDomainNotFound", "superdomain=X\n", "", "", {"SuperDomain \"X\" not found when reading Domains"},
         [](auto& db) { EXPECT_EQ(D(db).superDomain, nullptr); }},
        {"SuperDomainItself", "superdomain=E\nsuperdomain=d\n", "", "",
         {"Warning: the key \"superdomain\" is given again (first at line 12): the last counts",
          "Domain \"d\" cannot be it's own SuperDomain"},
         [](auto& db) { EXPECT_EQ(D(db).superDomain, db.domains[1]); }},
        {"LinksNotFound", "effort=X1\nflow=X2\ninteffort=X3\nintflow=X4\nddteffort=X5\nddtflow=X6\neffort=r\n", "", "",
         {"Effort Quantity \"X1\" not found when reading Domains",
          "Flow Quantity \"X2\" not found when reading Domains",
          "Integrated Effort Quantity \"X3\" not found when reading Domains",
          "Integrated Flow Quantity \"X4\" not found when reading Domains",
          "Differentated Effort Quantity \"X5\" not found when reading Domains",
          "Differentiated Flow Quantity \"X6\" not found when reading Domains",
           "Warning: the key \"effort\" is given again (first at line 12): the last counts"},
         [](auto& db) {
             // The failed "effort=X1" does not stand in the way of the later "effort=r", which
             // finds R with case ignored and is stored as written.
             EXPECT_EQ(D(db).links[LINK_EFFORT], db.quantities[1]);
             EXPECT_STREQ(D(db).linkNames[LINK_EFFORT], "r");
             // A link that was not found leaves no stored text either: "X2" is reported and then
             // dropped.
             EXPECT_TRUE(D(db).linkNames[LINK_FLOW].IsEmpty());
         }},
        {"LinkNamesOnlyQuantities", "effort=u\n", "", "", {"Effort Quantity \"u\" not found when reading Domains"},
         [](auto& db) { EXPECT_EQ(D(db).links[LINK_EFFORT], nullptr); }},
        {"DomainOfQuantityNotFound", "", "domain=E\ndomain=X\n", "",
         {"Warning: the key \"domain\" is given again (first at line 13): the last counts",
          "Domain \"X\" not found when reading Quantities"},
         [](auto& db) { EXPECT_EQ(Q(db).domain, db.domains[1]); }},
        {"QuantityOfUnitNotFound", "", "", "quantity=X\n",
         {"Warning: the key \"quantity\" is given again (first at line 14): the last counts",
          "Quantity \"X\" not found when reading Units"},
         [](auto& db) { EXPECT_EQ(U(db).quantity, db.quantities[0]); }},
    };
    return cases;
}

// Takes one row of the table as its parameter, so that each row runs and fails as a test of its
// own.
class UnitsDatabaseEdgeCase : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(UnitsDatabaseEdgeCase, Loads)
{
    const EdgeCase& c = GetParam();
    TempFolder folder;
    WriteFile(folder.At("units.ini"), SmallFile(c));
    platform::RecordingMessageHost host;
    UnitsDatabase db;
    db.fileName = folder.At("units.ini").c_str();
    ASSERT_EQ(db.Load(), 1);
    // Compared even when a case expects no message, so an unexpected warning fails the case.
    EXPECT_EQ(Texts(host), c.messages);
    // Bad lines inside a section must not cost an item. The sizes are asserted before the check of
    // the case takes the first entries.
    ASSERT_EQ(db.domains.GetSize(), 2);
    ASSERT_EQ(db.quantities.GetSize(), 2);
    ASSERT_EQ(db.units.GetSize(), 1);
    c.check(db);
}

// The last argument names each test after its row, so a failure shows the case and not just its
// index.
INSTANTIATE_TEST_SUITE_P(Table, UnitsDatabaseEdgeCase, ::testing::ValuesIn(EdgeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes the text, loads it and returns the database, which the caller owns and puts into a
// unique_ptr. The result of Load comes back separately because a database is returned after a
// failed load too.
UnitsDatabase* LoadText(TempFolder& folder, const std::string& text, int& result)
{
    WriteFile(folder.At("units.ini"), text);
    auto* db = new UnitsDatabase;
    db->fileName = folder.At("units.ini").c_str();
    result = db->Load();
    return db;
}

TEST(UnitsDatabaseLoad, ItemLineOver255CharactersIsIgnoredWithAMessage)
{
    TempFolder folder;
    platform::RecordingMessageHost host;
    int result = 0;
    // "description=" has 12 characters, so the line is exactly 255 long and must still be read.
    const std::string longest = "description=" + std::string(255 - 12, 'x');
    std::unique_ptr<UnitsDatabase> db(LoadText(folder,
                                               "[Domains]\n[Quantities]\n[Units]\nu\n" + std::string(256, 'v') +
                                                   "\n[u]\n" + longest + "\ndescription=" + std::string(300, 'y') + "\n",
                                               result));
    EXPECT_EQ(result, 1);
    ASSERT_EQ(db->units.GetSize(), 1);
    // The line of 312 characters is dropped whole, so it neither replaces the description nor is
    // cut to fit.
    EXPECT_EQ(db->units[0]->description.GetLength(), 255 - 12);
    // The message for "u" comes first, although the long line of "Units" stands earlier in the
    // file.
    EXPECT_EQ(Texts(host), (std::vector<std::string>{"Line of more than 255 characters ignored in section \"u\"",
                                                     "Line of more than 255 characters ignored in section \"Units\""}));
}

TEST(UnitsDatabaseLoad, DeclaredItemsWithoutSections)
{
    TempFolder folder;
    platform::RecordingMessageHost host;
    int result = 0;
    std::unique_ptr<UnitsDatabase> db(
        LoadText(folder, "[Domains]\nD\n[Quantities]\nQ\n[Units]\nu\nv\n[v]\n[u] the unit\nsymbol=u\n", result));
    EXPECT_EQ(result, 1);
    ASSERT_EQ(db->domains.GetSize(), 1);
    EXPECT_EQ(db->domains[0]->colour, 0u);
    EXPECT_STREQ(db->domains[0]->name, "D");
    ASSERT_EQ(db->quantities.GetSize(), 1);
    // "u" has only a section named "u  the unit": it is dropped; "v" has an
    // empty section and exists with its defaults.
    ASSERT_EQ(db->units.GetSize(), 1);
    EXPECT_STREQ(db->units[0]->name, "v");
    EXPECT_EQ(db->units[0]->factor, 1.0);
    EXPECT_EQ(db->units[0]->prefixAllowed, 1);
    // The section "u  the unit" is reported under its full name, with two blanks where the "]" and
    // the blank after it stood.
    EXPECT_EQ(Texts(host), (std::vector<std::string>{
                               "Warning: the domain \"D\" has no section of its own: it keeps its defaults",
                               "Warning: the quantity \"Q\" has no section of its own: it keeps its defaults",
                               "Warning: the unit \"u\" has no section of its own: it is not created",
                               "Warning: the section \"u  the unit\" is no declared domain, quantity or unit: it is "
                               "not read"}));
}

TEST(UnitsDatabaseLoad, WithoutUnitsSectionFailsButKeepsWhatWasRead)
{
    TempFolder folder;
    // Starts at 1, so the 0 below must come from Load.
    int result = 1;
    std::unique_ptr<UnitsDatabase> db(
        LoadText(folder, "[Domains]\nD\n[Quantities]\nQ\n[D]\neffort=Q\n[Q]\ndomain=D\n[u]\nquantity=Q\n", result));
    // The text has a section for "u" but no "[Units]" list to declare it. The load fails, yet the
    // domain and the quantity remain and point at each other.
    EXPECT_EQ(result, 0);
    ASSERT_EQ(db->domains.GetSize(), 1);
    ASSERT_EQ(db->quantities.GetSize(), 1);
    EXPECT_EQ(db->quantities[0]->domain, db->domains[0]);
    EXPECT_EQ(db->domains[0]->links[LINK_EFFORT], db->quantities[0]);
    EXPECT_EQ(db->units.GetSize(), 0);
}

TEST(UnitsDatabaseLoad, MissingOrUnreadableFileGivesEmptyDatabaseWithoutMessage)
{
    TempFolder folder;
    platform::RecordingMessageHost host;
    UnitsDatabase db;
    db.fileName = KVX_UNITS_TESTDATA "/tables.ini";
    // The database is filled first, so the empty lists below show that a failed load removes the
    // earlier items.
    ASSERT_EQ(db.Load(), 1);
    // The two names fail in different ways: the first is a full path to no file, the second a bare
    // name that none of the search folders holds.
    for (std::string name : {folder.At("missing.ini"), std::string("no-such-units-file.ini")}) {
        db.fileName = name.c_str();
        EXPECT_EQ(db.Load(), 0);
        EXPECT_EQ(db.domains.GetSize(), 0);
        EXPECT_EQ(db.quantities.GetSize(), 0);
        EXPECT_EQ(db.units.GetSize(), 0);
    }
    // The messages are still those of the first load, so the two failed ones added nothing.
    EXPECT_EQ(Texts(host), kTablesWarnings);
}

// A line with a zero byte, or of 2048 characters and more, is said with its
// line and passed over, as a shorter long line is; the rest of the file is
// read.
TEST(UnitsDatabaseLoad, ALineWithANulOrBeyondTheLimitIsSaidAndTheRestRead)
{
    // The length 3 keeps the zero byte and the "x" behind it, where a plain C string would end
    // after "u". 2048 characters are one beyond the limit, and 100000 are far beyond it.
    for (const std::string& bad : {std::string("u\0x", 3), std::string(2048, 'v'), std::string(100000, 'w')}) {
        TempFolder folder;
        platform::RecordingMessageHost host;
        int result = 0;
        std::unique_ptr<UnitsDatabase> db(
            LoadText(folder, "[Domains]\n[Quantities]\n[Units]\n" + bad + "\nu\n[u]\nsymbol=s\n", result));
        EXPECT_EQ(result, 1) << bad.size();
        // The good "u" stands right after the bad line, so finding it shows that reading went on
        // at the correct place.
        ASSERT_EQ(db->units.GetSize(), 1);
        EXPECT_STREQ(db->units[0]->symbol, "s");
        ASSERT_EQ(host.Messages().size(), 1u);
        // The bad text with the zero byte has 3 characters and the others thousands, so the length
        // tells which reason to expect.
        const std::string why = bad.size() < 10 ? "holds a zero byte (NUL)" : "is longer than 2047 characters";
        EXPECT_EQ(Texts(host), std::vector<std::string>{"Warning: the line " + why + ": it is not read"});
        EXPECT_NE(host.Messages()[0].text.find("\" at line 4)"), std::string::npos) << host.Messages()[0].text;
    }
}

// The defaults hold before a file is read: both options are on, the lists are empty and the file
// name is a bare one, which is looked for in the search folders.
TEST(UnitsDatabaseLoad, Constructed)
{
    UnitsDatabase db;
    EXPECT_STREQ(db.fileName, "QuantitiesAndUnits.ini");
    EXPECT_EQ(db.computeOnlyInSI, 1);
    EXPECT_EQ(db.useNumericPrefixes, 1);
    EXPECT_EQ(db.domains.GetSize() + db.quantities.GetSize() + db.units.GetSize(), 0);
}

}  // namespace
