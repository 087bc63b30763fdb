// Model files (.l) on bad input: every operand word must name the cell the
// instruction reads, matrix operands and unknown instructions are refused,
// branches cannot jump to themselves, and a list that loops ends its pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "kernel/instruction.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "modelfiletest.h"
#include "platform/simulationlock.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/oldmodeloperands.h"
#include "simulator/model/tables.h"
#include "simulatortest.h"

namespace {

class ModelFileTest : public simtest::ModelFileTest {
protected:
    Simulator& Engine() { return *SimulatorFromIndex(sim); }
};

// Two parameters, two unnamed cells, and one dynamic instruction.
std::string WithInstruction(const std::string& line)
{
    return "Model m version 1\n#DParam 2\n#real p\n#real k\n#DUnnamed 2\n#real\n#real\n#Edynamic 1\n" + line + "\n";
}

// Where the instruction of WithInstruction stands, as its errors say.
const char* const kWhere = " at line 9 of the #Edynamic section";

TEST_F(ModelFileTest, BadInstructionsAreRefusedWithTheirMessage)
{
    const struct {
        std::string line;
        const char* error;
    } cases[] = {
        // Words that name no cell where the instruction reads one.
        {"mov U0", "Error in instruction operand: missing operand 2 of \"mov\""},
        {"add U0 P1", "Error in instruction operand: missing operand 3 of \"add\""},
        {"sin", "Error in instruction operand: missing operand 1 of \"sin\""},
        // The number of the system whose sample time it reads.
        {"sampletime U0", "Error in instruction operand: missing operand 2 of \"sampletime\""},
        {"mov U0 nan", "Error in instruction operand: nan"},
        {"mov U0 .", "Error in instruction operand: ."},
        {"mov U0 +", "Error in instruction operand: +"},
        {"mov U0 .5x", "Error in instruction operand: .5x"},
        {"mov U0 +-1", "Error in instruction operand: +-1"},
        {"mov U0 Q", "Error in instruction operand: Q"},
        {"mov X2 P0", "Error in instruction operand: X2"},
        {"mov U0 c0", "Error in instruction operand: c0"},
        // Numbers are read whole, finite and in range.
        {"mov U0 -0.4abc", "Error in instruction operand: -0.4abc"},
        {"mov U0 1e999", "Error in instruction operand: 1e999"},
        {"mov U0 -inf", "Error in instruction operand: -inf"},
        {"mov U0 -nan", "Error in instruction operand: -nan"},
        {"mov U0 1e-400", "Error in instruction operand: 1e-400"},
        {"mov U0 0x10", "Error in instruction operand: 0x10"},
        // Matrix records cannot come from a model file.
        {"madd P0 P1 U0", "Error in instruction operand: \"madd\" needs matrix operands, which a model file cannot declare"},
        {"mdet P0 P1", "Error in instruction operand: \"mdet\" needs matrix operands, which a model file cannot declare"},
        {"toMatlab P0 P1",
         "Error in instruction operand: \"toMatlab\" needs matrix operands, which a model file cannot declare"},
        {"linsolve U0 P0 P1",
         "Error in instruction operand: \"linsolve\" needs matrix operands, which a model file cannot declare"},
        // Branches to themselves, and distances that are not numbers.
        {"bra 0", "Error in instruction operand: 0 (a branch to itself)"},
        {"beq 0.5 P0 P1", "Error in instruction operand: 0.5 (a branch to itself)"},
        {"bra 4294967296", "Error in instruction operand: 4294967296 (a branch to itself)"},
        {"bra P0", "Error in instruction operand: P0 (a branch distance must be a number)"},
        // Arrays: a fixed index inside the array, counts that fit.
        {"mar U1 U0 3", "Error in instruction operand: 3 (an array index must be a number inside the array)"},
        {"mar U0 U1 2", "Error in instruction operand: 2 (an array index must be a number inside the array)"},
        {"mar U1 U0 -0.2", "Error in instruction operand: -0.2 (an array index must be a number inside the array)"},
        {"mar U1 U0 P1", "Error in instruction operand: P1 (an array index must be a number inside the array)"},
        {"mra U0 5 P0", "Error in instruction operand: 5 (an array index must be a number inside the array)"},
        {"mar U0 1 1", "Error in instruction operand: 1 (an array must be a variable)"},
        {"hlg 0 U0 3", "Error in instruction operand: 3 (more cells than the array holds)"},
        {"hlg 0 X 1", "Error in instruction operand: 1 (more cells than the array holds)"},
        {"flk U1 2", "Error in instruction operand: 2 (more cells than the array holds)"},
        // A count that would wrap onto one the array holds.
        {"hlg 0 U0 4294967297", "Error in instruction operand: 4294967297 (a count beyond the 32-bit range)"},
        {"flk U1 -4294967295", "Error in instruction operand: -4294967295 (a count beyond the 32-bit range)"},
        {"dll 0 P0 P1", "Error in instruction operand: \"dll\" needs \"hlg\" and \"flk\" in front of it"},
        // Instructions the engine does not have fail the load.
        {"xyz P0 P1", "Unknown instruction \"xyz\" in model file"},
        {"ADD P0 P1 P1", "Unknown instruction \"ADD\" in model file"},
        {"constraint P0 P1", "Unknown instruction \"constraint\" in model file"},
        // Words after the operands, which would be lost: a header that ends
        // up on the line, a fourth word.
        {"mov U0 1 #Eoutputs", "Error in instruction operand: #Eoutputs (a word after the operands of \"mov\")"},
        {"tim U0 #Eoutputs", "Error in instruction operand: #Eoutputs (a word after the operands of \"tim\")"},
        {"add P0 P1 P1 P0", "Error in instruction operand: P0 (a word after the operands of \"add\")"},
        {"mov P0 -1.5 X2 P0", "Error in instruction operand: P0 (a word after the operands of \"mov\")"},
        {"add P0 P1 P1 #Eoutputs", "Error in instruction operand: #Eoutputs (a word after the operands of \"add\")"},
        {"ev1 U0 P0 #Eoutputs", "Error in instruction operand: #Eoutputs (a word after the operands of \"ev1\")"},
        {"hlg #Eoutputs U0 1", "Error in instruction operand: #Eoutputs (not an operand)"},
        // A word where the instruction reads nothing: bad as an operand,
        // or a word too many.
        {"mov U0 1 P7", "Error in instruction operand: P7"},
        {"mov U0 1 -1.5x", "Error in instruction operand: -1.5x"},
        {"sqt U1 U0 P1", "Error in instruction operand: P1 (a word after the operands of \"sqt\")"},
        {"mov U0 -1.5 X2", "Error in instruction operand: X2 (a word after the operands of \"mov\")"},
        {"tim U0 U1", "Error in instruction operand: U1 (a word after the operands of \"tim\")"},
        {"bra 1 P0", "Error in instruction operand: P0 (a word after the operands of \"bra\")"},
        {"evt U0 P0", "Error in instruction operand: P0 (a word after the operands of \"evt\")"},
        {"ev1 U0 P0 X2", "Error in instruction operand: X2 (a word after the operands of \"ev1\")"},
        {"timeEvent none 0.5 1", "Error in instruction operand: 1 (a word after the operands of \"timeEvent\")"},
        {"end none", "Error in instruction operand: none (a word after the operands of \"end\")"},
        {"flk U0 1 U1", "Error in instruction operand: U1 (a word after the operands of \"flk\")"},
        // Operands a table look-up reads: the file's name and the column or x.
        {"inp U0 tab.txt", "Error in instruction operand: missing operand 3 of \"inp\""},
        {"tab U0 tab.txt", "Error in instruction operand: missing operand 3 of \"tab\""},
        {"inp U0 P1 nan", "Error in instruction operand: nan"},
        {"ta3 U0", "Error in instruction operand: missing operand 2 of \"ta3\""},
        // Names are texts, never numbers.
        {"doMatlab", "Error in instruction operand: missing operand 1 of \"doMatlab\""},
        {"stop 1", "Error in instruction operand: 1 (a number where a name belongs: a name is a #string parameter)"},
        // Cells the instructions may not write.
        {"mov P0 2", "Error in instruction operand: P0 (a parameter, which the experiment sets and no instruction may "
                     "write: \"mov\" writes its operand 1)"},
        {"ev1 P1 U0", "Error in instruction operand: P1 (a parameter, which the experiment sets and no instruction "
                      "may write: \"ev1\" writes its operand 1)"},
        {"mra P0 1 U0", "Error in instruction operand: P0 (a parameter, which the experiment sets and no instruction "
                        "may write: \"mra\" writes its operand 1)"},
        // Resets of what is not a state.
        {"resint P0 U1 0", "Error in instruction operand: P0 (\"resint\" resets a state: its first operand is an "
                           "independent state (s0, s1, ...) or empty)"},
        {"resint U1 U0 0", "Error in instruction operand: U1 (\"resint\" resets a state: its first operand is an "
                           "independent state (s0, s1, ...) or empty)"},
        {"resint 1 U0 0", "Error in instruction operand: 1 (\"resint\" resets a state: its first operand is an "
                          "independent state (s0, s1, ...) or empty)"},
        // A line cut at the limit would be another instruction.
        {"mov U0 -0." + std::string(4100, '0') + "1",
         "Error in instruction line: more than 4096 characters after the mnemonic"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Load(WithInstruction(c.line)), 0) << c.line;
        EXPECT_EQ(simtest::LastLogLine(), std::string("Error: ") + c.error + kWhere) << c.line;
        // Kept for a caller without a log.
        ASSERT_EQ(GetModelErrorCount(model), 1) << c.line;
        EXPECT_EQ(GetModelError(model, 0), std::string(c.error) + kWhere) << c.line;
    }
}

// A small slip that would leave words of the file unread, or initial values
// that do not match the states, fails the load, naming the section, the
// line and the first words not read: such a model would run as another.
TEST_F(ModelFileTest, ASlipThatLeavesWordsUnreadFailsTheLoad)
{
    const std::string unread = " is not read (an entry count too small, or a section header misspelt or out of order)";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"Model m version 1\n#DParam 1\n#real a\n#real b\n#DIncond 0\n",
         "Error in model file at line 4: \"#real b #DIncond 0\" after the #DParam section (from line 2)" + unread},
        {"Model m version 1\n#Dparam 1\n#real k\n",
         "Error in model file at line 2: \"#Dparam 1 #real k\" after the header section" + unread},
        {"Model m version 1\n#DVariable 1\n#real v\n#DParam 1\n#real k\n",
         "Error in model file at line 4: \"#DParam 1 #real k\" after the #DVariable section (from line 2)" + unread},
        {"Model m version 1\n#DVariable 1\n#real k\n#Edynamic 1\nmov V0 1\nmov V0 2\n",
         "Error in model file at line 6: \"mov V0 2\" after the #Edynamic section (from line 4)" + unread},
        {"Model m version 1\n#DVariable 1\n#real k\n#Edynamic 1\nmov V0 1\n#EOutputs 1\nmov V0 2\n",
         "Error in model file at line 6: \"#EOutputs 1 mov V0\" after the #Edynamic section (from line 4)" + unread},
        {"Modl vdp\n#DParam 1\n#real mu\n",
         "Error in model file header at line 1: \"Modl vdp #DParam 1\" is not \"Model NAME version NUMBER\""},
        {"Model m version 1\n#DIncond 1\n#real x0\n#Dstate_ind 2\n#real x\n#real v\n#DRate_ind 2\n#real dx\n#real dv\n",
         "Error in Initial Value section at line 2: 1 initial value for 2 states (#Dstate_ind): declare one per state"},
        {"Model m version 1\n#DIncond 2\n#real x0\n#real v0\n#Dstate_ind 1\n#real x\n#DRate_ind 1\n#real dx\n",
         "Error in Initial Value section at line 2: 2 initial values for 1 state (#Dstate_ind): declare one per state"},
        {"Model m version 1\n#DParam 3\n#real a\n#real b\n#DIncond 0\n",
         "Error in Parameter section at line 5: \"#DIncond\" is not a type word (#real, #int, #bool, #string) at entry "
         "3 of 3"},
        {"Model m version 1\n#DParam two\n#real a\n",
         "Error in Parameter section at line 2: \"two\" is not a number of entries"},
        {"Model m version 1\n#DParam 1\n#real a b\n",
         "Error in Parameter section at line 3: entry 1 of 1 has 2 names where it takes one"},
        {"Model m version 1\n#DVariable 1\n#real k\n#Edynamic 2\nmov V0 1\n",
         "Error in #Edynamic section at line 6: the file ends before instruction 2 of 2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Load(c.text), 0) << c.text;
        EXPECT_EQ(simtest::LastLogLine(), "Error: " + c.error) << c.text;
        ASSERT_EQ(GetModelErrorCount(model), 1) << c.text;
        EXPECT_EQ(GetModelError(model, 0), c.error) << c.text;
    }
    // Read to the end, with or without initial values, the same model loads.
    const std::string states = "#Dstate_ind 2\n#real x\n#real v\n#DRate_ind 2\n#real dx\n#real dv\n";
    for (const std::string& initial :
         {std::string(), std::string("#DIncond 0\n"), std::string("#DIncond 2\n#real x0\n#real v0\n")}) {
        EXPECT_EQ(Load("Model m version 1\n" + initial + states + "#Edynamic 2\nmov R0 s1\nmov R1 s0\n"), 1) << initial;
        EXPECT_EQ(simtest::LastLogLine(), "Model loaded successfully");
        EXPECT_EQ(GetModelErrorCount(model), 0);
    }
}

