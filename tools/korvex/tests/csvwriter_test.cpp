// The driver's CSV text: the text of every number, columns of different
// lengths, the same text from any number of threads and any buffer size,
// a stream that refuses the text, and no memory to start the threads with.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "tools/korvex/csvwriter.h"
#include "tools/korvex/tests/failingnew.h"

namespace {

// Formats straight into a string with no CsvWriter between, which makes it the reference the
// stream and thread tests compare with.
std::string Rows(const std::vector<CsvColumn>& columns, int first, int count)
{
    std::string text;
    AppendCsvRows(text, columns, first, count);
    return text;
}

TEST(CsvText, FieldsAreQuotedWhereTheirTextWouldSplitThem)
{
    // A comma, quote, newline or lone carriage return forces quotes, and inner quotes are doubled:
    // a field of one quote becomes four, two around the doubled one.
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"y", "y"},
        {"", ""},
        {"a b", "a b"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rlf", "\"cr\rlf\""},
    };
    for (const auto& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

TEST(CsvText, NumbersInTheirShortestExactForm)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Shortest means the fewest digits that read back as the same double, so the smallest denormal
    // is 5e-324 and 0.1 stays 0.1, while 1/3 needs sixteen digits.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.9999990000335408, "0.9999990000335408"},
        {-0.0019998991700415835, "-0.0019998991700415835"},
        {4.1666666666666674e-14, "4.1666666666666674e-14"},
        {1e21, "1e+21"},
        {123456789012.0, "123456789012"},
        {-2.2250738585072014e-308, "-2.2250738585072014e-308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        // One spelling whatever the sign bit (0/0 on x86 gives this one).
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rows({{&c.value, 1}}, 0, 1), std::string(c.text) + "\n") << c.text;
}

TEST(CsvText, ShortColumnsLeaveTheirCellsEmpty)
{
    const double a[] = {1, 2, 3}, b[] = {0.5}, d[] = {-1, -2};
    const std::vector<CsvColumn> columns{{a, 3}, {b, 1}, {nullptr, 0}, {d, 2}};
    // In the second row the first and last columns still have samples, so 2 and -2 stand around
    // two empty cells.
    EXPECT_EQ(Rows(columns, 0, 3), "1,0.5,,-1\n2,,,-2\n3,,,\n");
    EXPECT_EQ(Rows(columns, 1, 2), "2,,,-2\n3,,,\n");
    // Past the end of every column a row still has its three separators, so the field count holds.
    EXPECT_EQ(Rows(columns, 3, 1), ",,,\n");
}

// Writes through a stream in memory; the text, or "failed".
std::string Written(const std::vector<CsvColumn>& columns, int rows, int threads, int blockRows, std::size_t buffer)
{
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&data, &size);
    bool ok = false;
    {
        // The writer ends in this inner block, before fclose, so whatever it does on destruction
        // finds the stream still open.
        CsvWriter csv(out, buffer);
        ok = csv.Text("head\n") && WriteCsvRows(csv, columns, rows, threads, blockRows);
    }
    std::fclose(out);
    // data and size are settled by fclose, and the buffer is then the caller's to free.
    std::string text(data, size);
    std::free(data);
    return ok ? text : "failed";
}

TEST(CsvText, AnyThreadsBlocksAndBufferGiveTheSameText)
{
    // 7 columns of 200 rows, one of them shorter.
    std::vector<std::vector<double>> samples(7);
    std::vector<CsvColumn> columns;
    for (std::size_t c = 0; c < samples.size(); ++c) {
        // With c below 7, r * 7 + c differs for every cell, so a value in the wrong row or column
        // changes the text; column 3 ends early to leave 50 empty cells.
        for (int r = 0; r < (c == 3 ? 150 : 200); ++r) samples[c].push_back((r * 7 + c) / 3.0);
        // The pointer is taken once the column is full, since push_back may move the samples.
        columns.push_back({samples[c].data(), static_cast<int>(samples[c].size())});
    }
    const std::string expected = "head\n" + Rows(columns, 0, 200);
    // The cases include uneven splits, such as 7 rows giving 28 blocks and a last one of 4, a
    // block larger than the data, and buffers smaller than a line.
    const struct {
        int threads, blockRows;
        std::size_t buffer;
    } cases[] = {{1, 0, 1 << 20}, {4, 0, 1 << 20}, {4, 3, 1 << 20}, {3, 7, 16}, {2, 1000, 1}, {8, 1, 64}};
    for (const auto& c : cases)
        EXPECT_EQ(Written(columns, 200, c.threads, c.blockRows, c.buffer), expected)
            << c.threads << " threads, " << c.blockRows << " rows a block, buffer " << c.buffer;
    EXPECT_EQ(Written(columns, 0, 4, 3, 64), "head\n");
}

TEST(CsvText, NoMemoryWhileTheThreadsStartLeavesTheirShareToThoseStarted)
{
    std::vector<double> samples(100);
    for (int r = 0; r < 100; ++r) samples[r] = r / 7.0;
    const std::vector<CsvColumn> columns{{samples.data(), 100}, {samples.data(), 60}};
    const std::string expected = Rows(columns, 0, 100);
    // Each allocation in turn fails, and all after it: the ring's, a thread's
    // or the list of threads'.
    for (int n = 1; n <= 12; ++n) {
        char* data = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&data, &size);
        bool ok = false;
        try {
            // The count carries over from the round before, so it is cleared before arming. Only
            // the pipeline's construction on this thread meets failures; they are switched off
            // before anything is written.
            failingnew::allocations = 0;
            failingnew::failFrom = n;
            CsvPipeline pipeline(columns, 0, 100, 3, 4);
            failingnew::failFrom = 0;
            CsvWriter csv(out);
            ok = pipeline.WriteAll(csv) && csv.Drain();
        } catch (const std::bad_alloc&) {
            // Disarmed first, as the checks further down allocate too. A constructor that gives up
            // is allowed, so the expected text is put in for those shared checks.
            failingnew::failFrom = 0;
            ok = true;
            std::fputs(expected.c_str(), out);
        }
        std::fclose(out);
        EXPECT_TRUE(ok) << n;
        EXPECT_EQ(std::string(data, size), expected) << "allocation " << n << " failed";
        std::free(data);
    }
}

TEST(CsvText, AFullDeviceIsAFailure)
{
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // Unbuffered, so the device's refusal comes back from the write itself and not first at
    // fclose; this has to precede any other use of the stream.
    std::setvbuf(full, nullptr, _IONBF, 0);
    // At 5 bytes a row this is 5000 bytes against a buffer of 64, so writing must start long
    // before the end.
    std::vector<double> samples(1000, 0.25);
    errno = 0;
    {
        CsvWriter csv(full, 64);
        EXPECT_FALSE(WriteCsvRows(csv, {{samples.data(), 1000}}, 1000, 2, 10));
        // Once failed, it stays failed.
        EXPECT_FALSE(csv.Text("more") && csv.Drain());
    }
    // errno was cleared above and is kept per thread, so the cause must reach the calling thread
    // and outlast the writer's destruction.
    EXPECT_EQ(errno, ENOSPC);
    std::fclose(full);
}

}  // namespace
