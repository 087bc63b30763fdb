// The recorder: sample storage that grows without copying and is reused,
// the range kept lazily, the list's recording plan across every change of
// binding and runs, and binding the recorded names through the name index.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/samplestorage.h"
#include "simulatortest.h"

namespace {

std::uint64_t Bits(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(SampleStorageTest, LongRunKeepsEverySampleAndTheCapacityRule)
{
    SampleArray a;
    const int n = 300000;  // past the mapped size and past 2 MiB
    for (int i = 0; i < n; ++i) ASSERT_EQ(a.Add(i * 0.5), 1);
    EXPECT_EQ(a.GetCapacity(), 32768 * 10);
    for (int i = 0; i < n; i += 997) ASSERT_EQ(a[i], i * 0.5) << i;
    EXPECT_EQ(a[n - 1], (n - 1) * 0.5);
    a.KeepNewerHalf();
    ASSERT_EQ(a.GetSize(), n / 2);
    EXPECT_EQ(a.GetCapacity(), n / 2);
    EXPECT_EQ(a[0], (n / 2) * 0.5);
    a.Add(-1.0);  // grows again from the halved capacity
    EXPECT_EQ(a.GetCapacity(), n / 2 + 32768);
    EXPECT_EQ(a[n / 2], -1.0);
    SampleArray b;
    b.TakeOver(a);
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(b.GetSize(), n / 2 + 1);
    EXPECT_EQ(b[n / 2], -1.0);
    EXPECT_EQ(a.Add(2.0), 1);  // an emptied array grows afresh
    EXPECT_EQ(a[0], 2.0);
}

TEST(SampleStorageTest, FreedRunsAreReusedByTheNextOnes)
{
    auto run = std::make_unique<SampleArray>();
    for (int i = 0; i < 100000; ++i) run->Add(i);
    const std::size_t before = samplestorage::PooledBytes();
    run.reset();
    const std::size_t pooled = samplestorage::PooledBytes();
    EXPECT_GE(pooled, before + 100000 * sizeof(double));
    SampleArray next;
    for (int i = 0; i < 100000; ++i) next.Add(-i);
    EXPECT_LT(samplestorage::PooledBytes(), pooled);  // it grew into the freed buffer
    EXPECT_EQ(next[99999], -99999.0);
    EXPECT_EQ(next[4321], -4321.0);
    EXPECT_EQ(next.GetCapacity(), 32768 * 4);
}

// Whether the storage's range of slots (4 TiB of addresses) is reserved: a
// mapping that large in the process's map. Where the system refuses it (a
// limit on address space, some sanitizers), runs grow by remapping.
bool SlotRangeReserved()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx", &start, &end) == 2 && end - start >= (1ULL << 42)) return true;
    }
    return false;
}

TEST(SampleStorageTest, AGrowingRunNeverMoves)
{
    // Once past its first heap buffer a run stays where it is: no sample is
    // copied or remapped however long it grows. Without the range it may
    // move as it grows, and keeps every sample.
    SampleArray a;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.Add(i), 1);
    const double* at = a.GetData();
    const int n = 3000000;  // 24 MB, past several growth steps
    for (int i = 1000; i < n; ++i) ASSERT_EQ(a.Add(i), 1);
    const char* expected = std::getenv("KVX_TEST_SAMPLE_RANGE");  // set by the test below
    if (expected) {
        EXPECT_EQ(SlotRangeReserved(), std::string(expected) == "1");
    }
    if (SlotRangeReserved()) {
        EXPECT_EQ(a.GetData(), at);
    }
    for (int i = 0; i < n; i += 9973) ASSERT_EQ(a[i], i) << i;
    EXPECT_EQ(a[n - 1], n - 1);
}