// The initial value of a dependent rate or an algebraic-loop variable is the
// cell of that variable, after those of the states, however many initial
// values the states declare.
TEST_F(ModelFileTest, InitialValuesOfDependentRatesFollowTheStates)
{
    ASSERT_EQ(Load("Model m version 1\n#Dstate_ind 2\n#real x\n#real v\n#DRate_ind 2\n#real dx\n#real dv\n"
                   "#DState_dept 1\n#real y\n#Drate_dept 1\n#real dy\n#DAlgloop 1\n#real z\n"),
              1);
    const double* initial = GetInitialStates(sim);
    ASSERT_NE(initial, nullptr);
    Variable* dy = nullptr;
    Variable* z = nullptr;
    for (Variable* v : ModelFromIndex(model)->GetList(Model::InitialValues)) {
        if (v->GetName() == "dy") dy = v;
        if (v->GetName() == "z") z = v;
    }
    ASSERT_TRUE(dy && z);
    EXPECT_EQ(dy->ElementPointer(0, 0), initial + 2);
    EXPECT_EQ(z->ElementPointer(0, 0), initial + 3);
}

TEST(OldInstructionShapes, EachMnemonicIsFoundExactly)
{
    const struct {
        const char* mnemonic;
        const char* operands;  // "" when not found, "matrix" for a matrix record
    } cases[] = {
        {"Adjoint", "matrix"}, {"Adjoint1", "matrix"}, {"adjoint", "matrix"}, {"xor", "wcc"},
        {"ran", "wc-"},        {"ran2", "wc-"},        {"ra", ""},            {"ran22", ""},
        {"mov", "wcx"},        {"Mov", ""},            {"mov ", ""},          {"", ""},
        {"doMatlab", "txx"},   {"dll", "xtt"},         {"constraint", ""},    {"zzz", ""},
    };
    for (const auto& c : cases) {
        const OldInstructionShape* shape = FindOldInstructionShape(c.mnemonic);
        if (*c.operands == '\0') {
            EXPECT_EQ(shape, nullptr) << c.mnemonic;
            continue;
        }
        ASSERT_NE(shape, nullptr) << c.mnemonic;
        EXPECT_STREQ(shape->mnemonic, c.mnemonic);
        EXPECT_STREQ(shape->operands ? shape->operands : "matrix", c.operands) << c.mnemonic;
    }
    EXPECT_TRUE(FindOldInstructionShape("dll")->userDll);
    EXPECT_FALSE(FindOldInstructionShape("hlg")->userDll);
    EXPECT_EQ(FindOldInstructionShape(nullptr), nullptr);
}

