// The model's lookup and lock helpers: parameters matching a filter, the
// locked parameter lookup and the heap locks that dialogs hold across calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "simulatortest.h"

namespace {

// Gives the tests a fresh model that holds two parameters ('P'), one initial value ('I'), one
// plain variable ('V') and one constant ('k'), so a lookup can be judged by the types it returns.
// The cells belong to the fixture because variables are registered with their addresses; TearDown
// clears the model while those cells still exist.
class ModelHelpers : public simtest::TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        sim = CreateSimulator();
        model = CreateModelWithSimulator("helpers", sim);
        ASSERT_GE(model, 0);
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        AddVariable(model, "gain.k", 'P', 0, &cells[0], 0, nullptr, nullptr);
        AddVariable(model, "mass", 'P', 0, &cells[1], 0, nullptr, nullptr);
        AddVariable(model, "kx0", 'I', 0, nullptr, 0, nullptr, nullptr);
        AddVariable(model, "kv", 'V', 0, &cells[2], 0, nullptr, nullptr);
        AddVariable(model, "speed", 'k', 0, &cells[3], 0, nullptr, nullptr);
    }
    void TearDown() override
    {
        ClearModel(model);
        TablesTest::TearDown();
    }
    Model* M() { return ModelFromIndex(model); }

    int sim = -1, model = -1;
    double cells[4] = {};
};

std::vector<std::string> Names(const std::vector<Variable*>& variables)
{
    std::vector<std::string> names;
    for (Variable* v : variables) names.push_back(v->GetName());
    return names;
}

TEST_F(ModelHelpers, ParametersMatchingAFilterComeBeforeInitialValues)
{
    const struct {
        const char* filter;
        std::vector<std::string> expected;
    } cases[] = {
        {"k", {"gain.k", "kx0"}},  // not the plain variable "kv"
        {"", {"gain.k", "mass", "kx0"}},
        {"speed", {}},  // constants are not collected
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        std::vector<Variable*> found;
        M()->CollectParametersMatching(c.filter, found);
        // Comparing the names as a list checks their order as well: the filter "" must give both
        // parameters first and kx0 last.
        EXPECT_EQ(Names(found), c.expected) << '"' << c.filter << '"';
    }
}

TEST_F(ModelHelpers, TheLockedParameterLookupFindsParametersInitialValuesAndConstantsOnly)
{
    int row = -1, column = -1;
    for (const char* name : {"gain.k", "kx0", "speed"})
        EXPECT_NE(M()->FindParameterLocked(name, row, column, 1), nullptr) << name;
    EXPECT_EQ(M()->FindParameterLocked("kv", row, column, 1), nullptr);
}

TEST_F(ModelHelpers, HeapLocksAreHeldUntilUnlocked)
{
    platform::SingleLock* idle = M()->LockIfIdle();
    // Nothing is running on this model, so the lock must be granted. Whoever receives it has to
    // hand it back through UnlockSimulation.
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(idle->IsLocked());
    UnlockSimulation(idle);

    platform::SingleLock* lock = LockSimulation();
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->IsLocked());
    UnlockSimulation(lock);
    UnlockSimulation(nullptr);  // a refused lock is nothing to release
}

TEST_F(ModelHelpers, ClearingTheLastRunAndRedrawingRemovesTheNewestRun)
{
    // The variable's data has to be acquired first, or the plot manager's list may have no "mass"
    // entry to count runs in.
    PlotManagerAcquireVariableData(M()->GetPlotManager(), "mass", GetMemorySpace(model, "mass"));
    VariableData* mass = GetPlotManagerVariableDataList(M()->GetPlotManager())->Find("mass");
    ASSERT_NE(mass, nullptr);
    // Runs are counted relative to this value, since acquiring the data may already have made one.
    // With 1 before, two new runs give 3 and clearing the last leaves 2.
    const int before = mass->GetRunCount();
    M()->CreateNewRun();
    M()->CreateNewRun();
    ASSERT_EQ(mass->GetRunCount(), before + 2);
    M()->ClearLastRunAndRedraw();
    EXPECT_EQ(mass->GetRunCount(), before + 1);
    EXPECT_EQ(M()->GetRunState(), RunIdle);
}

}  // namespace
