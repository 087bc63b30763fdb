#pragma once
// The fixture of the tests of what the experiment reader takes and refuses:
// a model with the experiment text written from it (`written`), and loads
// of changed copies of that text through the front end's export.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simulator/experiment/experimentexports.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulatortest.h"

namespace simtest {

class ExperimentTextTest : public TablesTest {
protected:
    void TearDown() override
    {
        ClearModel(model);
        std::filesystem::remove(file);
        TablesTest::TearDown();
    }
    Model* M() { return ModelFromIndex(model); }
    Simulator* S() { return SimulatorFromIndex(sim); }
    // Loads the text as a file; the errors the load kept, which the
    // command-line driver reports and fails on.
    std::vector<std::string> Load(const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
        EXPECT_EQ(LoadExperiment(model, file.string().c_str()), 1);
        std::vector<std::string> errors;
        for (int i = 0; i < GetModelErrorCount(model); ++i) errors.push_back(GetModelError(model, i));
        return errors;
    }
    // The written text with its first stretch `from` replaced.
    std::string With(const std::string& from, const std::string& to) const
    {
        std::string text = written;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }

    std::filesystem::path file;
    int sim = -1, model = -1;
    std::string written;
};

// The errors, each on a line of its own after a line break.
inline std::string Joined(const std::vector<std::string>& errors)
{
    std::string text;
    for (const std::string& e : errors) text += "\n" + e;
    return text;
}

}  // namespace simtest
