#pragma once
// A multiple-run test's model and experiment, written from texts into
// temporary files and loaded into a model of their own on a fresh
// simulator; the model is cleared and the files removed at the test's end.

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>

#include <unistd.h>

#include "simulator/experiment/experimentexports.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/multirun/multiplerun.h"
#include "simulatortest.h"

namespace simtest {

class MultipleRunFilesTest : public TablesTest {
protected:
    void TearDown() override
    {
        if (model >= 0) ClearModel(model);
        std::remove(ModelFile().c_str());
        std::remove(ExperimentFile().c_str());
        TablesTest::TearDown();
    }
    std::string ModelFile() const { return prefix_ + ".l"; }
    std::string ExperimentFile() const { return prefix_ + ".exp"; }

    // Writes both files and loads them into a new model of that name, whose
    // simulator has the integration methods named; false (a failure
    // reported) when the model cannot be made or either file not loaded.
    bool LoadFiles(const char* name, const std::string& modelText, const std::string& experimentText,
                   std::initializer_list<const char*> methods = {"RungeKutta4"})
    {
        std::ofstream(ModelFile()) << modelText;
        std::ofstream(ExperimentFile()) << experimentText;
        sim = CreateSimulator();
        for (const char* method : methods) CreateIntegrationMethodByName(sim, method);
        model = CreateModelWithSimulator(name, sim);
        EXPECT_GE(model, 0);
        if (model < 0) return false;
        const int modelLoaded = LoadModel(model, ModelFile().c_str());
        EXPECT_EQ(modelLoaded, 1);
        if (modelLoaded != 1) return false;
        const int experimentLoaded = LoadExperiment(model, ExperimentFile().c_str());
        EXPECT_EQ(experimentLoaded, 1);
        return experimentLoaded == 1;
    }
    CMultipleRun& Run() { return *ModelFromIndex(model)->GetMultipleRun(); }

    int sim = -1;
    int model = -1;

private:
    std::string prefix_ = ::testing::TempDir() + "multirun_" + std::to_string(::getpid());
};

}  // namespace simtest