// An endless device, a pipe without a writer (whose open would wait) and a
// folder are refused at once, with the reason before "Error loading model".
TEST_F(ModelFileTest, WhatIsNotARegularFileIsRefusedWithTheReason)
{
    const std::string fifo = file + ".pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), fifo, ::testing::TempDir()}) {
        EXPECT_EQ(LoadModel(model, path.c_str()), 0) << path;
        EXPECT_EQ(simtest::LastLogLine(), "Error: Error loading model");
        LogSnapshot log;
        ASSERT_TRUE(GetLogSnapshot(log));
        EXPECT_NE(log.text.find("Error: \"" + path + "\" is not a regular file"), std::string::npos) << path;
    }
    std::remove(fifo.c_str());
}

TEST_F(ModelFileTest, WellFormedInstructionsLoad)
{
    const char* lines[] = {
        "ev1 U0 P0",                // an operand the instruction may do without may be empty
        "ev1 none P0",
        "mov U0 -1.5",
        "mov U0 .5",                // numbers as the C locale writes them
        "mov U0 +0.5",
        "mov U0 5.",
        "mar U1 U0 2",              // the last cell of the unnamed storage
        "mar U1 U0 0.15",           // the first: one-based indices are rounded up from 0.1
        "mra U0 1 P1",
        "bra 1",
        "bne -3 P0 P1",
        "stop",
        "timeEvent",
        "timeEvent none .5",
        "ran U0 P1",                // no seed
        "hlg 0 U0 2",               // a word that holds a place the instruction does not read
        "hlg none X 0",             // no inputs
        "hlg 0 U0 2\nflk U1 1\ndll 0 P0 P1",
        "mov 0 P0",                 // a number's own cell, which nothing else reads
    };
    for (const char* line : lines) {
        std::string text = WithInstruction(line);
        // The count follows the lines of the case.
        const std::string lineText = line;
        const int count = 1 + static_cast<int>(std::count(lineText.begin(), lineText.end(), '\n'));
        text.replace(text.find("#Edynamic 1"), 11, "#Edynamic " + std::to_string(count));
        EXPECT_EQ(Load(text), 1) << line;
        EXPECT_EQ(simtest::LastLogLine(), "Model loaded successfully") << line;
    }
}

