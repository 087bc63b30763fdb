// S-function instructions: the record, the reservation of states in the
// main continuous system, the four call shapes, the initial call, initial
// states and failures, against the S-function library of the test suite.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kernel/instructions/dllinstructions.h"
#include "kernel/instructiontable.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/userdll/userdlllist.h"
#include "kerneltest.h"
#include "platform/texttable.h"

namespace {

using kerneltest::EngineTest;
using kerneltest::Output;
using kerneltest::Outputs;

// Drives S-function instructions through both halves of an initialisation. Bound creates the
// instruction and binds it, which reserves its states as a segment, and Allocate then builds the
// state vectors that the segment's pointers refer to, so a test calls Allocate before it reads
// those states or expects Execute to succeed. The library writes its calls to a log file named by
// an environment variable. Tests therefore check two things: the numbers left in the shared
// vectors and the exact calls that put them there.
class SFunctionTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The process id and the test name make the directory unique, so tests running side by
        // side don't read each other's call log.
        directory = std::filesystem::temp_directory_path() /
                    ("kvx_sfunction_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
        log = (directory / "calls.log").string();
        ::setenv("KVX_USERDLL_LOG", log.c_str(), 1);
        ::unsetenv("KVX_SFUNCTION_COUNTS");
        ::unsetenv("KVX_SFUNCTION_INIT_FAILS");
        // Start 0.5 and finish 4 differ from a new simulator's 0 and 10, so the logged
        // SFunctionInit line shows that the settings really reach the library.
        simulator.SetStartTime(0.5);
        simulator.SetFinishTime(4.0);
        simulator.time = 0.5;
        // The model has one independent state of its own. S-function states must then begin at
        // index 1, which would not show with an empty model.
        simulator.AllocateStatesAndRates(1, 0, 0, 0);
        simulator.continuousSystem->FreeStateSegments();
    }
    void TearDown() override
    {
        // The instructions go first, while the operand cells, the stored texts and the library
        // list they were given still exist.
        instructions.clear();
        ::unsetenv("KVX_USERDLL_LOG");
        ::unsetenv("KVX_SFUNCTION_COUNTS");
        ::unsetenv("KVX_SFUNCTION_INIT_FAILS");
        for (double id : texts) platform::ReleaseText(id);
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    // Instruction operands are doubles, so a name is passed as the numeric id of a stored text.
    // The id is kept so that TearDown releases each stored text once.
    double Text(const std::string& text)
    {
        texts.push_back(platform::StoreText(text.c_str()));
        return texts.back();
    }

    // Reading also removes the file, so each call returns just the lines written since the one
    // before, and a call whose result is ignored clears the log. If nothing was logged the file is
    // missing, the read fails and the result is empty.
    std::vector<std::string> Log()
    {
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::filesystem::remove(log);
        return lines;
    }

    // Creates the instruction through the table, after its "hlg" and "flk",
    // and binds it as the first half of an initialisation does.
    dllSFunctionInstruction* Bound(const char* mnemonic, const char* library, const char* function)
    {
        double inputCount = 2, outputCount = 1, unused = 0.0;
        // Creating "hlg" and "flk" is enough to hand over the input and output cells with their
        // counts. Both are deleted without being executed, yet the logged calls show in=2 and
        // out=1. They must come before the S-function instruction is created.
        delete FindInstructionFactory("hlg")(1, &unused, in, &inputCount, &simulator);
        delete FindInstructionFactory("flk")(2, out, &outputCount, &unused, &simulator);
        // The instruction receives addresses into this array, so it lives on the heap and is owned
        // by cells until the fixture ends. A local array would be gone when Bound returns.
        double* operands = new double[3]{0.0, Text(library), Text(function)};
        cells.emplace_back(operands);
        Instruction* created = FindInstructionFactory(mnemonic)(3, &operands[0], &operands[1], &operands[2], &simulator);
        instructions.emplace_back(created);
        // The cast gives null if the table made another kind of instruction. That is recorded as a
        // failure and null is returned, so callers check the pointer before using it.
        auto* instruction = dynamic_cast<dllSFunctionInstruction*>(created);
        EXPECT_NE(instruction, nullptr);
        // A binding that fails still leaves a valid instruction. It shows in stopRequested and in
        // the error output, not in the returned pointer.
        if (instruction) instruction->BindToDll(&list);
        return instruction;
    }

    // The second half: the state vectors from the segments.
    void Allocate() { simulator.continuousSystem->AllocateStateVectors(); }

    std::filesystem::path directory;
    std::string log;
    std::vector<double> texts;
    std::vector<std::unique_ptr<double[]>> cells;
    // Declared before instructions, so it is destroyed after them.
    UserDllList list{&simulator};
    std::vector<std::unique_ptr<Instruction>> instructions;
    // With the first state at 10.0 and in[0] at 0.25, the Shape1 case expects an output of 10.25.
    double in[2] = {0.25, 0.0};
    double out[1] = {0.0};
};

// The three counts the library reports decide how its function is called. Two zeros after the
// state count give shape 1, a non-zero second count shape 2, a non-zero third count shape 3, and
// both shape 4.
TEST_F(SFunctionTest, TheCountsChooseTheCallShape)
{
    struct Case {
        const char* counts;
        const char* function;
        int shape;
        double output;
    } cases[] = {
        {"2 0 0", "Shape1", 1, 10.25},
        {"1 2 0", "Shape2", 2, 2.0},
        {"1 0 2", "Shape3", 3, 3.0},
        {"1 1 1", "Shape4", 4, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        ::setenv("KVX_SFUNCTION_COUNTS", c.counts, 1);
        // The library takes its counts when it is initialised, so it is unloaded here and the next
        // binding initialises it again with the new ones. The old segments go too, otherwise
        // nIndep would include the states of the previous pass.
        list.TerminateAll();
        simulator.continuousSystem->FreeStateSegments();
        // Drops whatever was logged up to here, so that calls[0] below is this pass's
        // SFunctionInit.
        Log();
        dllSFunctionInstruction* instruction = Bound("sfunctiondll2", KVX_SFUNCTION_DLL, c.function);
        ASSERT_NE(instruction, nullptr);
        EXPECT_EQ(instruction->callShape, c.shape);
        ASSERT_NE(instruction->segment, nullptr);
        Allocate();
        StateSegment* s = instruction->segment;
        EXPECT_EQ(list.SFunctionGetInitialStatesAll(), 1);
        EXPECT_EQ(s->states[0], 10.0);
        // A call that ran gives 4, and one that failed gives 0.
        EXPECT_EQ(instruction->Execute(), 4);
        EXPECT_EQ(out[0], c.output);
        EXPECT_EQ(s->rates[0], -10.0);
        // A count of zero skips its loop, so the same checks serve all four shapes.
        for (int k = 0; k < s->dependentStateCount; ++k) {
            EXPECT_EQ(s->dependentRates[k], 20.0 + k);
            EXPECT_EQ(s->dependentStates[k], 2.0 * (20.0 + k));
        }
        for (int k = 0; k < s->algebraicLoopCount; ++k) {
            EXPECT_EQ(s->algebraicLoopIn[k], 30.0 + k);
            EXPECT_EQ(s->algebraicLoopOut[k], 31.0 + k);
        }
        // The S-function's part follows the model's own in each vector.
        EXPECT_EQ(s->states, simulator.continuousSystem->indepStates + 1);
        EXPECT_EQ(simulator.continuousSystem->nIndep, 1 + s->stateCount);
        std::vector<std::string> calls = Log();
        // One line each for the initialisation, the request for initial states and the single
        // Execute.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0], "sfunction SFunctionInit version=3.1 start=0.5 finish=4 t=0.5 in=0");
        EXPECT_EQ(calls[2], std::string("sfunction ") + c.function + " in=2 out=1 t=0.5 major=1 initial=0");
        EXPECT_TRUE(Outputs().empty());
        // Destroys this pass's instruction before the next pass unloads the library and frees the
        // segment it is bound to.
        instructions.clear();
    }
}

// Both mnemonics bind the same function and differ in makesInitialCall alone.
TEST_F(SFunctionTest, OnlySfunctiondllMakesTheInitialCall)
{
    dllSFunctionInstruction* first = Bound("sfunctiondll", KVX_SFUNCTION_DLL, "Shape1");
    dllSFunctionInstruction* second = Bound("sfunctiondll2", KVX_SFUNCTION_DLL, "Shape1");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->makesInitialCall, 1);
    EXPECT_EQ(second->makesInitialCall, 0);
    Allocate();
    Log();
    // Time and step kind are changed after the binding, so the logged t=1.25 and major=0 prove
    // that the record is filled at each call and not once when it is bound.
    simulator.time = 1.25;
    simulator.majorStep = 0;
    EXPECT_EQ(first->InitialCall(), 4);
    // Zero here means that no call was made, which the log confirms by holding two lines, both
    // from the first instruction.
    EXPECT_EQ(second->InitialCall(), 0);
    // The flag is lowered again after the initial call, otherwise the Execute that follows would
    // also be logged with initial=1.
    EXPECT_EQ(first->record->initialCall, 0);
    EXPECT_EQ(first->Execute(), 4);
    EXPECT_EQ(Log(), (std::vector<std::string>{"sfunction Shape1 in=2 out=1 t=1.25 major=0 initial=1",
                                                "sfunction Shape1 in=2 out=1 t=1.25 major=0 initial=0"}));
}

TEST_F(SFunctionTest, FailuresStopTheRunWithTheirMessages)
{
    dllSFunctionInstruction* failing = Bound("sfunctiondll", KVX_SFUNCTION_DLL, "FailingShape1");
    Allocate();
    ASSERT_NE(failing, nullptr);
    EXPECT_EQ(failing->Execute(), 0);
    EXPECT_EQ(simulator.stopRequested, 1);
    // The engine's message naming the function comes first, then the text that the library
    // supplied itself.
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "Error occurred in user dll-function \"FailingShape1\"."},
                                              {'e', "sfunction: step failed"}}));

    // A library that can't be loaded is reported under its own name. Once it is loaded, a missing
    // function, a failing SFunctionInit and a library without S-function support are all reported
    // under the function's name.
    struct Case {
        const char* library;
        const char* function;
        bool initFails;
        std::string message;
    } cases[] = {
        {"kvx_no_such_library.dll", "Shape1", false,
         "dll \"kvx_no_such_library.dll\" could not be found, or could not be initialized."},
        {KVX_SFUNCTION_DLL, "NoSuchFunction", false, "dll \"NoSuchFunction\" could not be not be initialized."},
        {KVX_SFUNCTION_DLL, "Shape1", true, "dll \"Shape1\" could not be not be initialized."},
        {KVX_PLAIN_DLL, "Twice", false, "dll \"Twice\" could not be not be initialized."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        if (c.initFails) ::setenv("KVX_SFUNCTION_INIT_FAILS", "1", 1);
        // Outputs and the stop flag keep their values between passes. Without this reset, a case
        // that failed silently would pass on the state left by the case before it.
        Outputs().clear();
        simulator.stopRequested = 0;
        dllSFunctionInstruction* instruction = Bound("sfunctiondll", c.library, c.function);
        ASSERT_NE(instruction, nullptr);
        EXPECT_EQ(simulator.stopRequested, 1);
        EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', c.message}}));
        ::unsetenv("KVX_SFUNCTION_INIT_FAILS");
    }
}

