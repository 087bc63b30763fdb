/*
 * Checks changes to a loaded units database: finding, renaming, relinking and removing items,
 * making unique names and reading options. The fixture loads tables.ini afresh for each test and
 * takes pointers to its items by their place in the lists, so a test may change or delete items
 * without disturbing the next. The tests then look at both ends of a relation, such as a unit's
 * quantity and that quantity's unit list, since the two have to agree.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "platform/tests/privateprofile.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

class UnitsDatabaseEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.fileName = KVX_UNITS_TESTDATA "/tables.ini";
        // A failed assertion in SetUp keeps the test body from running, so the pointers below are
        // not used unset. The indices follow the order in which the fixture file declares its
        // items.
        ASSERT_EQ(db.Load(), 1);
        electric = db.domains[0];
        rotation = db.domains[1];
        hydraulic = db.domains[2];
        pseudo = db.domains[3];
        voltage = db.quantities[0];
        current = db.quantities[1];
        torque = db.quantities[3];
        flow = db.quantities[6];
        volt = db.units[0];
        millivolt = db.units[1];
    }

    UnitsDatabase db;
    DquDomain *electric, *rotation, *hydraulic, *pseudo;
    DquQuantity *voltage, *current, *torque, *flow;
    DquUnit *volt, *millivolt;
};

TEST_F(UnitsDatabaseEdit, FindByNameOrderAndCase)
{
    EXPECT_EQ(db.FindByName(""), nullptr);
    EXPECT_EQ(db.FindByName(nullptr), nullptr);
    EXPECT_EQ(db.FindByName("ROTATION"), rotation);             // identifier
    EXPECT_EQ(db.FindByName("mechanical rotation"), rotation);  // name
    EXPECT_EQ(db.FindByName("potential"), voltage);             // any alias
    EXPECT_EQ(db.FindByName("ELECTRICPOTENTIAL"), voltage);
    EXPECT_EQ(db.FindByName("MilliVolt"), millivolt);
    EXPECT_EQ(db.FindByName("nothing"), nullptr);
    // Domains come before quantities and units of the same name.
    db.units.Add(new DquUnit("Electric"));
    EXPECT_EQ(db.FindByName("electric"), electric);
    EXPECT_EQ(electric->kind, DQU_DOMAIN);
    EXPECT_EQ(voltage->kind, DQU_QUANTITY);
    EXPECT_EQ(volt->kind, DQU_UNIT);
}

TEST_F(UnitsDatabaseEdit, RenameRefusesTheNameOfAnotherItem)
{
    // The names belong to a quantity, a unit, a domain's identifier, the same domain's name and a
    // quantity's alias in another case: each of them blocks the rename.
    for (const char* taken : {"Current", "ampere", "Rotation", "Mechanical Rotation", "moment"})
        EXPECT_EQ(db.RenameItem(voltage, "Voltage", taken), 0) << taken;
    EXPECT_STREQ(voltage->GetName(), "Voltage");
    EXPECT_EQ(db.RenameItem(nullptr, "a", "b"), 0);
}

TEST_F(UnitsDatabaseEdit, RenameAliasToItsOwnNameInAnotherCase)
{
    // The new name is already found when case is ignored, but on the same item, so the rename is
    // allowed. The alias keeps its place at index 2.
    EXPECT_EQ(db.RenameItem(voltage, "Potential", "POTENTIAL"), 1);
    ASSERT_EQ(voltage->names.GetSize(), 3);
    EXPECT_STREQ(*voltage->names[0], "Voltage");
    EXPECT_STREQ(*voltage->names[2], "POTENTIAL");
}

TEST_F(UnitsDatabaseEdit, RenameQuantityTellsTheDomains)
{
    // Electric linked through "voltage" (lower case): the stored name is
    // replaced only where it equals the old name exactly.
    ASSERT_EQ(db.RenameItem(torque, "Moment", "TurningMoment"), 1);
    EXPECT_STREQ(*torque->names[0], "Torque");
    EXPECT_STREQ(*torque->names[1], "TurningMoment");
    EXPECT_STREQ(rotation->linkNames[LINK_EFFORT], "TurningMoment");
    ASSERT_EQ(db.RenameItem(voltage, "Voltage", "Tension"), 1);
    EXPECT_STREQ(voltage->GetName(), "Tension");
    EXPECT_STREQ(electric->linkNames[LINK_EFFORT], "voltage");
    // A name that none of the quantity's names equals renames names[0].
    ASSERT_EQ(db.RenameItem(flow, "unknown", "Discharge"), 1);
    EXPECT_STREQ(flow->GetName(), "Discharge");
    EXPECT_STREQ(*flow->names[1], "VolumeFlow");
}

TEST_F(UnitsDatabaseEdit, RenameDomainKeepsItsIdentifier)
{
    ASSERT_EQ(db.RenameItem(electric, "Electric", "Electrical"), 1);
    EXPECT_STREQ(electric->name, "Electrical");
    EXPECT_STREQ(electric->identifier, "Electric");
    // The name is now "Electrical", so this search succeeds through the identifier.
    EXPECT_EQ(db.FindByName("electric"), electric);
    ASSERT_EQ(db.RenameItem(volt, "volt", "Volts"), 1);
    EXPECT_STREQ(volt->name, "Volts");
}

TEST_F(UnitsDatabaseEdit, ResolveReferencesFollowsTheStoredNames)
{
    // Changing the stored texts does not move the links; ResolveReferences has to run before they
    // follow. The effort text is left as loaded, so its link must come out the same.
    electric->linkNames[LINK_FLOW] = "Torque";
    electric->linkNames[LINK_INT_FLOW] = "volt";  // a unit, not a quantity
    electric->linkNames[LINK_INT_EFFORT] = "";
    electric->ResolveReferences(db);
    EXPECT_EQ(electric->links[LINK_EFFORT], voltage);
    EXPECT_EQ(electric->links[LINK_FLOW], torque);
    EXPECT_EQ(electric->links[LINK_INT_FLOW], nullptr);
    EXPECT_EQ(electric->links[LINK_INT_EFFORT], nullptr);
}

TEST_F(UnitsDatabaseEdit, RemoveDomainUnlinksSubDomainsAndQuantities)
{
    db.RemoveDomain(rotation);
    EXPECT_EQ(db.domains.GetSize(), 3);
    // Both domains named the removed one as their super domain, and a pointer left behind would
    // lead to a deleted object.
    EXPECT_EQ(hydraulic->superDomain, nullptr);
    EXPECT_EQ(pseudo->superDomain, nullptr);
    EXPECT_EQ(torque->domain, nullptr);
    EXPECT_EQ(db.FindByName("Rotation"), nullptr);
    db.RemoveDomain(nullptr);
    // This domain lives on the stack, so deleting it would be an error; the unchanged count shows
    // that the list was left alone too.
    DquDomain foreign("Foreign");
    db.RemoveDomain(&foreign);  // not of this database: left alone
    EXPECT_EQ(db.domains.GetSize(), 3);
}

TEST_F(UnitsDatabaseEdit, RemoveQuantityByAliasRemovesOnlyTheAlias)
{
    db.RemoveQuantity(voltage, "Potential");
    EXPECT_EQ(db.quantities.GetSize(), 7);
    ASSERT_EQ(voltage->names.GetSize(), 2);
    EXPECT_EQ(voltage->HasAlias("Potential"), 0);
    EXPECT_EQ(voltage->HasAlias("ElectricPotential"), 1);
    // Aliases compare with case counting: this removes the whole quantity.
    db.RemoveQuantity(voltage, "electricpotential");
    EXPECT_EQ(db.quantities.GetSize(), 6);
    EXPECT_EQ(electric->links[LINK_EFFORT], nullptr);
    // The stored text outlives the link, and the two units stay in the database without a
    // quantity.
    EXPECT_STREQ(electric->linkNames[LINK_EFFORT], "voltage");
    EXPECT_EQ(volt->quantity, nullptr);
    EXPECT_EQ(millivolt->quantity, nullptr);
    EXPECT_EQ(db.units.GetSize(), 5);
}

TEST_F(UnitsDatabaseEdit, RemoveUnitLeavesEveryList)
{
    // A unit listed by a second quantity by mistake leaves that list too.
    current->units.Add(volt);
    db.RemoveUnit(volt);
    EXPECT_EQ(db.units.GetSize(), 4);
    ASSERT_EQ(voltage->units.GetSize(), 1);
    EXPECT_EQ(voltage->units[0], millivolt);
    EXPECT_EQ(current->units.GetSize(), 1);
    db.RemoveUnit(nullptr);
    EXPECT_EQ(db.units.GetSize(), 4);
}

TEST_F(UnitsDatabaseEdit, UnitBelongsToOneQuantity)
{
    // Moving the unit takes it from voltage, which goes from two units to one, and adds it to
    // current, which goes from one to two.
    millivolt->SetQuantity(current);
    EXPECT_EQ(voltage->units.GetSize(), 1);
    EXPECT_EQ(current->units.GetSize(), 2);
    current->AddUnit(millivolt);  // at most once
    EXPECT_EQ(current->units.GetSize(), 2);
    // The destructor takes the unit out of its quantity's list but not out of db.units. That entry
    // is removed by hand at once, or the database would later delete the unit a second time.
    delete millivolt;
    db.units.RemoveAt(1);
    EXPECT_EQ(current->units.GetSize(), 1);
}

TEST_F(UnitsDatabaseEdit, MakeUniqueName)
{
    EXPECT_STREQ(db.MakeUniqueName("Fresh"), "Fresh");
    // Numbers start at 2. Once "VOLT2" exists, "volt2" is taken as well because case is ignored,
    // so the next result is "volt3".
    EXPECT_STREQ(db.MakeUniqueName("volt"), "volt2");
    db.units.Add(new DquUnit("VOLT2"));
    EXPECT_STREQ(db.MakeUniqueName("volt"), "volt3");
    EXPECT_STREQ(db.MakeUniqueName(""), "NewItem");
}

TEST_F(UnitsDatabaseEdit, ClearEmptiesEverything)
{
    db.Clear();
    EXPECT_EQ(db.domains.GetSize() + db.quantities.GetSize() + db.units.GetSize(), 0);
    EXPECT_EQ(db.FindByName("volt"), nullptr);
}

TEST_F(UnitsDatabaseEdit, TagIsFreeForTheUser)
{
    EXPECT_EQ(volt->GetTag(), 0);
    volt->SetTag(42);
    EXPECT_EQ(volt->GetTag(), 42);
}

}  // namespace

namespace {

TEST_F(UnitsDatabaseEdit, NthItemsOfEachListAndNullPastTheEnd)
{
    EXPECT_EQ(db.GetDomain(0), electric);
    EXPECT_EQ(db.GetQuantity(3), torque);
    EXPECT_EQ(db.GetUnit(1), millivolt);
    EXPECT_EQ(db.GetDomain(db.domains.GetSize()), nullptr);
    EXPECT_EQ(db.GetQuantity(-1), nullptr);
    EXPECT_EQ(db.GetUnit(db.units.GetSize()), nullptr);
}

TEST(UnitOptions, AreReadFromTheProfileWithTheCurrentValuesAsDefaults)
{
    platform::ScopedPrivateProfile profile("kvx_unitoptions");
    {
        // The inner block closes the stream, which writes the text out before the options are
        // read.
        std::ofstream out(profile.Path());
        out << "[processing]\ncomputeOnlyInSI=0\n";
    }
    UnitsDatabase db;
    // The constructor sets this option to 1, so a 0 after reading shows that the current value was
    // kept and not the default put back.
    db.useNumericPrefixes = 0;
    db.ReadUnitOptions();
    EXPECT_EQ(db.computeOnlyInSI, 0);     // from the profile
    EXPECT_EQ(db.useNumericPrefixes, 0);  // not there: kept
}

}  // namespace