// The words of a file: any blank separates them, an instruction's operands
// end with its line, which holds at most 4096 characters after the mnemonic
// (a CR before its end not counted).
TEST_F(ModelFileTest, InstructionLinesAreReadAsWords)
{
    const std::string pad(4096, ' ');
    const struct {
        std::string line;
        const char* error;  // null: loads
    } cases[] = {
        {"mov U0 P1\r", nullptr},
        {"mov\tU0\vP1\f", nullptr},
        {"  mov   U0 \t P1   ", nullptr},
        {"mov U0\nP1", "Error in instruction operand: missing operand 2 of \"mov\""},
        {"add U0 P1\n P1", "Error in instruction operand: missing operand 3 of \"add\""},
        // The rest of the line is " P0 P1" and the padding.
        {"add U0 P1" + pad.substr(0, 4096 - 8) + "P1", nullptr},
        {"add U0 P1" + pad.substr(0, 4096 - 8) + "P1\r", nullptr},
        {"add U0 P1" + pad.substr(0, 4096 - 7) + "P1", "Error in instruction line: more than 4096 characters after the mnemonic"},
        {"add U0 P1 P1" + pad, "Error in instruction line: more than 4096 characters after the mnemonic"},
        {std::string("mov U0 1.5\0", 11), "Error in instruction operand: 1.5"},
    };
    for (const auto& c : cases) {
        std::string text = WithInstruction(c.line);
        EXPECT_EQ(Load(text), c.error ? 0 : 1) << c.line.size();
        EXPECT_EQ(simtest::LastLogLine(),
                  c.error ? std::string("Error: ") + c.error + kWhere : "Model loaded successfully")
            << c.line.size();
    }
    // Line ends of either kind, and a file without a last one.
    EXPECT_EQ(Load("Model m version 1\r\n#DParam 1\r\n#real p\r\n#Edynamic 1\r\nmov 0 2\r\n"), 1);
    EXPECT_EQ(Load("Model m version 1\n#DParam 1\n#real p\n#Edynamic 1\nmov 0 2"), 1);
    const std::string shortHeader =
        "Error: Error loading model: the model file ends at line 1 before its header \"Model NAME version NUMBER\" is "
        "whole";
    EXPECT_EQ(Load(""), 0);
    EXPECT_EQ(simtest::LastLogLine(), shortHeader);
    EXPECT_EQ(Load("Model m version"), 0);
    EXPECT_EQ(simtest::LastLogLine(), shortHeader);
    // A file far beyond any model (sparse, so it costs no disk) is refused
    // before it is read.
    std::ofstream(file) << "Model m version 1\n";
    ASSERT_EQ(::truncate(file.c_str(), off_t(3) << 30), 0);
    EXPECT_EQ(LoadModel(model, file.c_str()), 0);
    EXPECT_EQ(simtest::LastLogLine(), "Error: Error loading model");
}

