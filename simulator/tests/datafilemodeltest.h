#pragma once
// The data-file tests' model: "m" with the state x under an Euler
// simulator, time and x recorded, its data files named relative to a
// folder of the test's own.

#include <filesystem>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <unistd.h>

#include "simulator/datafiles/datafilemanager.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulatortest.h"

namespace simtest {

class DataFileModelTest : public TablesTest {
protected:
    // The folder is named `folder` and the process id; a model more than x
    // declares its other variables in DeclareVariables.
    explicit DataFileModelTest(std::string folder) : folder_(std::move(folder)) {}

    void SetUp() override
    {
        TablesTest::SetUp();
        dir = std::filesystem::path(::testing::TempDir()) / (folder_ + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        sim = CreateSimulator();
        SetIntegrationMethod(sim, CreateEulerMethod(sim));
        SetUpSimulator();
        model = CreateModelWithSimulator("m", sim);
        ASSERT_GE(model, 0);
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        DeclareVariables();
        for (const char* name : {"time", "x"})
            PlotManagerAcquireVariableData(M()->GetPlotManager(), name, M()->FindStorage(name));
        files = M()->GetDataFiles();
        files->SetReferencePath((dir / "model.exp").string());
    }
    void TearDown() override
    {
        ClearModel(model);
        TablesTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    // What the simulator is given before the model is.
    virtual void SetUpSimulator() {}
    // The model's variables, the state x among them.
    virtual void DeclareVariables() { AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr); }

    Model* M() { return ModelFromIndex(model); }
    VariableData* Recorded(const char* name) { return GetPlotManagerVariableDataList(M()->GetPlotManager())->Find(name); }

    std::filesystem::path dir;
    int sim = -1, model = -1;
    DataFileManager* files = nullptr;

private:
    std::string folder_;
};

}  // namespace simtest
