// The main road: recorded results, name lookup, the model file and runs on
// the model thread through the exports.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>

#include "platform/windows.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/model/modelexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulatortest.h"

namespace {

// ---- Recorded results ----

TEST(SampleArrayTest, GrowsHalvesAndFindsRange)
{
    // Growth goes by powers of two here: 32769 samples are one more than 32768, so the array must
    // have gone on to 65536 cells.
    SampleArray a;
    for (int i = 0; i < 32769; ++i) a.Add(i);
    EXPECT_EQ(a.GetCapacity(), 65536);
    SampleArray b;
    // The NaN stands between real samples, so the range has to skip it and still take in the 4.0
    // that follows.
    for (double v : std::initializer_list<double>{3.0, -1.0, NAN, 4.0, 2.0}) b.Add(v);
    double lo = 0, hi = 0;
    ASSERT_EQ(b.GetMinMax(lo, hi), 1);
    EXPECT_EQ(lo, -1.0);
    EXPECT_EQ(hi, 4.0);
    // Five samples halve to two: the odd one goes with the older part, and the kept 4.0 and 2.0
    // stay in the order they were recorded.
    b.KeepNewerHalf();
    ASSERT_EQ(b.GetSize(), 2);
    EXPECT_EQ(b[0], 4.0);
    EXPECT_EQ(b[1], 2.0);

}

TEST(VariableDataTest, RecordRunsAndClears)
{
    VariableData d("x", nullptr);
    // A value recorded before the first NewRun has no run to go to: it is dropped and does not
    // open one.
    d.Record(1.0);
    EXPECT_EQ(d.GetRunCount(), 0);
    // The runs hold 0 to 3, 10 to 13 and 20 to 23. Each NewRun puts its run at index 0 and moves
    // the earlier ones up by one.
    for (int run = 0; run < 3; ++run) {
        d.NewRun();
        for (int i = 0; i < 4; ++i) d.Record(run * 10.0 + i);
    }
    EXPECT_EQ((*d.GetRun(0))[0], 20.0);  // newest first
    // The last run is the newest, index 0, so 20 to 23 go. The minimum and maximum span all runs
    // that remain: 0 from the first run, 13 from the second.
    d.ClearLastRun();
    ASSERT_EQ(d.GetRunCount(), 2);
    double lo, hi;
    d.GetMinimum(lo);
    d.GetMaximum(hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 13.0);
    d.SwapRuns(0, 2);  // out of range: nothing
    EXPECT_EQ((*d.GetRun(0))[0], 10.0);
    d.SwapRuns(0, 1);
    EXPECT_EQ((*d.GetRun(0))[0], 0.0);
    // A negative factor turns the range round: the old maximum 13 becomes the minimum -26, and the
    // old minimum 0 becomes the maximum. The range must be right after scaling too, not only after
    // recording.
    d.Scale(-2.0);
    d.GetMinimum(lo);
    d.GetMaximum(hi);
    EXPECT_EQ(lo, -26.0);
    EXPECT_EQ(hi, 0.0);
    d.ClearAllRuns();
    // Without runs the call returns 0 but still writes its output: lo held -26 from above and must
    // now read 0.
    EXPECT_EQ(d.GetMinimum(lo), 0);
    EXPECT_EQ(lo, 0.0);
}

TEST(VariableDataTest, NanDoesNotSpoilRangeAndRecordOnce)
{
    VariableData d("p", nullptr);
    // With 1 as its second argument the variable keeps a single sample per run, so the second
    // Record below does not lengthen the run.
    d.Bind(nullptr, 1);
    d.NewRun();
    d.Record(5.0);
    d.Record(6.0);
    EXPECT_EQ(d.GetRun(0)->GetSize(), 1);
    VariableData n("n", nullptr);
    n.NewRun();
    // Both ends of the range come after the NaN: 3.0 and 1.0 must still replace the 2.0 seen
    // first, which fails if a NaN ever gets into the running minimum or maximum.
    for (double v : std::initializer_list<double>{2.0, NAN, 3.0, 1.0}) n.Record(v);
    double lo, hi;
    n.GetMinimum(lo);
    n.GetMaximum(hi);
    EXPECT_EQ(lo, 1.0);
    EXPECT_EQ(hi, 3.0);
}

TEST(VariableDataTest, AddResampledInterpolatesAndClamps)
{
    VariableData d("x", nullptr);
    d.NewRun();
    for (double v : {0.0, 10.0, 20.0, 30.0}) d.Record(v);
    // The positions are fractional sample indices into the recorded run. 1.5 lies halfway between
    // samples 1 and 2, so it gives (10 + 20) / 2 = 15. The result becomes a new run at index 0,
    // with one sample for each position.
    ASSERT_EQ(d.AddResampled(4, {0.0, 1.5, 3.0, 7.0, -2.0}, 1), 1);
    ASSERT_EQ(d.GetRunCount(), 2);
    const SampleArray& r = *d.GetRun(0);
    ASSERT_EQ(r.GetSize(), 5);
    EXPECT_EQ(r[0], 0.0);
    EXPECT_EQ(r[1], 15.0);
    // Positions outside 0 to 3 are clamped, not extrapolated: 7.0 gives the last sample, 30, and
    // -2.0 the first, 0.
    EXPECT_EQ(r[2], 30.0);
    EXPECT_EQ(r[3], 30.0);
    EXPECT_EQ(r[4], 0.0);
    // The first argument, 3, fits neither run, as they hold 5 and 4 samples, and the call returns
    // 0.
    EXPECT_EQ(d.AddResampled(3, {0.0}, 0), 0);
}

TEST(VariableDataListTest, ReferenceCounts)
{
    VariableDataList list;
    double a = 1, b = 2;
    VariableData* d = list.Acquire("x", &a);
    // Acquiring a known name gives the same object and counts one more user. A null address leaves
    // the live pointer alone, while a real one, as &b below, replaces it.
    EXPECT_EQ(list.Acquire("x", nullptr), d);
    EXPECT_EQ(d->GetLive(), &a);
    list.Acquire("x", &b);
    EXPECT_EQ(d->GetLive(), &b);
    // Three Acquire calls need three releases. The entry goes with the third, which still returns
    // 1; a fourth finds no such name and returns 0.
    EXPECT_EQ(list.Release("x"), 1);
    EXPECT_EQ(list.Release("x"), 1);
    EXPECT_EQ(list.Release("x"), 1);
    EXPECT_EQ(list.Find("x"), nullptr);
    EXPECT_EQ(list.Release("x"), 0);
}

TEST(RemainingTimeTest, Table)
{
    // The text gets coarser as the time grows: 23 s rounds to 25, 118 s to 2 minutes, and 1990 s
    // (33 min 10 s) to 35 minutes. The seconds are multiplied by 1000 below because the function
    // takes milliseconds.
    const struct {
        unsigned s;
        const char* text;
    } cases[] = {{23, "25 Seconds"},          {60, "60 Seconds"},        {62, "60 Seconds"},
                 {75, "1 Minute 15 Seconds"}, {118, "2 Minutes"},        {33 * 60 + 10, "35 Minutes"},
                 {3660, "1 Hour 1 Minute"},   {7240, "2 Hours"}};
    for (const auto& c : cases) EXPECT_EQ(Model::FormatRemainingTime(c.s * 1000), c.text) << c.s;
}

// ---- Models through the exports ----

using simtest::WaitFor;

// The callbacks take no argument, so their counts live at namespace scope and outlast each test: a
// test that uses one sets it to 0 before its first run. They are atomic because the test polls
// them while a run may report.
std::atomic<int> callbacks{0};
void CountCallback() { ++callbacks; }
std::atomic<int> otherCallbacks{0};
void CountOtherCallback() { ++otherCallbacks; }

class ModelTest : public simtest::EulerModelTest {
protected:
    // x' = -x, x(0) = 1, recorded as "x".
    void DeclareDecay()
    {
        // The cells must be allocated before the variables are added: AddVariable gives null for
        // an initial value that has no cell left.
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        double* x0 = AddVariable(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr);
        // A failed ASSERT leaves only this helper, not the test that called it; here it keeps the
        // write below from going through a null pointer.
        ASSERT_NE(x0, nullptr);
        *x0 = 1.0;
        // The state and its rate are bound to the simulator's own arrays, so the instruction
        // below, which sets rate = -state, works on the cells the integration uses.
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
        AddDynamicInstruction(sim, "inv", GetIndepRates(sim), GetIndepStates(sim), nullptr);
        // Acquiring the name gives it a place in the plot manager's list, where Recorded looks it
        // up; the address of x is passed as the live value to sample.
        PlotManagerAcquireVariableData(Model0()->GetPlotManager(), "x", GetMemorySpace(model, "x"));
    }
    Model* Model0() { return ModelFromIndex(model); }
    VariableData* Recorded(const char* name)
    {
        // Gives null for a name nobody has acquired. The tests that dereference the result
        // directly rely on DeclareDecay having run.
        return GetPlotManagerVariableDataList(Model0()->GetPlotManager())->Find(name);
    }
};

TEST_F(ModelTest, RunEndToEndByCallbackMatchesEulerClosedForm)
{
    DeclareDecay();
    callbacks = 0;
    StartSimulation(model, &CountCallback);
    ASSERT_TRUE(WaitFor([] { return callbacks.load() == 1; }));
    // The callback count alone is not taken as the end: the test also waits until the run is no
    // longer under way before it reads the samples or starts another run.
    ASSERT_TRUE(WaitFor([&] { return !Model0()->IsRunUnderWay(); }));
    VariableData* x = Recorded("x");
    ASSERT_NE(x, nullptr);
    const SampleArray& run = *x->GetRun(0);
    ASSERT_GE(run.GetSize(), 101);
    // One Euler step of 0.01 multiplies x by 1 - 0.01, so sample n is 0.99 to the power n,
    // starting with 1 at n = 0. Samples 0 to 100 are why at least 101 points are required above.
    for (int n = 0; n <= 100; ++n) EXPECT_NEAR(run[n], std::pow(0.99, n), 1e-12) << n;
    // A second run is recorded newest first; ClearLastRun removes it.
    StartSimulation(model, &CountCallback);
    ASSERT_TRUE(WaitFor([] { return callbacks.load() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return !Model0()->IsRunUnderWay(); }));
    EXPECT_EQ(x->GetRunCount(), 2);
    ClearLastRun(model);
    EXPECT_EQ(x->GetRunCount(), 1);
    ClearAllRuns(model);
    EXPECT_EQ(x->GetRunCount(), 0);
}

TEST_F(ModelTest, CompletionByWindowMessageAndStop)
{
    DeclareDecay();
    // An end time of 1e6 is far beyond what the test waits for, so the run ends by the stop and
    // not by itself.
    InitializeSimulatorTime(sim, 0.0, 1e6);
    std::atomic<int> messages{0};
    std::atomic<long> lastW{-1};
    platform::WindowDesc desc;
    desc.className = "test";
    const platform::HWND window = platform::CreateWindow(desc);
    platform::SetWindowProc(window, [&](platform::Message& m) -> platform::LRESULT {
        if (m.message == 0x8001) {
            // The wParam is stored before the count goes up, so whoever sees the new count also
            // sees its wParam.
            lastW = static_cast<long>(m.wParam);
            ++messages;
        }
        return 0;
    });
    StartSimulationWithHwnd(model, window, 0x8001);
    ASSERT_TRUE(WaitFor([&] { return Model0()->GetRunState() == RunRunning; }));
    // A caller waiting for the lock gets it while the run goes on.
    platform::SingleLock lock(GlobalSimulationMutex());
    EXPECT_TRUE(lock.Lock(kCommandLockWaitMs));
    lock.Unlock();
    // Calculate-once is refused while the run goes on.
    CalculateModelOnce(model);
    LogSnapshot log;
    ASSERT_TRUE(GetLogSnapshot(log));
    EXPECT_NE(log.lastLine.find("Error: Simulation Still running: Stop simulation first."), std::string::npos);
    EXPECT_EQ(Model0()->GetRunState(), RunRunning);
    EXPECT_EQ(StopSimulation(model), 1);
    // The wait pumps messages at each poll, because the window procedure that counts them is run
    // by this thread's message pump.
    ASSERT_TRUE(WaitFor([&] {
        platform::PumpMessages();
        return messages.load() == 1;
    }));
    EXPECT_EQ(lastW.load(), 1);
    EXPECT_EQ(Model0()->GetRunState(), RunStopRequested);
    // Read after the completion message, when the run no longer adds samples, so it is a firm mark
    // for the growth checked after the continue.
    const int before = Recorded("x")->GetRun(0)->GetSize();
    ContinueSimulationWithHwnd(model, window, 0x8001);
    // Stopped once it has gone on: a stop that comes first may end it
    // before its first step on a loaded machine.
    ASSERT_TRUE(WaitFor([&] { return Recorded("x")->GetRun(0)->GetSize() > before; }));
    StopSimulation(model);
    ASSERT_TRUE(WaitFor([&] {
        platform::PumpMessages();
        return messages.load() == 2;
    }));
    EXPECT_EQ(Recorded("x")->GetRunCount(), 1);  // continued, not a new run
    EXPECT_GT(Recorded("x")->GetRun(0)->GetSize(), before);
    platform::DestroyWindow(window);
}

TEST_F(ModelTest, StopAndContinueReportCompletionByCallback)
{
    DeclareDecay();
    InitializeSimulatorTime(sim, 0.0, 1e6);
    callbacks = 0;
    otherCallbacks = 0;
    StartSimulation(model, &CountCallback);
    // The stop is asked only once the run is seen running; with nothing running, StopSimulation
    // returns 0 and the check below would fail.
    ASSERT_TRUE(WaitFor([&] { return Model0()->GetRunState() == RunRunning; }));
    EXPECT_EQ(StopSimulation(model), 1);
    ASSERT_TRUE(WaitFor([] { return callbacks.load() == 1; }));
    EXPECT_EQ(Model0()->GetRunState(), RunStopRequested);
    const int before = Recorded("x")->GetRun(0)->GetSize();
    ContinueSimulation(model, &CountCallback);
    ASSERT_TRUE(WaitFor([&] { return Recorded("x")->GetRun(0)->GetSize() > before; }));
    StopSimulation(model);
    ASSERT_TRUE(WaitFor([] { return callbacks.load() == 2; }));
    EXPECT_EQ(Recorded("x")->GetRunCount(), 1);  // continued, not a new run
    EXPECT_GT(Recorded("x")->GetRun(0)->GetSize(), before);
    // Each run reports once: a second report would reach the model thread
    // before a third run, reported elsewhere, has ended.
    StartSimulation(model, &CountOtherCallback);
    ASSERT_TRUE(WaitFor([&] { return Model0()->GetRunState() == RunRunning; }));
    StopSimulation(model);
    ASSERT_TRUE(WaitFor([] { return otherCallbacks.load() == 1; }));
    EXPECT_EQ(callbacks.load(), 2);
}

TEST_F(ModelTest, OneStepAndCalculateOnce)
{
    DeclareDecay();
    std::atomic<int> messages{0};
    platform::WindowDesc desc;
    const platform::HWND window = platform::CreateWindow(desc);
    platform::SetWindowProc(window, [&](platform::Message&) -> platform::LRESULT {
        ++messages;
        return 0;
    });
    // The first step call on a fresh model only records the initial point. The second takes the
    // run up again and makes one step, giving the second sample, 1 - 0.01 = 0.99.
    OneSimulationStepWithHwnd(model, window, 0x8002);
    ASSERT_TRUE(WaitFor([&] {
        platform::PumpMessages();
        return messages.load() == 1;
    }));
    EXPECT_EQ(Model0()->GetRunState(), RunStopRequested);
    EXPECT_EQ(Recorded("x")->GetRun(0)->GetSize(), 1);  // only the initial point
    OneSimulationStepWithHwnd(model, window, 0x8002);
    ASSERT_TRUE(WaitFor([&] {
        platform::PumpMessages();
        return messages.load() == 2;
    }));
    EXPECT_EQ(Recorded("x")->GetRun(0)->GetSize(), 2);
    EXPECT_NEAR((*Recorded("x")->GetRun(0))[1], 0.99, 1e-12);
    // One evaluation: the rate follows the state.
    *GetIndepStates(sim) = 2.0;
    // The state was set by hand to 2.0, and one evaluation without a step must bring the rate to
    // -2.0.
    CalculateModelOnce(model);
    EXPECT_EQ(*GetIndepRates(sim), -2.0);
    platform::DestroyWindow(window);
}

TEST_F(ModelTest, TwoModelsRunAtOnce)
{
    DeclareDecay();
    InitializeSimulatorTime(sim, 0.0, 20.0);
    // The fixture prepares only the first simulator and model, so the second pair gets its method,
    // times, states and variables here, and is cleared at the end of the test.
    const int sim2 = CreateSimulator();
    SetIntegrationMethod(sim2, CreateEulerMethod(sim2));
    InitializeSimulatorTime(sim2, 0.0, 20.0);
    const int model2 = CreateModelWithSimulator("m2", sim2);
    ModelAllocateStatesAndRates(model2, 1, 0, 0, 0);
    *AddVariable(model2, "y0", 'I', 0, nullptr, 0, nullptr, nullptr) = 3.0;
    AddVariable(model2, "y", 's', 0, GetIndepStates(sim2), 0, nullptr, nullptr);
    AddDynamicInstruction(sim2, "inv", GetIndepRates(sim2), GetIndepStates(sim2), nullptr);
    PlotManagerAcquireVariableData(ModelFromIndex(model2)->GetPlotManager(), "y", GetMemorySpace(model2, "y"));
    callbacks = 0;
    StartSimulation(model, &CountCallback);
    StartSimulation(model2, &CountCallback);
    // Both runs report to the same counter, so 2 means that each has ended once.
    ASSERT_TRUE(WaitFor([] { return callbacks.load() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return !ModelFromIndex(model2)->IsRunUnderWay(); }));
    const SampleArray& y = *GetPlotManagerVariableDataList(ModelFromIndex(model2)->GetPlotManager())->Find("y")->GetRun(0);
    EXPECT_NEAR(y[100], 3.0 * std::pow(0.99, 100), 1e-12);
    ClearModel(model2);
}

TEST_F(ModelTest, NameLookupTable)
{
    ModelAllocateStatesAndRates(model, 0, 0, 0, 0);
    // The cells are static because the model keeps their addresses and is torn down by the fixture
    // only after this body has returned.
    static double m23[6], v31[3], v13[3], lit[1], slash[1];
    char n1[] = "x", n2[] = "v", n3[] = "w";
    VariableStructure r{};
    // One structure is refilled for all three variables. Each call must take what it needs from it
    // at once, as x, v and w are all looked up afterwards.
    r.name = n1; r.kind = 'V'; r.rows = 2; r.columns = 3; r.storage = m23;
    AddVariableStructure(model, &r);
    r.name = n2; r.rows = 3; r.columns = 1; r.storage = v31;
    AddVariableStructure(model, &r);
    r.name = n3; r.rows = 1; r.columns = 3; r.storage = v13;
    AddVariableStructure(model, &r);
    AddVariable(model, "a[1]", 'V', 0, lit, 0, nullptr, nullptr);
    AddVariable(model, "sub\\k", 'V', 0, slash, 0, nullptr, nullptr);
    const struct {
        const char* name;
        double* expected;
    } cases[] = {{"x[2,3]", m23 + 5}, {"v[3]", v31 + 2}, {"w[3]", nullptr}, {"x[0]", nullptr},
                 {"a[1]", lit},       {"sub`k", slash},  {"x", m23},       {"nothing", nullptr}};
    // Indices count from 1 and rows lie one after another: x[2,3] is cell (2 - 1) * 3 + (3 - 1) =
    // 5. A single index picks a row, so it fits the column v but not the row w. A name declared
    // with brackets, a[1], is found as it stands, and a backtick matches the backslash.
    for (const auto& c : cases) EXPECT_EQ(GetMemorySpace(model, c.name), c.expected) << c.name;
    // Nobody declared "time": the lookup answers it with the simulator's own time cell, and the
    // variable found for it has index -1 instead of a place among the declared ones.
    EXPECT_EQ(GetMemorySpace(model, "time"), GetSimulationTime(sim));
    int row, col;
    Variable* t = Model0()->FindVariable("time", row, col, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetIndex(), -1);
    std::vector<std::string> parts;
    Model0()->SplitHierarchicalName("a\\b\\", parts);
    // The separator at the end yields an empty last part; it is not swallowed.
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "b", ""}));
}