// The same growth in a process whose address space is limited below the
// range: the fallback keeps every sample.
TEST(SampleStorageTest, AGrowingRunKeepsItsSamplesWithoutTheRange)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own mappings do not fit under the limit";
#else
    // Everything the child needs is made before the fork: other threads of
    // this process may hold the allocator's lock.
    std::vector<std::string> environment = {"KVX_TEST_SAMPLE_RANGE=0"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "KVX_TEST_SAMPLE_RANGE=", 22) != 0) environment.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* args[] = {"recording", "--gtest_filter=SampleStorageTest.AGrowingRunNeverMoves", nullptr};
    const rlimit limit{std::uint64_t(64) << 30, std::uint64_t(64) << 30};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setrlimit(RLIMIT_AS, &limit);
        ::execve("/proc/self/exe", const_cast<char* const*>(args), envp.data());
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST(SampleStorageTest, RunsSizedAtOnceSitSideBySideAndGrowPastTheirRoom)
{
    // 300 columns of 5000 points: sized once, recorded in lockstep, each
    // column in its own buffer of the one mapping; one column then records
    // past its room, and the others keep their samples when it moves.
    VariableDataList list;
    std::vector<double> cells(300);
    std::vector<VariableData*> columns;
    for (int c = 0; c < 300; ++c) columns.push_back(list.Acquire(("c" + std::to_string(c)).c_str(), &cells[c]));
    for (VariableData* d : columns) d->NewRun();
    list.SizeNewRuns(5000);
    std::vector<const double*> at;
    for (VariableData* d : columns) at.push_back(d->GetRun(0)->GetData());
    for (int c = 1; c < 300; ++c) EXPECT_GE(at[c] - at[c - 1], 5000) << c;
    for (int i = 0; i < 5000; ++i) {
        for (int c = 0; c < 300; ++c) cells[c] = c + i * 0.5;
        list.RecordLive();
    }
    for (int c = 0; c < 300; ++c) EXPECT_EQ(columns[c]->GetRun(0)->GetData(), at[c]) << c;
    SampleArray& grown = *columns[7]->GetRun(0);
    for (int i = 5000; i < 6000; ++i) ASSERT_EQ(grown.Add(7 + i * 0.5), 1);
    for (int i = 0; i < 6000; i += 7) ASSERT_EQ(grown[i], 7 + i * 0.5) << i;
    EXPECT_EQ(grown.GetCapacity(), 32768);
    for (int c = 0; c < 300; c += 13)
        for (int i = 0; i < 5000; i += 499) ASSERT_EQ((*columns[c]->GetRun(0))[i], c + i * 0.5) << c << " " << i;
    // Freed one by one, the last one taking the mapping with it.
    list.DeleteAll();
}

TEST(SampleStorageTest, OnlyEmptyRunsRecordingEveryPointAreSized)
{
    VariableDataList list;
    double x = 1.0, k = 2.0;
    VariableData* every = list.Acquire("x", &x);
    VariableData* once = list.Acquire("k", &k);
    VariableData* started = list.Acquire("y", &x);
    once->Bind(&k, 1);
    for (VariableData* d : {every, once, started}) d->NewRun();
    started->Record(3.0);
    const double* onceAt = once->GetRun(0)->GetData();
    const double* startedAt = started->GetRun(0)->GetData();
    list.SizeNewRuns(1 << 20);
    EXPECT_EQ(once->GetRun(0)->GetData(), onceAt);
    EXPECT_EQ(started->GetRun(0)->GetData(), startedAt);
    const double* everyAt = every->GetRun(0)->GetData();
    for (int i = 0; i < (1 << 20); ++i) ASSERT_EQ(every->GetRun(0)->Add(i), 1);
    EXPECT_EQ(every->GetRun(0)->GetData(), everyAt);
    EXPECT_EQ((*every->GetRun(0))[(1 << 20) - 1], (1 << 20) - 1);
}

int MappedAreas()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int count = 0;
    while (std::getline(maps, line)) ++count;
    return count;
}

TEST(SampleStorageTest, ManyRunsShareOneArea)
{
    // A model of thousands of recorded variables must not cost the system
    // an area per variable (their number is bounded).
    const int before = MappedAreas();
    std::vector<std::unique_ptr<SampleArray>> runs;
    for (int r = 0; r < 3000; ++r) {
        runs.push_back(std::make_unique<SampleArray>());
        for (int i = 0; i < 1000; ++i) runs.back()->Add(r + i * 0.25);
    }
    EXPECT_LT(MappedAreas() - before, 50);
    for (int r = 0; r < 3000; r += 101) EXPECT_EQ((*runs[r])[999], r + 999 * 0.25);
}

// The range after each step, as an update per sample gives it.
struct RangeCase {
    const char* label;
    std::vector<double> samples;
    int haveRange;
    double minimum, maximum;
};

class LazyRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(LazyRangeTest, MatchesTheRangeOfEverySample)
{
    const RangeCase& c = GetParam();
    VariableData d("x", nullptr);
    d.NewRun();
    for (double v : c.samples) d.Record(v);
    double lo = 1.0, hi = 1.0;
    EXPECT_EQ(d.GetMinimum(lo), c.samples.empty() ? 0 : 1);
    d.GetMaximum(hi);
    EXPECT_EQ(d.MinMaxValid(), c.haveRange);
    if (!c.haveRange) return;
    EXPECT_EQ(Bits(lo), Bits(c.minimum));
    EXPECT_EQ(Bits(hi), Bits(c.maximum));
}

