// What a model file (.l) must hold whole: a rate for every state, events
// in the dynamic list, unnamed cells without names; and the table file an
// instruction names.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "kernel/simulator.h"
#include "modelfiletest.h"
#include "simulator/app/messagelog.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/simulatorexports.h"
#include "simulatortest.h"

namespace {

// Loads small models written inline and checks either the refusal message or the values the loaded
// model computes. The helper steps the simulator behind sim, so a test calls it only after Load
// has returned 1.
class ModelRecordsTest : public simtest::ModelFileTest {
protected:
    // The value of a variable after ten steps of the loaded model.
    double After(const char* name)
    {
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void and
        // this one returns a double.
        EXPECT_EQ(InitializeSimulatorTime(sim, 0.0, 1.0), 1);
        Simulator& engine = *SimulatorFromIndex(sim);
        // The stepping happens in the loop condition, so the body is empty; a step that returns
        // zero ends the loop before the tenth.
        for (int i = 0; i < 10 && engine.OneSimulationStep(); ++i) {
        }
        // A name the model does not have gives a null pointer; the odd negative value then fails
        // the caller's comparison instead of crashing the test on a null read.
        const double* cell = GetMemorySpace(model, name);
        return cell ? *cell : -12345.0;
    }
};

const std::string kHead = "Model m version 1\n#Dstate_ind 2\n#real x\n#real y\n";

TEST_F(ModelRecordsTest, RecordsThatAreNotWholeAreRefusedWithTheirLine)
{
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {kHead + "#DRate_ind 1\n#real dx\n#Edynamic 1\nmov R0 1\n",
         "Error in Independent Rates section at line 5: 1 rate for 2 states (#Dstate_ind): declare one rate per state"},
        {kHead + "#DRate_ind 3\n#real dx\n#real dy\n#real dz\n#Edynamic 1\nmov R0 1\n",
         "Error in Independent Rates section at line 5: 3 rates for 2 states (#Dstate_ind): declare one rate per state"},
        {"Model m version 1\n#Dstate_ind 1\n#real x\n#Edynamic 1\nmov 0 1\n",
         "Error in Independent Rates section at line 2: 0 rates for 1 state (#Dstate_ind): declare one rate per state"},
        // A lost "#Edynamic 1" line: the instruction would be names.
        {"Model m version 1\n#DUnnamed 1\n#real\nmov U0 1\n",
         "Error in Unnamed Variables section at line 4: entry 1 of 1 has a name (\"mov\"), where an unnamed cell "
         "takes only its type word"},
        {kHead + "#DRate_ind 2\n#real dx\n#real dy\n#DUnnamed 1\n#real\n#Einputs 1\nev1 U0 s0\n",
         "Error in instruction line: \"ev1\" is an event instruction, which only the #Edynamic section takes at line "
         "11 of the #Einputs section"},
        {kHead + "#DRate_ind 2\n#real dx\n#real dy\n#DUnnamed 1\n#real\n#Eoutputs 1\nresint s0 U0 1\n",
         "Error in instruction line: \"resint\" is an event instruction, which only the #Edynamic section takes at "
         "line 11 of the #Eoutputs section"},
        {kHead + "#DRate_ind 2\n#real dx\n#real dy\n#DUnnamed 1\n#real\n#EInitial 1\ntimeEvent U0 1\n",
         "Error in instruction line: \"timeEvent\" is an event instruction, which only the #Edynamic section takes "
         "at line 11 of the #EInitial section"},
        {"Model m version 1\n#DVariable 1\n#real v\n#Eoutputs 1\ninp V0 \"a table.txt 1\n",
         "Error in instruction operand: \"a table.txt 1 (a table file's name without its closing double quote) at "
         "line 5 of the #Eoutputs section"},
        {"Model m version 1\n#DVariable 1\n#real v\n#Eoutputs 1\ninp V0 2.5 1\n",
         "Error in instruction operand: 2.5 (a number where the table file's name belongs) at line 5 of the "
         "#Eoutputs section"},
        {"Model m version 1\n#DVariable 1\n#real v\n#Eoutputs 1\nmov V0 \"1\n",
         "Error in instruction operand: \"1 (a double quote left open) at line 5 of the #Eoutputs section"},
    };
    // One failing case does not hide the others, since both checks are non-fatal and print the
    // model text.
    for (const auto& c : cases) {
        EXPECT_EQ(Load(c.text), 0) << c.text;
        // The whole log line is compared, so a change of wording, count or line number in the
        // loader's message has to be made here too.
        EXPECT_EQ(simtest::LastLogLine(), "Error: " + c.error) << c.text;
    }
}

TEST_F(ModelRecordsTest, ARateNoDynamicInstructionWritesIsNamedInAWarning)
{
    // Names no other test gives a rate: the log holds what earlier tests of
    // the process said.
    ASSERT_EQ(Load(kHead + "#DRate_ind 2\n#real dwritten\n#real dunwritten\n#Einputs 1\nmov R1 3\n#Edynamic 1\nmov R0 1\n"),
              1);
    // The whole log is searched, not just its last line, so other messages may follow the warning.
    LogSnapshot log;
    ASSERT_TRUE(GetLogSnapshot(log));
    EXPECT_NE(log.text.find("Warning: the rate \"dunwritten\" (R1, line 7 of the model file) is written by no "
                            "instruction of #Edynamic: its state stays at its initial value"),
              std::string::npos);
    EXPECT_EQ(log.text.find("the rate \"dwritten\""), std::string::npos);
}

TEST_F(ModelRecordsTest, AnInstructionNamesItsTableFileAsAWordOrBetweenQuotes)
{
    // The blanks in both the folder and the file name are the point: such a path stays one operand
    // only between quotes. The process id keeps test processes running at the same time apart.
    const std::string folder = ::testing::TempDir() + "tables " + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the model that reads it is loaded.
    std::ofstream(folder + "/my table.txt") << "0 10\n1 20\n";
    const std::string plain = ::testing::TempDir() + "plain_" + std::to_string(::getpid()) + ".txt";
    std::ofstream(plain) << "0 1\n1 3\n";
    // The first name carries its own double quotes, and the check below looks at that first
    // character to choose which table's values to expect.
    for (const std::string& name : {"\"" + folder + "/my table.txt\"", plain}) {
        SCOPED_TRACE(name);
        // tab: column 1 at the state x, which rises from 0 at a rate of 1.
        ASSERT_EQ(Load("Model m version 1\n#DVariable 1\n#real v\n#Dstate_ind 1\n#real x\n#DRate_ind 1\n#real dx\n"
                       "#Edynamic 1\nmov R0 1\n#Eoutputs 1\ntab V0 " + name + " s0\n"),
                  1)
            << simtest::LastLogLine();
        // Taken before x is read, because this call does the stepping; the other way round, x
        // would still be the value from before the steps.
        const double v = After("v");
        const double x = *GetMemorySpace(model, "x");
        // At x = 0 the result would just be the first row's value, so x must have moved for the
        // check to prove interpolation. With x = 0.5 the quoted table would give 15 and the plain
        // one 2.
        ASSERT_GT(x, 0.05);
        // The rows (0, 10), (1, 20) and (0, 1), (1, 3), between them.
        EXPECT_NEAR(v, name[0] == '"' ? 10.0 + 10.0 * x : 1.0 + 2.0 * x, 1e-9);
    }
    std::remove(plain.c_str());
    std::filesystem::remove_all(folder);
}

}  // namespace
