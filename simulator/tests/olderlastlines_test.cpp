// The last lines of an older set's files: a multiple-run file without its
// "TOLERANCE TYPE METHOD" line after the result line, or with a type or a
// method of no kind, a run specification file with a key misspelt or given
// twice among the method's lines, and an empty parameter file are each
// told with the file and the line, where they loaded as settings of no
// file without a word.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "simulator/experiment/oldexperimentset.h"
#include "simulator/experiment/oldmultirunfile.h"
#include "simulator/experiment/oldrunspecs.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/multirun/multirunsettings.h"
#include "simulatortest.h"

namespace fs = std::filesystem;

namespace {

// Writes small older-format files, reads each with its reader, and checks the return value
// together with the last log line. The fixture adds one state and three named variables to the
// base class's model, since the files refer to k and x by name. Each case overwrites the same
// temporary file through Spit. Settings are given known values before a read, so that a refused
// multiple-run file can be shown to have changed neither its tolerance nor its method.
class OlderLastLines : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        EulerModelTest::SetUp();
        // The process id keeps test processes running at the same time from sharing a file.
        file = fs::path(::testing::TempDir()) / ("older_" + std::to_string(::getpid()));
        // The arrays have to exist before the variables below take pointers into them.
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        // k is bound to the fixture's own field, so a test can see directly whether a reader
        // changed it.
        ASSERT_TRUE(AddVariable(model, "k", 'P', 0, &parameter, 0, nullptr, nullptr));
        ASSERT_TRUE(AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr));
        ASSERT_TRUE(AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr));
    }
    void TearDown() override
    {
        fs::remove(file);
        EulerModelTest::TearDown();
    }
    // Binary mode keeps each line end a single newline. The unnamed stream closes at the end of
    // the statement, so the text is on disk before a reader opens it.
    void Spit(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    Model& M() { return *ModelFromIndex(model); }
    fs::path file;
    double parameter = 0.5;
};

TEST_F(OlderLastLines, AMultipleRunFileEndsWithAWholeLastLine)
{
    const std::string head = "Korvex multiple run 2\n7 1 parameters 1\nk\n0 0 1.5 4 linear\n0 0 0 x\n";
    // The cases stand on both sides of the limits: types 0 and 2 are read while -1 and 3 are
    // refused, and method 7 is read while 8 is refused.
    const struct {
        std::string last;
        bool read;
        const char* said;  // a part of the refusal
    } cases[] = {
        {"", false, "the file ends after the result variable's line, where \"TOLERANCE TYPE METHOD\" is expected"},
        {"0.02 3 3\n", false, "is not \"TOLERANCE TYPE METHOD\""},
        {"0.02 -1 3\n", false, "is not \"TOLERANCE TYPE METHOD\""},
        {"0.02 2 99\n", false, "is not \"TOLERANCE TYPE METHOD\""},
        {"0.02 2 8\n", false, "is not \"TOLERANCE TYPE METHOD\""},
        {"0.02 1\n", false, "is not \"TOLERANCE TYPE METHOD\""},
        {"0.02 2 7\n", true, ""},
        {"0.5 0 0\n", true, ""},
    };
    CMultipleRunSettings& s = *M().GetMultipleRun()->settings;
    for (const auto& c : cases) {
        // Neither value occurs in the files, so the checks after a refusal would notice a partly
        // applied line, such as a tolerance of 0.02.
        s.Tolerance = 0.125;
        s.optimizationMethod = 5;
        Spit(head + c.last);
        EXPECT_EQ(ReadOldMultipleRunFile(M(), file.string()), c.read ? 1 : 0) << c.last;
        if (c.read) continue;
        const std::string said = simtest::LastLogLine();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find("\"" + file.string() + "\" at line 6"), std::string::npos) << said;
        EXPECT_EQ(s.Tolerance, 0.125) << c.last;
        EXPECT_EQ(s.optimizationMethod, 5) << c.last;
    }
}

TEST_F(OlderLastLines, TheMethodsLinesOfARunFileHoldKnownKeysOnce)
{
    Simulator* s = SimulatorFromIndex(sim);
    ASSERT_NE(s, nullptr);
    std::vector<IntegrationMethod*> methods = {s->GetIntegrationMethod()};
    const std::string head = "Korvex run specifications version 2\n0\nstart time 0\nfinish time 10\n";
    const struct {
        std::string lines;
        int line;  // 0: read
        const char* said;
    } cases[] = {
        {"#Tstep 0.05\n#Tcomint 1 0.5\n", 0, ""},
        {"#Tstep 0.05\n#Tcomit 1 0.5\n", 6, "\"#Tcomit\" is none of the keys"},
        {"#Tcomint 1 0.5\n#Tstep 0.05\n#Tcomint 0 2\n", 7, "the key #Tcomint is given twice (at lines 5 and 7)"},
        {"#Tstep 0.05\n#Tstep 0.1\n", 6, "the key #Tstep is given twice"},
        // Another method's key is read by none, as described.
        {"#Tstep 0.05\n#Iabserr 1e-6\n", 0, ""},
    };
    for (const auto& c : cases) {
        s->outputAfterEach = 0;
        s->outputAfterEachTime = 0.25;
        Spit(head + c.lines);
        // The result is the index of the chosen method, 0 in this list of one, or -1 when the file
        // is refused.
        const int chosen = ReadOldRunSpecsFile(file.string(), s, methods);
        EXPECT_EQ(chosen, c.line ? -1 : 0) << c.lines;
        if (!c.line) continue;
        const std::string said = simtest::LastLogLine();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find("\"" + file.string() + "\" at line " + std::to_string(c.line)), std::string::npos) << said;
    }
}

TEST_F(OlderLastLines, AnEmptyParameterFileIsSaid)
{
    Spit("");
    EXPECT_EQ(ReadOldParameterFile(M(), file.string()), 1);
    const std::string said = simtest::LastLogLine();
    EXPECT_NE(said.find("Warning"), std::string::npos) << said;
    EXPECT_NE(said.find("\"" + file.string() + "\" at line 1: the file is empty"), std::string::npos) << said;
    EXPECT_EQ(parameter, 0.5);
}

}  // namespace