INSTANTIATE_TEST_SUITE_P(
    Samples, LazyRangeTest,
    ::testing::Values(RangeCase{"empty", {}, 0, 0, 0}, RangeCase{"one", {2.5}, 1, 2.5, 2.5},
                      RangeCase{"nan_first", {NAN, 3.0, -1.0}, 1, -1.0, 3.0},
                      RangeCase{"only_nan", {NAN, NAN}, 0, 0, 0},
                      // The first of equal zeros stays.
                      RangeCase{"zero_then_negative_zero", {0.0, -0.0}, 1, 0.0, 0.0},
                      RangeCase{"negative_zero_then_zero", {-0.0, 0.0}, 1, -0.0, -0.0},
                      RangeCase{"infinities", {1.0, INFINITY, -INFINITY}, 1, -INFINITY, INFINITY}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.label; });

TEST(LazyRangeTest, FollowsRunsSwapsScaleAndRecordOnce)
{
    VariableData d("x", nullptr);
    d.NewRun();
    for (double v : {1.0, 5.0}) d.Record(v);
    d.NewRun();  // the pending samples of the old run count
    d.Record(-2.0);
    double lo, hi;
    d.GetMinimum(lo);
    d.GetMaximum(hi);
    EXPECT_EQ(lo, -2.0);
    EXPECT_EQ(hi, 5.0);
    d.Record(9.0);
    d.SwapRuns(0, 1);  // run 0 is now {1, 5}; 9 was recorded before the swap
    d.GetMaximum(hi);
    EXPECT_EQ(hi, 9.0);
    d.Record(7.0);
    d.Scale(-1.0);
    d.GetMinimum(lo);
    d.GetMaximum(hi);
    EXPECT_EQ(lo, -9.0);
    EXPECT_EQ(hi, 2.0);
    d.ClearLastRun();  // leaves {2, -9}
    d.GetMinimum(lo);
    d.GetMaximum(hi);
    EXPECT_EQ(lo, -9.0);
    EXPECT_EQ(hi, 2.0);

    VariableData once("p", nullptr);
    once.Bind(nullptr, 1);
    once.NewRun();
    once.Record(NAN);  // a NaN leaves the range invalid: the next value is taken
    once.Record(4.0);
    once.Record(6.0);
    EXPECT_EQ(once.GetRun(0)->GetSize(), 2);
    once.NewRun();  // the range stays valid: nothing more is recorded
    once.Record(8.0);
    EXPECT_EQ(once.GetRun(0)->GetSize(), 0);
}

TEST(RecordPlanTest, FollowsBindingRunsAndEntries)
{
    VariableDataList list;
    double a = 1.0, b = 10.0, c = 100.0, p = 7.0;
    VariableData* da = list.Acquire("a", &a);
    VariableData* db = list.Acquire("b", &b);
    VariableData* dp = list.Acquire("p", &p);
    list.Acquire("none", nullptr);
    dp->Bind(&p, 1);
    list.RecordLive();  // no runs yet: nothing
    EXPECT_EQ(da->GetRunCount(), 0);
    for (int i = 0; i < list.GetSize(); ++i) list.GetAt(i)->NewRun();
    list.RecordLive();
    a = 2.0;
    p = 8.0;
    list.RecordLive();
    db->Bind(&c, 0);  // rebound between points
    list.RecordLive();
    da->NewRun();  // a new run between points
    list.RecordLive();
    ASSERT_EQ(list.Release("b"), 1);  // deleted between points
    a = 3.0;
    list.RecordLive();
    VariableData* dc = list.Acquire("c", &c);  // added between points
    dc->NewRun();
    list.RecordLive();

    const SampleArray& older = *da->GetRun(1);
    ASSERT_EQ(older.GetSize(), 3);
    EXPECT_EQ(older[0], 1.0);
    EXPECT_EQ(older[2], 2.0);
    const SampleArray& newer = *da->GetRun(0);
    ASSERT_EQ(newer.GetSize(), 3);
    EXPECT_EQ(newer[0], 2.0);
    EXPECT_EQ(newer[2], 3.0);
    ASSERT_EQ(dp->GetRun(0)->GetSize(), 1);  // recorded once
    EXPECT_EQ((*dp->GetRun(0))[0], 7.0);
    EXPECT_EQ(list.Find("none")->GetRun(0)->GetSize(), 0);
    ASSERT_EQ(dc->GetRun(0)->GetSize(), 1);
    EXPECT_EQ((*dc->GetRun(0))[0], 100.0);
    double lo, hi;
    da->GetMinimum(lo);
    da->GetMaximum(hi);
    EXPECT_EQ(lo, 1.0);
    EXPECT_EQ(hi, 3.0);
}

