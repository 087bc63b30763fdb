// Rows written while the run records them: the file holds the same text as
// one written after the run, whatever the columns do (short, record-once,
// a record-once column that takes samples until it holds a number, none
// bound) and however many threads format it, while the columns grow and
// move; a change to the runs after the first block is reported, a failed
// write stops the stream without holding up the run, a run shorter than a
// block starts no thread, and a stream whose threads cannot all be started
// keeps none.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "simulator/plots/variabledata.h"
#include "tools/korvex/csvstream.h"
#include "platform/tests/waitfor.h"
#include "tools/korvex/tests/failingnew.h"

namespace {

std::string FileText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TempFile(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/csvstream_" + std::to_string(::getpid()) + "_" + name;
}

struct Recorded {
    VariableDataList list;
    double time = 0.0, x = 1.0, k = 5.0, late = std::numeric_limits<double>::quiet_NaN();
    std::vector<VariableData*> columns;

    Recorded()
    {
        columns.push_back(list.Acquire("time", &time));
        columns.push_back(list.Acquire("x", &x));
        columns.push_back(list.Acquire("k", &k));        // record-once: one sample
        columns.push_back(list.Acquire("late", &late));  // record-once, a number only at point 40
        columns.push_back(list.Acquire("none", nullptr));
        columns[2]->Bind(&k, 1);
        columns[3]->Bind(&late, 1);
        for (VariableData* c : columns) c->NewRun();
    }
    void Point(int i)
    {
        time = i * 0.1;
        x = std::sin(i * 0.37) * 1e3;
        if (i == 40) late = 2.5;
        list.RecordLive();
    }
    // Each column's first run, and the most rows of any.
    std::vector<CsvColumn> Samples(int& rows) const
    {
        std::vector<CsvColumn> samples;
        for (VariableData* c : columns) {
            const SampleArray* run = c->GetRun(0);
            samples.push_back({run->GetData(), run->GetSize()});
            rows = std::max(rows, run->GetSize());
        }
        return samples;
    }
    // The text a writing after the run gives.
    std::string AfterTheRun() const
    {
        std::string text = "time,x,k,late,none\n";
        int rows = 0;
        const std::vector<CsvColumn> samples = Samples(rows);
        AppendCsvRows(text, samples, 0, rows);
        return text;
    }
    // What the stream wrote, with the rest written after the run.
    std::string Streamed(CsvStream::Outcome outcome, int& streamedRows) const
    {
        streamedRows = outcome.rows;
        int rows = 0;
        const std::vector<CsvColumn> samples = Samples(rows);
        if (!outcome.out) return "not opened";
        const bool ok = WriteCsvRows(*outcome.csv, samples, rows, 2, 0, outcome.rows);
        outcome.csv.reset();
        std::fclose(outcome.out);
        return ok ? "" : "failed";
    }
};

TEST(CsvStream, WritesWhatTheRunRecordsAsAWritingAfterIt)
{
    for (const int blockRows : {1, 3, 7, 64}) {
        Recorded run;
        const std::string file = TempFile("same.csv");
        CsvStream stream(file, "time,x,k,late,none\n", run.columns, blockRows);
        run.list.SetListener(&stream);
        for (int i = 0; i < 100; ++i) run.Point(i);
        run.list.SetListener(nullptr);
        CsvStream::Outcome outcome = stream.Finish();
        EXPECT_FALSE(outcome.broken);
        EXPECT_EQ(outcome.error, 0);
        int rows = 0;
        EXPECT_EQ(run.Streamed(std::move(outcome), rows), "");
        // Every whole block went out during the run: the record-once column
        // that waited for a number took a sample at every point until then.
        EXPECT_EQ(rows, 100 / blockRows * blockRows) << blockRows;
        EXPECT_EQ(FileText(file), run.AfterTheRun()) << blockRows << " rows a block";
        std::remove(file.c_str());
    }
}

TEST(CsvStream, ManyBlocksOnAnyNumberOfThreadsGiveTheSameText)
{
    // Past 512 samples every column moves out of its first buffer while
    // blocks before it are still being formatted.
    for (const int threads : {1, 2, 4}) {
        for (const int blockRows : {1, 7, 100}) {
            Recorded run;
            const std::string file = TempFile("many.csv");
            CsvStream stream(file, "time,x,k,late,none\n", run.columns, blockRows, threads);
            run.list.SetListener(&stream);
            for (int i = 0; i < 3000; ++i) run.Point(i);
            run.list.SetListener(nullptr);
            CsvStream::Outcome outcome = stream.Finish();
            EXPECT_FALSE(outcome.broken);
            int rows = 0;
            EXPECT_EQ(run.Streamed(std::move(outcome), rows), "");
            EXPECT_EQ(rows, 3000 / blockRows * blockRows);
            EXPECT_EQ(FileText(file), run.AfterTheRun()) << threads << " threads, " << blockRows << " rows a block";
            std::remove(file.c_str());
        }
    }
}

TEST(CsvStream, ARunClearedAndStoppedWhileBlocksAreFormattedIsWrittenAnew)
{
    Recorded run;
    const std::string file = TempFile("cleared.csv");
    CsvStream stream(file, "time,x,k,late,none\n", run.columns, 2, 4);
    run.list.SetListener(&stream);
    for (int i = 0; i < 2000; ++i) run.Point(i);
    // The samples the blocks came from are freed at once, and the run stops
    // with blocks still to format.
    for (VariableData* column : run.columns) column->ClearAllRuns();
    run.list.SetListener(nullptr);
    CsvStream::Outcome outcome = stream.Finish();
    EXPECT_TRUE(outcome.broken);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.rows, 2000);
    outcome.csv.reset();
    std::fclose(outcome.out);
    std::remove(file.c_str());
}