TEST_F(SFunctionTest, EveryLibraryWithStatesGetsItsInitialStates)
{
    // A plain library first: it has no initial states to give, and the
    // S-function after it is still asked.
    ASSERT_NE(list.Load(KVX_PLAIN_DLL), nullptr);
    dllSFunctionInstruction* instruction = Bound("sfunctiondll", KVX_SFUNCTION_DLL, "Shape1");
    ASSERT_NE(instruction, nullptr);
    Allocate();
    Log();
    EXPECT_EQ(list.SFunctionGetInitialStatesAll(), 1);
    // A single log line shows that the library was asked once, and that the plain library was
    // passed over without ending the round.
    EXPECT_EQ(Log(), (std::vector<std::string>{"sfunction SFunctionGetInitialStates 2 0 0 version=3.1"}));
    EXPECT_EQ(instruction->segment->states[0], 10.0);
    EXPECT_EQ(instruction->segment->states[1], 11.0);
}

// Takes a bound instruction through both ways its binding can go stale, freed segments and an
// unloaded library. Each time Execute must return 0 and report.
TEST_F(SFunctionTest, StaleSegmentsAndBindingsAreNeverUsed)
{
    dllSFunctionInstruction* instruction = Bound("sfunctiondll", KVX_SFUNCTION_DLL, "Shape1");
    Allocate();
    EXPECT_EQ(instruction->Execute(), 4);
    // A new initialisation frees the segments; the old binding must not reach them.
    simulator.continuousSystem->FreeStateSegments();
    // With no segments left there is nothing to fill, which counts as success and adds no message.
    // The one error expected below comes from Execute.
    EXPECT_EQ(list.SFunctionGetInitialStatesAll(), 1);
    EXPECT_EQ(instruction->Execute(), 0);
    const std::string notFound =
        std::string("dll \"") + KVX_SFUNCTION_DLL + "\" could not be found, or could not be initialized.";
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', notFound}}));
    // Bound again it runs; after the unloading it reports instead of calling.
    simulator.stopRequested = 0;
    Outputs().clear();
    // Binding again reserves a new segment, whose vectors don't exist until Allocate has run, so
    // both steps are needed before Execute.
    instruction->BindToDll(&list);
    Allocate();
    EXPECT_EQ(instruction->Execute(), 4);
    list.TerminateAll();
    EXPECT_EQ(instruction->Execute(), 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', notFound}}));
}

}  // namespace