TEST(RecordedNamesTest, FindTheFirstEntryAcrossDeletesAndRenames)
{
    VariableDataList list;
    VariableData* a = list.Acquire("a", nullptr);
    VariableData* b = list.Acquire("b", nullptr);
    for (int i = 0; i < 1000; ++i) list.Acquire(("n" + std::to_string(i)).c_str(), nullptr);
    EXPECT_EQ(list.Find("b"), b);
    EXPECT_STREQ(list.Find("n999")->GetName(), "n999");
    b->SetName("a");  // two entries of one name: the first in the list is found
    EXPECT_EQ(list.Find("a"), a);
    EXPECT_EQ(list.Find("b"), nullptr);
    EXPECT_EQ(list.Release("a"), 1);  // deletes the first
    EXPECT_EQ(list.Find("a"), b);
    EXPECT_EQ(list.Acquire("a", nullptr), b);
    EXPECT_EQ(b->referenceCount, 2);
    EXPECT_EQ(list.Release("b"), 0);
    EXPECT_EQ(list.Find(nullptr), nullptr);
    EXPECT_EQ(list.GetSize(), 1001);
    list.DeleteAll();
    EXPECT_EQ(list.Find("n5"), nullptr);
}

class BindingTest : public simtest::EulerModelTest {};

// Binding through the index gives every name the cell, unit and record-once
// flag that the look-up over the lists gives it.
TEST_F(BindingTest, IndexedBindingMatchesTheListSearch)
{
    ASSERT_EQ(ModelAllocateStatesAndRates(model, 2, 0, 0, 0), 1);
    static double m23[6], v31[3], lit[1], slash[1], par[1], twice[1];
    char nx[] = "x", nv[] = "v", unit[] = "m";
    VariableStructure r{};
    r.name = nx; r.kind = 'V'; r.rows = 2; r.columns = 3; r.storage = m23; r.unit = unit;
    AddVariableStructure(model, &r);
    r.name = nv; r.rows = 3; r.columns = 1; r.storage = v31; r.unit = nullptr;
    AddVariableStructure(model, &r);
    AddVariable(model, "a[1]", 'V', 0, lit, 0, nullptr, nullptr);
    AddVariable(model, "sub\\k", 'V', 0, slash, 0, nullptr, nullptr);
    AddVariable(model, "k", 'P', 0, par, 0, nullptr, nullptr);
    AddVariable(model, "s", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
    AddVariable(model, "s2", 's', 0, GetIndepStates(sim) + 1, 0, nullptr, nullptr);
    // The same name as a parameter: the plain variable comes first.
    AddVariable(model, "s2", 'P', 0, twice, 0, nullptr, nullptr);
    Model* m = ModelFromIndex(model);
    m->AddAliasName("s", "alias", 0);
    const char* names[] = {"x[2,3]", "v[3]", "w[3]", "x[0]", "a[1]", "sub`k", "x",     "k",
                           "s",      "s2",   "alias", "time", "nothing", "v[9]", "x[1,2]"};
    const int pm = m->GetPlotManager();
    for (const char* n : names) PlotManagerAcquireVariableData(pm, n, nullptr);
    m->BindRecordedData();
    VariableDataList& list = *GetPlotManagerVariableDataList(pm);
    for (const char* n : names) {
        VariableData* d = list.Find(n);
        ASSERT_NE(d, nullptr) << n;
        EXPECT_EQ(d->GetLive(), m->FindStorage(n)) << n;
        int row, col;
        Variable* v = m->FindVariable(n, row, col, 1);
        EXPECT_STREQ(d->GetUnitText(), v ? v->GetUnitName().c_str() : "") << n;
        EXPECT_EQ(d->GetRecordOnce(), v && v->kind == 'P' ? 1 : 0) << n;
    }
    EXPECT_EQ(list.Find("x[2,3]")->GetLive(), m23 + 5);
    EXPECT_EQ(list.Find("alias")->GetLive(), GetIndepStates(sim));
    EXPECT_EQ(list.Find("s2")->GetLive(), GetIndepStates(sim) + 1);
    EXPECT_EQ(list.Find("nothing")->GetLive(), nullptr);
    EXPECT_STREQ(list.Find("x")->GetUnitText(), "m");
}

}  // namespace