TEST(CsvStream, AFailedWriteStopsTheStreamWithoutHoldingUpTheRun)
{
    Recorded run;
    // Blocks large enough to be written at once, and far more of them than
    // the stream holds: were the run to wait for the writer it would wait
    // for ever.
    CsvStream stream("/dev/full", "time,x,k,late,none\n", run.columns, 2000, 2);
    run.list.SetListener(&stream);
    for (int i = 0; i < 40000; ++i) run.Point(i);
    run.list.SetListener(nullptr);
    CsvStream::Outcome outcome = stream.Finish();
    EXPECT_EQ(outcome.error, ENOSPC);
    outcome.csv.reset();
    if (outcome.out) std::fclose(outcome.out);
}

int Threads()
{
    int n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// The count once two looks a little apart agree: threads of earlier tests
// may still be leaving the list.
int SettledThreads()
{
    int n = Threads();
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int again = Threads();
        if (again == n) break;
        n = again;
    }
    return n;
}

// A thread just joined may still be listed while the kernel finishes its
// exit: the count, once it is at most `expected` or the wait has passed.
int ThreadsDownTo(int expected, std::chrono::milliseconds wait = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int n = Threads();
    while (n > expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        n = Threads();
    }
    return n;
}

TEST(CsvStream, AShortRunStartsNoThread)
{
    Recorded run;
    const std::string file = TempFile("nothread.csv");
    const int before = SettledThreads();
    CsvStream stream(file, "time,x,k,late,none\n", run.columns, 64, 4);
    run.list.SetListener(&stream);
    for (int i = 0; i < 63; ++i) run.Point(i);
    EXPECT_EQ(Threads(), before);
    run.Point(63);
    EXPECT_GT(Threads(), before);
    run.list.SetListener(nullptr);
    CsvStream::Outcome outcome = stream.Finish();
    EXPECT_EQ(ThreadsDownTo(before), before);
    EXPECT_EQ(outcome.rows, 64);
    outcome.csv.reset();
    std::fclose(outcome.out);
    std::remove(file.c_str());
}