// Errors name their line however far into a long file it is, also when
// the word named was read before the one that showed the slip.
TEST_F(ModelFileTest, LinesAreNamedFarIntoAFile)
{
    constexpr int kCells = 20000;
    std::string cells = "Model m version 1\n#DUnnamed " + std::to_string(kCells) + "\n";
    for (int i = 0; i < kCells; ++i) cells += "#real\n";
    const int next = kCells + 3;  // the line after the cells
    const struct {
        std::string rest;
        std::string error;
    } cases[] = {
        {"#Edynamic 2\nmov U0 1\n\n\nxyz U0\n",
         "Unknown instruction \"xyz\" in model file at line " + std::to_string(next + 4) + " of the #Edynamic section"},
        {"#Edynamic 1\nmov U0 1\n\nmov U1 2\n",
         "Error in model file at line " + std::to_string(next + 3) + ": \"mov U1 2\" after the #Edynamic section (from line " + std::to_string(next) + ")" +
             " is not read (an entry count too small, or a section header misspelt or out of order)"},
        {"#Edynamic 1\n\n\n", "Error in #Edynamic section at line " + std::to_string(next + 3) +
                                  ": the file ends before instruction 1 of 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Load(cells + c.rest), 0) << c.rest;
        EXPECT_EQ(simtest::LastLogLine(), "Error: " + c.error) << c.rest;
    }
}

// StopSimulation while a model file is read ends the load, which fails; the
// next load reads its file whole.
TEST_F(ModelFileTest, AStopEndsALoad)
{
    constexpr int kCells = 2000000;
    std::string text = "Model m version 1\n#DUnnamed " + std::to_string(kCells) + "\n";
    text.reserve(text.size() + 6 * kCells);
    for (int i = 0; i < kCells; ++i) text += "#real\n";
    std::ofstream(file) << text;
    Model* m = ModelFromIndex(model);
    ASSERT_NE(m, nullptr);
    // The load may end before the stop comes, on a busy machine: try again.
    bool stopped = false;
    for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
        std::atomic<bool> done{false};
        std::thread stopper([&] {
            while (!done && m->IsLoading() == false) std::this_thread::yield();
            if (!done) StopSimulation(model);
        });
        const int loaded = LoadModel(model, file.c_str());
        done = true;
        stopper.join();
        if (loaded) continue;
        stopped = true;
        EXPECT_EQ(simtest::LastLogLine(), "Error: Loading of the model stopped");
    }
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(m->IsLoading());
    // A stop with no load going on leaves the next load alone.
    EXPECT_EQ(StopSimulation(model), 0);
    EXPECT_EQ(Load("Model m version 1\n#DParam 1\n#real k\n"), 1);
}

