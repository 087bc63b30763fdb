#pragma once
// A fresh linear-system model (simtest::LinearSystemModelTest) whose
// responses a test reads from its plot manager, in rad/s, dB and degrees
// whatever an earlier test left, with the system colours reset; a test sets
// its own system.

#include <gtest/gtest.h>

#include <vector>

#include "platform/draw/screen.h"
#include "platform/profile.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/modelexports.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/variabledata.h"
#include "simulatortest.h"

namespace simtest {

class LinearSystemResponseTest : public LinearSystemModelTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        draw::ResetSysColors();
        for (const char* key : {"UseRadPerSec", "UseDecibels", "UseDegrees"})
            platform::WriteProfileInt("LinearSystem", key, 1);
        // The model made as LinearSystemModelTest makes it, once the units
        // it reads are set.
        model = CreateLinearSystemModel();
        ASSERT_GE(model, 0);
        m = &M();
        pm = m->GetPlotManager();
    }
    // 1/(s+1).
    static void SetFirstOrder(int model)
    {
        double num[] = {0, 1}, den[] = {1, 1};
        ASSERT_EQ(SetLinearSystemModelTransferPolynoms(model, num, den, 1), 1);
    }
    // The samples of the named variable's run `run` in the model's plot
    // manager; none when it has no such run.
    std::vector<double> Newest(const char* name, int run = 0) const
    {
        std::vector<double> out;
        const VariableData* v = PlotManagerFromIndex(pm)->GetVariableDataList().Find(name);
        const SampleArray* r = v ? v->GetRun(run) : nullptr;
        if (r)
            for (int i = 0; i < r->GetSize(); ++i) out.push_back((*r)[i]);
        return out;
    }
    LinearSubSystem& Plant() { return *m->GetSubSystem(LinearSystemModel::Plant); }

    int pm = -1;
    LinearSystemModel* m = nullptr;
};

}  // namespace simtest