TEST(CsvStream, NoMemoryToStartItsThreadsLeavesNoThreadForTheRestOfTheRun)
{
    // Each allocation in turn fails while the first block starts the
    // threads, and all after it on the recording thread: the stream either
    // goes on writing, or takes nothing and leaves no thread waiting.
    const int before = SettledThreads();
    for (int n = 1; n <= 40; ++n) {
        // The threads of the stream before have left.
        ASSERT_LE(ThreadsDownTo(before), before) << n;
        Recorded run;
        const std::string file = TempFile("nomemory.csv");
        std::remove(file.c_str());
        CsvStream stream(file, "time,x,k,late,none\n", run.columns, 64, 4);
        for (int i = 0; i < 64; ++i) run.Point(i);
        failingnew::allocations = 0;
        failingnew::failFrom = n;
        stream.PointRecorded(64);
        failingnew::failFrom = 0;
        run.list.SetListener(&stream);
        for (int i = 64; i < 300; ++i) run.Point(i);
        run.list.SetListener(nullptr);
        // A stream that goes on has its writing thread open the file; one
        // that took nothing has joined its threads, which then leave.
        int during = Threads();
        EXPECT_TRUE(platform::WaitFor([&] {
            during = Threads();
            return during <= before || ::access(file.c_str(), F_OK) == 0;
        })) << "allocation " << n << " failed";
        CsvStream::Outcome outcome = stream.Finish();
        EXPECT_EQ(outcome.error, 0) << "allocation " << n << " failed";
        if (!outcome.out) {
            EXPECT_LE(during, before) << "allocation " << n << " failed";
            continue;
        }
        int rows = 0;
        EXPECT_EQ(run.Streamed(std::move(outcome), rows), "") << n;
        EXPECT_EQ(FileText(file), run.AfterTheRun()) << "allocation " << n << " failed";
        std::remove(file.c_str());
    }
}

TEST(CsvStream, AShortRunLeavesTheFileAlone)
{
    Recorded run;
    const std::string file = TempFile("short.csv");
    std::remove(file.c_str());
    {
        CsvStream stream(file, "time,x,k,late,none\n", run.columns, 64);
        run.list.SetListener(&stream);
        for (int i = 0; i < 10; ++i) run.Point(i);
        run.list.SetListener(nullptr);
        const CsvStream::Outcome outcome = stream.Finish();
        EXPECT_EQ(outcome.out, nullptr);
        EXPECT_EQ(outcome.rows, 0);
    }
    EXPECT_NE(::access(file.c_str(), F_OK), 0);
}

TEST(CsvStream, AChangeOfTheRunsAfterTheFirstBlockIsReported)
{
    Recorded run;
    const std::string file = TempFile("changed.csv");
    CsvStream stream(file, "time,x,k,late,none\n", run.columns, 5);
    run.list.SetListener(&stream);
    for (int i = 0; i < 60; ++i) run.Point(i);
    run.columns[1]->HalveCurrentRun();
    for (int i = 60; i < 80; ++i) run.Point(i);
    run.list.SetListener(nullptr);
    CsvStream::Outcome outcome = stream.Finish();
    EXPECT_TRUE(outcome.broken);
    EXPECT_GT(outcome.rows, 0);
    std::fclose(outcome.out);
    outcome.out = nullptr;
    std::remove(file.c_str());
}

TEST(CsvStream, AFileThatCannotBeOpenedIsAFailure)
{
    Recorded run;
    CsvStream stream(TempFile("no/such/folder.csv"), "time,x,k,late,none\n", run.columns, 5);
    run.list.SetListener(&stream);
    for (int i = 0; i < 60; ++i) run.Point(i);
    run.list.SetListener(nullptr);
    const CsvStream::Outcome outcome = stream.Finish();
    EXPECT_EQ(outcome.error, ENOENT);
    EXPECT_EQ(outcome.out, nullptr);
}

}  // namespace