// A stop asked for while the load still waits for the lock (held here, as a
// run or another command holds it) ends the load as soon as it has the
// lock: nothing is read, and the model stays as it was.
TEST_F(ModelFileTest, AStopWhileTheLoadWaitsForTheLockEndsIt)
{
    ASSERT_EQ(Load("Model m version 1\n#DParam 1\n#real k\n"), 1);
    std::ofstream(file) << "Model n version 1\n#DParam 1\n#real q\n";
    Model* m = ModelFromIndex(model);
    ASSERT_NE(m, nullptr);
    std::atomic<int> loaded{-1};
    std::thread load;
    bool sawLoading = false;
    {
        platform::SingleLock held(GlobalSimulationMutex(), true);
        load = std::thread([&] { loaded = LoadModel(model, file.c_str()); });
        // The load cannot get past the lock held here: seen begun, however
        // late a busy machine starts the thread.
        sawLoading = simtest::WaitFor([m] { return m->IsLoading(); });
        EXPECT_EQ(StopSimulation(model), 1);
    }
    load.join();
    EXPECT_TRUE(sawLoading);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(simtest::LastLogLine(), "Error: Loading of the model stopped");
    EXPECT_NE(GetMemorySpace(model, "k"), nullptr);
    EXPECT_EQ(GetMemorySpace(model, "q"), nullptr);
    EXPECT_FALSE(m->IsLoading());
    EXPECT_EQ(Load("Model n version 1\n#DParam 1\n#real q\n"), 1);
}

