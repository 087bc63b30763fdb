// Methods made by experiment name through the method factory are the
// methods of their kinds' own exports: same class, same settings page, same
// experiment text, on the simulator they were made for.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <typeinfo>

#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "simulator/experiment/runspecsection.h"
#include "simulator/model/intmethodcontainer.h"
#include "simulator/model/tables.h"
#include "simulatortest.h"

namespace {

using simtest::TablesTest;

// The kinds' own exports in the factory's order.
int (*const kCreateExports[])(int) = {CreateEulerMethod,   CreateAdamsBashforth2,    CreateRungeKutta2,
                                      CreateRungeKutta4,   CreateRungeKutta8,        CreateRungeKuttaFehlberg,
                                      CreateBackwardEuler, CreateVodeAdams,          CreateBDFMethod,
                                      CreateMeBDFiMethod,  CreateGeneralizedAdamsMoulton};

// Each kind is made twice, by name on one simulator and by its own export on another, and the two
// results are compared.
TEST_F(TablesTest, AMethodMadeByNameIsTheMethodOfItsKindsExport)
{
    // This has to hold before the loop, which indexes kCreateExports by kind: a kind added to the
    // factory without its export here would read past the array.
    ASSERT_EQ(std::size(kCreateExports), static_cast<std::size_t>(MethodFactory::KindCount()));
    const int byName = CreateSimulator(), byExport = CreateSimulator();
    for (int kind = 0; kind < MethodFactory::KindCount(); ++kind) {
        const char* name = MethodFactory::ExperimentName(kind);
        const int made = CreateIntegrationMethodByName(byName, name);
        const int reference = kCreateExports[kind](byExport);
        // A refused name gives -1, so the assertion stops the test before the index is looked up
        // and dereferenced.
        ASSERT_GE(made, 0) << name;
        IntMethodContainer* a = MethodContainerFromIndex(made);
        IntMethodContainer* b = MethodContainerFromIndex(reference);
        EXPECT_EQ(typeid(*a), typeid(*b)) << name;
        // The container and the method inside it are compared separately, since equal containers
        // could still hold different methods.
        EXPECT_EQ(typeid(*a->GetMethod()), typeid(*b->GetMethod())) << name;
        EXPECT_EQ(a->GetSimulator(), SimulatorFromIndex(byName)) << name;
        CPropertyPage* page = a->MakePage();
        ASSERT_NE(page, nullptr) << name;
        EXPECT_EQ(page->DialogId(), b->MakePage()->DialogId()) << name;
    }
    // Written into an experiment, both sets read the same.
    SetIntegrationMethod(byName, CreateIntegrationMethodByName(byName, "RungeKutta4"));
    // Both simulators now use the same kind, so any setting that differed between the two ways of
    // making it would show in the text.
    SetIntegrationMethod(byExport, CreateRungeKutta4(byExport));
    std::ostringstream a, b;
    ASSERT_EQ(WriteRunSpecifications(byName, a, 3.3), 1);
    ASSERT_EQ(WriteRunSpecifications(byExport, b, 3.3), 1);
    EXPECT_EQ(a.str(), b.str());
}

TEST_F(TablesTest, NoMethodIsMadeForAnUnknownNameOrSimulator)
{
    const int sim = CreateSimulator();
    // Names must match exactly: lower case "euler" is refused, and so is "AdamsBashforth2", which
    // is part of an export's name but no experiment name.
    for (const char* name : {"", "Unknown", "AdamsBashforth2", "euler"})
        EXPECT_EQ(CreateIntegrationMethodByName(sim, name), -1) << name;
    EXPECT_EQ(CreateIntegrationMethodByName(sim, nullptr), -1);
    EXPECT_EQ(CreateIntegrationMethodByName(-1, "Euler"), -1);
    EXPECT_EQ(CreateIntegrationMethodByName(sim + 100, "Euler"), -1);
    // The refused calls must also leave no entry behind in the table.
    EXPECT_EQ(IntegrationMethodTable.Count(), 0);
}

}  // namespace
