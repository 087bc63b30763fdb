// The units database and constants table read item by item through a
// model handle: every item of the shipped units file once, records as the
// file states them, null out of range or for a refused handle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/model/constantstable.h"
#include "simulator/model/libraryunits.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/modelunitexports.h"
#include "simulatortest.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

// Checks the readers that fetch domains, quantities, units and constants by index against the
// library objects they read from. The fixture adds to the Euler model fixture, whose model handle
// the tests pass on, and skips when the unit m can't be found. One test sweeps indices and handles
// for null or a record, one searches known records by name and compares their fields, and the last
// lends the shared constants table an entry for a single read.
class ModelUnitExportsTest : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        simtest::EulerModelTest::SetUp();
        // GTEST_SKIP returns from SetUp and the test body then doesn't run, so a missing units
        // file shows as skipped tests and not as failures.
        if (!FindUnitForText("m")) GTEST_SKIP() << "the shipped units file was not found";
    }
};

TEST_F(ModelUnitExportsTest, CountsMatchTheDatabaseAndOutOfRangeIsNull)
{
    const UnitsDatabase& db = LibraryUnits();
    struct Row {
        const char* name;
        int count;
        // Lambdas without captures convert to this plain function pointer, which lets readers with
        // different record types share one loop.
        bool (*present)(int, int);
    } rows[] = {
        {"domain", db.domains.GetSize(), [](int m, int n) { return GetNthDomain(m, n) != nullptr; }},
        {"quantity", db.quantities.GetSize(), [](int m, int n) { return GetNthQuantity(m, n) != nullptr; }},
        {"unit", db.units.GetSize(), [](int m, int n) { return GetNthUnit(m, n) != nullptr; }},
        {"constant", LibraryConstants().GetCount(), [](int m, int n) { return GetNthConst(m, n) != nullptr; }},
    };
    const int cleared = CreateModelWithSimulator("gone", sim);
    ClearModel(cleared);
    for (const Row& row : rows) {
        for (int n = 0; n < row.count; ++n) ASSERT_TRUE(row.present(model, n)) << row.name << " " << n;
        // row.count is the first index past the end: with 3 items, 0 to 2 must hit and 3 must
        // miss. 1000 is a miss only while a table holds at most 1000 items.
        for (int n : {-1, row.count, 1000}) EXPECT_FALSE(row.present(model, n)) << row.name << " " << n;
        for (int handle : {-1, cleared, 1 << 20}) EXPECT_FALSE(row.present(handle, 0)) << row.name << " " << handle;
    }
    // An empty database would pass the loop over its items without a single check, so the sizes
    // are tested too.
    EXPECT_GT(db.domains.GetSize(), 1);
    EXPECT_GT(db.units.GetSize(), 1);
    // After a miss, a hit gives a complete record again.
    ASSERT_EQ(GetNthDomain(model, 1000), nullptr);
    const DomainRecord* first = GetNthDomain(model, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "Generic");
}

// The values below are those of the shipped units file.
TEST_F(ModelUnitExportsTest, RecordsCarryTheFilesValues)
{
    const UnitsDatabase& db = LibraryUnits();
    const DomainRecord* electric = nullptr;
    for (int n = 0; n < db.domains.GetSize() && !electric; ++n)
        if (std::string(GetNthDomain(model, n)->name) == "Electric") electric = GetNthDomain(model, n);
    ASSERT_NE(electric, nullptr);
    EXPECT_EQ(electric->colour, 255 << 16);  // 0 0 255: blue in the third byte
    EXPECT_STREQ(electric->superDomain, "");
    EXPECT_STREQ(electric->effort, "Voltage");
    EXPECT_STREQ(electric->flow, "Current");
    EXPECT_STREQ(electric->ddtEffort, "");
    EXPECT_STREQ(electric->ddtFlow, "");
    EXPECT_STREQ(electric->intEffort, "MagneticFlux");
    EXPECT_STREQ(electric->intFlow, "Charge");

    const QuantityRecord* position = nullptr;
    for (int n = 0; n < db.quantities.GetSize() && !position; ++n)
        if (std::string(GetNthQuantity(model, n)->names[0]) == "Position") position = GetNthQuantity(model, n);
    ASSERT_NE(position, nullptr);
    ASSERT_EQ(position->nameCount, 4);
    const std::vector<std::string> names(position->names, position->names + 4);
    EXPECT_EQ(names, (std::vector<std::string>{"Position", "Length", "Displacement", "Distance"}));
    // The name list ends with a null after its nameCount entries.
    EXPECT_EQ(position->names[4], nullptr);
    EXPECT_STREQ(position->varName, "x");
    EXPECT_STREQ(position->domain, "Mechanical Translation");  // the domain's name, not its section
    EXPECT_STREQ(position->siSymbol, "m");

    const UnitRecord* inch = nullptr;
    for (int n = 0; n < db.units.GetSize() && !inch; ++n)
        if (std::string(GetNthUnit(model, n)->name) == "inch") inch = GetNthUnit(model, n);
    ASSERT_NE(inch, nullptr);
    EXPECT_STREQ(inch->symbol, "in");
    EXPECT_STREQ(inch->quantity, "Position");
    EXPECT_DOUBLE_EQ(inch->factor, 0.0254);
    EXPECT_EQ(inch->prefixAllowed, 0);
}

TEST_F(ModelUnitExportsTest, ConstantRecordHoldsTheEntrysParts)
{
    ConstantsTable& table = LibraryConstants();
    NamedConstant c;
    ASSERT_TRUE(ConstantsTable::ParseEntry("c0 = 299792458 {m/s} speed of light in vacuum", c));
    table.constants.push_back(c);
    const ConstantRecord* r = GetNthConst(model, table.GetCount() - 1);
    // The entry is removed before the first check that can leave the test, so a failure doesn't
    // pass it on to later tests. The record is thus read after its entry has gone and must not
    // depend on the table's storage.
    table.constants.pop_back();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "c0");
    EXPECT_DOUBLE_EQ(r->value, 299792458.0);
    EXPECT_STREQ(r->unit, "m/s");
    EXPECT_STREQ(r->description, "speed of light in vacuum");
}

}  // namespace