// Numbers become cells of their own that hold them; a file with many keeps
// every one in its place.
TEST_F(ModelFileTest, EveryNumberOperandKeepsItsValue)
{
    constexpr int kCount = 300;
    std::string text = "Model m version 1\n#DVariable " + std::to_string(kCount) + "\n";
    for (int i = 0; i < kCount; ++i) text += "#real v" + std::to_string(i) + "\n";
    text += "#EInitial " + std::to_string(kCount) + "\n";
    for (int i = 0; i < kCount; ++i) text += "mov V" + std::to_string(i) + " " + std::to_string(i * 0.25 - 7) + "\n";
    ASSERT_EQ(Load(text), 1);
    ASSERT_EQ(Engine().CalculateOnce(0), 1);
    for (int i = 0; i < kCount; ++i) {
        const double* cell = GetMemorySpace(model, ("v" + std::to_string(i)).c_str());
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_EQ(*cell, i * 0.25 - 7) << i;
    }
}

// Branches that jump to each other load, but their pass ends after the
// bound of jumps back with a run error instead of looping for ever.
TEST_F(ModelFileTest, AListThatLoopsEndsItsPass)
{
    ASSERT_EQ(Load("Model m version 1\n#Dstate_ind 1\n#real x\n#DRate_ind 1\n#real dx\n#Edynamic 2\nbra 1\nbra -1\n"), 1);
    InitializeSimulatorTime(sim, 0.0, 1.0);
    EXPECT_NE(simtest::LastLogLine().find("The instruction list loops without end"), std::string::npos)
        << simtest::LastLogLine();
    EXPECT_EQ(Engine().OneSimulationStep(), 0);  // the run ends there
}

// Clearing a model frees the cells its instructions point at, so the
// simulator's lists go with it: a run on the same simulator then runs none.
TEST_F(ModelFileTest, ClearingTheModelClearsTheSimulatorsLists)
{
    ASSERT_EQ(Load("Model m version 1\n#DVariable 1\n#real p\n#EInitial 1\nmov V0 2.5\n#Edynamic 1\nmov V0 1\n"
                   "#Ediscrete 1\nmov V0 3\n"),
              1);
    ASSERT_EQ(Engine().continuousSystem->dynamicList->HasInstructions(), 1);
    ClearModel(model);
    model = -1;
    EXPECT_EQ(Engine().continuousSystem->dynamicList->HasInstructions(), 0);
    EXPECT_EQ(Engine().continuousSystem->staticList->HasInstructions(), 0);
    for (int i = 0; i < Engine().discreteSystems.count; ++i) EXPECT_EQ(Engine().discreteSystems[i], nullptr);
    EXPECT_EQ(Engine().timeEvents.count, 0);
    EXPECT_EQ(InitializeSimulatorTime(sim, 0.0, 1.0), 1);
}

}  // namespace