TEST_F(ModelTest, StorageCellsAndRefusals)
{
    ASSERT_EQ(ModelAllocateStatesAndRates(model, 3, 0, 0, 0), 1);
    double* base = GetInitialStates(sim);
    // Initial values added with null storage get the allocated cells in order, i0 to i2 at base +
    // 0 to base + 2.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(AddVariable(model, ("i" + std::to_string(i)).c_str(), 'I', 7, nullptr, 0, nullptr, nullptr), base + i);
    // Beyond the allocated cells: refused.
    EXPECT_EQ(AddVariable(model, "i3", 'I', 0, nullptr, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(AddVariable(model, "d", 'D', 0, nullptr, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(AddVariable(model, "bad", 'Z', 0, nullptr, 0, nullptr, nullptr), nullptr);
    int row, col;
    EXPECT_EQ(Model0()->FindVariable("i0", row, col, 1)->arithType, 0);  // type 7 is real
    EXPECT_EQ(AddVariable(-1, "x", 'V', 0, base, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(StopSimulation(model), 0);  // nothing runs
}

TEST_F(ModelTest, BrokenModelFilesFailWithoutCrash)
{
    // Each broken file is refused and says why as the last line of the log.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "Error loading model: the model file ends at line 1 before its header \"Model NAME version NUMBER\" is "
             "whole"},
        {"Model m version", "Error loading model: the model file ends at line 1 before its header \"Model NAME "
                            "version NUMBER\" is whole"},
        // A header of four words that are not the header's: the line and why.
        {"Model cool model version 1\n#DParam 1\n#real p\n",
         "Error in model file header at line 1: \"Model cool model version 1\" is not \"Model NAME version NUMBER\": "
         "NUMBER \"version\" is not a whole number"},
        {"Model cool version x\n#DParam 1\n#real p\n",
         "Error in model file header at line 1: \"Model cool version x\" is not \"Model NAME version NUMBER\": NUMBER "
         "\"x\" is not a whole number"},
        {"Model cool version 1.5\r\n",
         "Error in model file header at line 1: \"Model cool version 1.5\" is not \"Model NAME version NUMBER\": "
         "NUMBER \"1.5\" is not a whole number"},
        {"Model m version 1\n#DParam 1\n#bogus p\n",
         "Error in Parameter section at line 3: \"#bogus\" is not a type word (#real, #int, #bool, #string) at "
         "entry 1 of 1"},
        {"Model m version 1\n#DIncond 1\n#bogus p\n",
         "Error in Initial Value section at line 3: \"#bogus\" is not a type word (#real, #int, #bool, #string) at "
         "entry 1 of 1"},
        {"Model m version 1\n#DVariable 1\n#int v\n",
         "Error in Variables section at line 3: \"#int\" is not a type word of this section (#real) at entry 1 of 1"},
        {"Model m version 1\n#Dstate_ind 2\n#real x\n",
         "Error in Independent States section at line 4: the file ends before entry 2 of 2"},
        {"Model m version 1\n#DParam 1\n#real p\n#Edynamic 1\nmov P5 P0\n",
         "Error in instruction operand: P5 at line 5 of the #Edynamic section"},
        {"Model m version 1\n#DParam 1\n#real p\n#Edynamic 1\nmov P-1 P0\n",
         "Error in instruction operand: P-1 at line 5 of the #Edynamic section"},
        {"Model m version 1\n#DUnnamed 1\n#int\n",
         "Error in Unnamed Variables section at line 3: \"#int\" is not a type word of this section (#real) at "
         "entry 1 of 1"},
        {"Model m version 1\n#Edynamic 3\nmov U0 1\n",
         "Error in instruction operand: U0 at line 3 of the #Edynamic section"},
    };
    const auto lastLogLine = simtest::LastLogLine;
    // The process id in the name keeps test processes that run at the same time from writing each
    // other's file.
    const std::string file = ::testing::TempDir() + "broken_" + std::to_string(::getpid()) + ".l";
    for (const auto& c : cases) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before LoadModel opens it. Each case overwrites the one before.
        std::ofstream(file) << c.text;
        EXPECT_EQ(LoadModel(model, file.c_str()), 0) << c.text;
        EXPECT_EQ(lastLogLine(), std::string("Error: ") + c.error) << c.text;
    }
    EXPECT_EQ(LoadModel(model, (::testing::TempDir() + "missing.l").c_str()), 0);
    EXPECT_EQ(lastLogLine(), "Error: Error loading model");
    // The same model that refused every file above must still load a good one. The -1.5 is also a
    // negative number as an operand, which is accepted where the negative index P-1 was not.
    std::ofstream(file) << "Model m version 1\n#DVariable 1\n#real p\n#EInitial 1\nmov V0 -1.5\n";
    EXPECT_EQ(LoadModel(model, file.c_str()), 1);
    EXPECT_EQ(lastLogLine(), "Model loaded successfully");
}

}  // namespace
