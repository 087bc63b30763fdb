// User libraries: loading and sharing, the search for a library file, the
// life-cycle calls, and the "dll" instruction, against libraries built by
// the test suite (kernel/tests/userdlls) that log every call.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kernel/instructions/dllinstructions.h"
#include "kernel/instructiontable.h"
#include "kernel/userdll/userdlllist.h"
#include "kerneltest.h"
#include "platform/texttable.h"

namespace {

using kerneltest::EngineTest;
using kerneltest::Output;
using kerneltest::Outputs;

// Loads small libraries through a UserDllList and checks which files are found, which library
// functions are called in what order, and what a dll instruction makes of the results. The
// libraries write their calls to a log file; Log reads and removes it, so a check sees only the
// calls since the last one. For the dll instruction a derived fixture sets the operands, builds
// the instruction and binds it to a list, after which Execute calls the library function. The
// resource handle is shared by all lists, so the fixture sets it back before and after a test.
class UserDllTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        UserDllList::UseKernelResourceHandle();
        directory = std::filesystem::temp_directory_path() /
                    ("kvx_userdll_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
        // Only the name is fixed here. It goes into the environment before a test loads a library,
        // as that is how the libraries learn where to write.
        log = (directory / "calls.log").string();
        ::setenv("KVX_USERDLL_LOG", log.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("KVX_USERDLL_LOG");
        // One test sets the handle to the address of a local variable, which no longer exists when
        // the next test starts.
        UserDllList::UseKernelResourceHandle();
        for (double id : texts) platform::ReleaseText(id);
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    double Text(const std::string& text)
    {
        texts.push_back(platform::StoreText(text.c_str()));
        return texts.back();
    }

    std::vector<std::string> Log()
    {
        std::vector<std::string> lines;
        // If no library wrote anything there is no file, the loop reads nothing and the result is
        // an empty list.
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // Removes the file so that the next call returns new lines only. The stream still has it
        // open, which POSIX allows.
        std::filesystem::remove(log);
        return lines;
    }

    // Sets the operands that "hlg" and "flk" leave for the next instruction.
    void SetOperands(double* in, int inCount, double* out, int outCount)
    {
        double inputCount = inCount, outputCount = outCount, unused = 0.0;
        // Creating the instruction is enough to leave its operands with the simulator, so it is
        // deleted at once without being executed. The same goes for flk below.
        delete FindInstructionFactory("hlg")(1, &unused, in, &inputCount, &simulator);
        delete FindInstructionFactory("flk")(2, out, &outputCount, &unused, &simulator);
    }

    static bool IsLoaded(const char* path)
    {
        // RTLD_NOLOAD gives a handle only if the library is already in the process, and never
        // loads it. A handle obtained this way still counts as a use, so it has to be closed or
        // the library would stay loaded.
        void* handle = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        if (handle) ::dlclose(handle);
        return handle != nullptr;
    }

    std::filesystem::path directory;
    std::string log;
    std::vector<double> texts;
};

TEST_F(UserDllTest, ANameIsLoadedOnceAndNamesThatDifferAreOtherEntries)
{
    UserDllList list(&simulator);
    // -1 is no valid index, so the checks for 0 and 1 show that Load wrote these.
    int first = -1, again = -1, other = -1;
    platform::LibraryHandle handle = list.Load(KVX_PLAIN_DLL, &first);
    ASSERT_NE(handle, nullptr) << list.lastLoadError;
    EXPECT_EQ(list.Load(KVX_PLAIN_DLL, &again), handle);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(list.entries.GetSize(), 1);
    EXPECT_STREQ(list.entries[0]->name, KVX_PLAIN_DLL);

    // Another spelling of the same file is another entry.
    std::filesystem::path path(KVX_PLAIN_DLL);
    // Puts "/./" before the file name: the same file for the system but another string, and
    // entries are told apart by their names as given.
    std::string spelled = (path.parent_path() / "." / path.filename()).string();
    ASSERT_NE(list.Load(spelled.c_str(), &other), nullptr);
    EXPECT_EQ(other, 1);
    EXPECT_EQ(list.entries.GetSize(), 2);

    EXPECT_EQ(list.Load((directory / "missing.so").c_str(), &other), nullptr);
    // The failed load changes the index from 1 back to -1 and adds no entry.
    EXPECT_EQ(other, -1);
    EXPECT_FALSE(list.lastLoadError.empty());
    EXPECT_EQ(list.entries.GetSize(), 2);
    EXPECT_EQ(list.Load(nullptr), nullptr);
}

TEST_F(UserDllTest, WindowsNamesAreMappedAndSearchedInTheKnownFolders)
{
    std::filesystem::path plain(KVX_PLAIN_DLL);
    UserDllList list(&simulator);
    // A stored name with backslashes and ".dll".
    std::string stored = plain.parent_path().string() + "\\" + plain.stem().string() + ".dll";
    // Loading works only if the backslash and the ending are turned into those of the file on
    // disk.
    EXPECT_NE(list.Load(stored.c_str()), nullptr) << list.lastLoadError;

    // A bare name is found in the folder of the kernel's own module.
    MyCString bare((plain.stem().string() + ".dll").c_str());
    // ResolvePath returns 1 when it finds a file and then writes the full path into its argument,
    // which the next line reads.
    EXPECT_EQ(list.ResolvePath(bare), 1);
    // This holds as long as the build puts the test program, which contains the kernel's code, and
    // the plain library into one folder.
    EXPECT_EQ(std::filesystem::path(bare.operator const char*()).parent_path(), plain.parent_path());

    // Next to the experiment, also when the name has a folder of its own.
    std::filesystem::create_directories(directory / "models");
    std::filesystem::copy_file(KVX_BARE_DLL, directory / "models" / "mine.so");
    MyCString experiment((directory / "models" / "run.exp").c_str());
    simulator.SetExperimentName(experiment);
    // With the ending, with a folder that does not exist here, and without an ending: the three
    // have to lead to models/mine.so.
    for (const char* name : {"mine.dll", "lib\\mine.dll", "mine"}) {
        MyCString resolved(name);
        EXPECT_EQ(list.ResolvePath(resolved), 1) << name;
        // rfind with position 0 looks at the very beginning only, so a result of 0 means that the
        // path starts with the experiment's folder.
        EXPECT_EQ(std::string(resolved).rfind((directory / "models").string(), 0), 0u) << resolved;
        EXPECT_NE(list.Load(name), nullptr) << name;
    }
    MyCString unknown("nowhere.dll");
    EXPECT_EQ(list.ResolvePath(unknown), 0);
    // A name that is not found stays as it was given.
    EXPECT_STREQ(unknown, "nowhere.dll");
}

TEST_F(UserDllTest, TheCurrentFolderIsNeverSearchedByAccident)
{
    std::filesystem::create_directories(directory / "sub");
    // This copy and the one below have the names that the loads ask for, so a search of the
    // current folder would find and load them.
    std::filesystem::copy_file(KVX_BARE_DLL, directory / "sub" / "planted.so");
    std::filesystem::copy_file(KVX_BARE_DLL, directory / "planted.so");
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    UserDllList list(&simulator);
    platform::LibraryHandle withFolder = list.Load("sub\\planted.dll");
    platform::LibraryHandle bare = list.Load("planted.dll");
    // An experiment name without a folder adds no folder (not the root).
    MyCString experiment("run.exp");
    simulator.SetExperimentName(experiment);
    platform::LibraryHandle afterExperiment = list.Load("planted");
    // Set back before the checks, since the current folder is shared by the whole process and
    // TearDown removes this one.
    std::filesystem::current_path(previous);
    EXPECT_EQ(withFolder, nullptr);
    EXPECT_EQ(bare, nullptr);
    EXPECT_EQ(afterExperiment, nullptr);
    EXPECT_EQ(list.entries.GetSize(), 0);
}

TEST_F(UserDllTest, TheLifeCycleRunsInOrderOncePerLibrary)
{
    UserDllList list(&simulator);
    int dummy = 0;
    // Any address that is not null will do, as the library logs only that a handle was set. It
    // must not be used after this test.
    UserDllList::SetResourceHandle(&dummy);
    ASSERT_NE(list.Load(KVX_PLAIN_DLL), nullptr);
    // The bare library has none of the life-cycle functions, so it is passed over without an error
    // and leaves no lines in the log below.
    ASSERT_NE(list.Load(KVX_BARE_DLL), nullptr);
    ASSERT_NE(list.Load(KVX_SFUNCTION_DLL), nullptr);
    EXPECT_EQ(list.InitializeRunAll(), 1);
    EXPECT_EQ(list.TerminateRunAll(), 1);
    EXPECT_EQ(list.InitializeRunAll(), 1);  // Initialize only once per loading
    EXPECT_EQ(list.TerminateRunAll(), 1);
    // In the first run Initialize goes through the libraries before the first InitializeRun is
    // called. The second run has only the calls per run, in the order of loading.
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "plain RegisterResourceHandle set", "plain Initialize", "sfunction Initialize",
                         "plain InitializeRun", "sfunction InitializeRun", "plain TerminateRun", "sfunction TerminateRun",
                         "plain InitializeRun", "sfunction InitializeRun", "plain TerminateRun", "sfunction TerminateRun"}));
    EXPECT_EQ(list.initialized, 1);

    int generation = list.generation;
    EXPECT_EQ(list.TerminateAll(), 1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"plain Terminate", "sfunction Terminate"}));
    EXPECT_EQ(list.entries.GetSize(), 0);
    EXPECT_EQ(list.initialized, 0);
    // TerminateAll changes the generation, so a value kept from before tells that the libraries
    // were unloaded since.
    EXPECT_NE(list.generation, generation);
    // Asks the system's loader itself, since an empty list alone would not prove that the library
    // has left the process.
    EXPECT_FALSE(IsLoaded(KVX_PLAIN_DLL));
    EXPECT_FALSE(IsLoaded(KVX_BARE_DLL));

    // Loaded again: Initialize again; without a resource handle no
    // RegisterResourceHandle.
    UserDllList::SetResourceHandle(nullptr);
    ASSERT_NE(list.Load(KVX_PLAIN_DLL), nullptr);
    EXPECT_EQ(list.InitializeRunAll(), 1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"plain Initialize", "plain InitializeRun"}));
}

// Unless another is set, the libraries get the module handle of the kernel's
// own code (here the test program, which holds the kernel objects).
TEST_F(UserDllTest, UserLibrariesGetTheKernelsModuleHandleByDefault)
{
    // With a null name dlopen gives the handle of the main program. It counts as a use as well,
    // hence the dlclose below.
    void* program = ::dlopen(nullptr, RTLD_LAZY);
    EXPECT_EQ(UserDllList::GetResourceHandle(), program);
    ::dlclose(program);
    UserDllList list(&simulator);
    ASSERT_NE(list.Load(KVX_PLAIN_DLL), nullptr);
    EXPECT_EQ(list.InitializeRunAll(), 1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"plain RegisterResourceHandle set", "plain Initialize",
                                               "plain InitializeRun"}));
    EXPECT_EQ(list.TerminateAll(), 1);
}

TEST_F(UserDllTest, AFailingInitializeIsReportedAndStartsNoRun)
{
    UserDllList list(&simulator);
    ASSERT_NE(list.Load(KVX_PLAIN_DLL), nullptr);
    ASSERT_NE(list.Load(KVX_INITFAILS_DLL), nullptr);
    // Loaded after the failing library, so its absence from the log shows that initializing stops
    // at the first failure.
    ASSERT_NE(list.Load(KVX_SFUNCTION_DLL), nullptr);
    EXPECT_EQ(list.InitializeRunAll(), 0);
    EXPECT_EQ(list.initialized, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"plain RegisterResourceHandle set", "plain Initialize",
                                               "initfails Initialize"}));
    // The list's own message comes first, then the reason given by the library.
    EXPECT_EQ(Outputs(), (std::vector<Output>{
                             {'e', std::string("dll \"") + KVX_INITFAILS_DLL +
                                       "\" could not be found, or could not be initialized."},
                             {'e', "initfails: licence file missing"}}));
    // The next run tries again, from the first library.
    EXPECT_EQ(list.InitializeRunAll(), 0);
    // The plain library had already succeeded but is initialized again, because the list as a
    // whole never counted as initialized.
    EXPECT_EQ(Log(), (std::vector<std::string>{"plain RegisterResourceHandle set", "plain Initialize",
                                               "initfails Initialize"}));
}

TEST_F(UserDllTest, DiscardingTheListCallsNoLibraryFunction)
{
    {
        UserDllList list(&simulator);
        ASSERT_NE(list.Load(KVX_PLAIN_DLL), nullptr);
        EXPECT_EQ(list.InitializeRunAll(), 1);
        // Throws away the lines of loading and starting, so that anything found after the block
        // would come from the destructor.
        Log();
    }
    EXPECT_TRUE(Log().empty());
    // The libraries are still unloaded, only without their TerminateRun and Terminate being
    // called.
    EXPECT_FALSE(IsLoaded(KVX_PLAIN_DLL));
}

// ---- The "dll" instruction ----

class DllInstructionTest : public UserDllTest {
protected:
    // A bound "dll" instruction calling `function` of the plain library.
    std::unique_ptr<dllInstruction> Bound(const char* library, const char* function)
    {
        // Comes before the instruction is built, as the inputs and outputs are not among its own
        // three operands.
        SetOperands(in, 2, out, 2);
        double* operands = new double[3]{0.0, Text(library), Text(function)};
        // The vector may move its pointers as it grows, but the arrays stay where they are, so the
        // addresses given to earlier instructions remain good.
        operandCells.emplace_back(operands);
        // With 7 as its number, 8 is the return of a call that went well.
        auto instruction = std::make_unique<dllInstruction>(7, &operands[0], &operands[1], &operands[2], &simulator);
        instruction->BindToDll(&list);
        return instruction;
    }

    std::vector<std::unique_ptr<double[]>> operandCells;
    UserDllList list{&simulator};
    // Twice doubles these, giving 3.0 and -8.0.
    double in[2] = {1.5, -4.0};
    double out[2] = {0.0, 0.0};
};

TEST_F(DllInstructionTest, CallsThePlainFunctionWithTheOperandsAndTheMajorFlag)
{
    auto instruction = Bound(KVX_PLAIN_DLL, "Twice");
    // The instruction has entered itself in the simulator's table, which is how a run later finds
    // it for binding.
    EXPECT_EQ(simulator.dllInstructions.GetSize(), 1);
    EXPECT_EQ(simulator.dllInstructions[0], instruction.get());
    simulator.majorStep = 0;
    EXPECT_EQ(instruction->Execute(), 8);
    EXPECT_EQ(out[0], 3.0);
    EXPECT_EQ(out[1], -8.0);
    simulator.majorStep = 1;
    EXPECT_EQ(instruction->Execute(), 8);
    // For a plain function there is no initial call: the result is 0 and the log below has lines
    // for the two executions only.
    EXPECT_EQ(instruction->InitialCall(), 0);
    // The numbers are the inputs, the outputs and the major flag, which follows
    // simulator.majorStep from 0 to 1.
    EXPECT_EQ(Log(), (std::vector<std::string>{"plain Twice 2 2 0", "plain Twice 2 2 1"}));
    EXPECT_TRUE(Outputs().empty());
    EXPECT_EQ(simulator.stopRequested, 0);
}

TEST_F(DllInstructionTest, ResultsAndFailuresOfThePlainFunction)
{
    struct Case {
        const char* library;
        const char* function;
        int next;
        std::vector<Output> outputs;
    } cases[] = {
        {KVX_PLAIN_DLL, "ReturnsTwo", 8, {}},
        {KVX_PLAIN_DLL, "Underscored", 8, {}},
        {KVX_PLAIN_DLL, "Fails", 0,
         {{'e', "Error occurred in user dll-function \"Fails\"."}, {'e', "plain: input out of range"}}},
        {KVX_PLAIN_DLL, "Throws", 0,
         {{'e', "Error occurred in user dll-function \"Throws\"."}, {'e', "plain: input out of range"}}},
        {KVX_PLAIN_DLL, "Nope", 0, {{'e', "Function \"Nope\" could not be found in dll."}}},
        {"kvx_no_such_library.dll", "Twice", 0,
         {{'e', "dll \"kvx_no_such_library.dll\" could not be found, or could not be initialized."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // Cleared before binding, so messages shown while binding count as well as those of the
        // call.
        Outputs().clear();
        simulator.stopRequested = 0;
        auto instruction = Bound(c.library, c.function);
        // An exception from the library does not get through to the caller: "Throws" ends like
        // "Fails", with 0 and the library's own text as second message.
        EXPECT_EQ(instruction->Execute(), c.next);
        EXPECT_EQ(Outputs(), c.outputs);
        EXPECT_EQ(simulator.stopRequested, c.next == 0 ? 1 : 0);
    }
    // Written by the second case and still there, so the failing cases after it left the outputs
    // alone.
    EXPECT_EQ(out[0], 7.0);  // from "_Underscored"
}

TEST_F(DllInstructionTest, ABindingDoesNotOutliveTheUnloading)
{
    auto instruction = Bound(KVX_PLAIN_DLL, "Twice");
    EXPECT_EQ(instruction->Execute(), 8);
    list.TerminateAll();
    ASSERT_FALSE(IsLoaded(KVX_PLAIN_DLL));
    Outputs().clear();
    // The function's address went with the library, so the instruction has to notice the unloading
    // and refuse instead of calling it.
    EXPECT_EQ(instruction->Execute(), 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', std::string("dll \"") + KVX_PLAIN_DLL +
                                                        "\" could not be found, or could not be initialized."}}));
    // Bound again, it works again.
    simulator.stopRequested = 0;
    // Binding loads the library again through the list, so the same instruction object can be used
    // further.
    instruction->BindToDll(&list);
    EXPECT_EQ(instruction->Execute(), 8);
}

TEST_F(DllInstructionTest, TheRunProtocolBindsEveryRegisteredInstruction)
{
    // The run functions take the list from the simulator, so the fixture's list stands in for a
    // while. The old pointer goes back before the test ends, as the fixture's list does not
    // outlive the fixture.
    UserDllList* saved = simulator.userDlls;
    simulator.userDlls = &list;
    auto twice = Bound(KVX_PLAIN_DLL, "Twice");
    auto bare = Bound(KVX_BARE_DLL, "Twice");
    // Undoes the bindings that Bound made, so the two entries and the working calls below are due
    // to BindUserDllInstructions alone.
    list.TerminateAll();
    Log();
    BindUserDllInstructions(&simulator);
    UserDllInitialCalls(&simulator);
    simulator.userDlls = saved;
    EXPECT_EQ(list.entries.GetSize(), 2);
    EXPECT_EQ(twice->Execute(), 8);
    EXPECT_EQ(bare->Execute(), 8);
    // The initial calls left no lines, as both functions are plain ones; what remains is one line
    // per execution.
    EXPECT_EQ(Log(), (std::vector<std::string>{"plain Twice 2 2 1", "bare Twice"}));
}

}  // namespace
