// The table-file reader: both file forms, the row window, linear and
// second-order interpolation, the registry, and malformed files.

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/tables/tablefile.h"
#include "kerneltest.h"
#include "platform/tests/commalocale.h"
#include "platform/tests/linemutants.h"

namespace {

using kerneltest::EngineTest;
using kerneltest::Output;
using kerneltest::Outputs;

// A set environment variable wins over the directory compiled in, so the same binary can run
// against test data kept elsewhere. The path is not checked here: a wrong root shows up as a
// failed look-up in the test that uses it.
std::string TestData(const char* name)
{
    const char* root = std::getenv("KORVEX_TEST_DATA");
    std::string base = root ? root : KORVEX_TEST_DATA_DIR;
    return base + "/tables/" + name;
}

// The readers live in one process-wide registry, so what one test has loaded would still be
// buffered in the next. The fixture empties the registry on both sides of each test and gives each
// test its own directory for the files it writes.
class TableFileTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        FreeTableFiles();
        // The process id keeps test processes running at the same time apart, and the test name
        // keeps tests within one process apart.
        directory = std::filesystem::temp_directory_path() /
                    ("kvx_tablefile_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
    }
    void TearDown() override
    {
        // The readers are dropped before the directory is removed because a reader can still hold
        // its file open: a long file stays open until its last row has been read.
        FreeTableFiles();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    // Writes the text and returns the full path. An existing file of that name is replaced, which
    // several tests use to change a table under a reader.
    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = (directory / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a reader can open the path. Binary mode keeps carriage returns and odd bytes as
        // given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The value, or NaN when the look-up failed.
    double Value(const std::string& file, int column, double x, int kind = 1)
    {
        double out = -12345.0;
        // Anything but 1 counts as a failure here, both 0 (an error) and -1 (given up for a
        // waiting stop). The NaN makes every EXPECT_DOUBLE_EQ or EXPECT_NEAR on it fail, so
        // callers need no separate check.
        if (ReadTableValue(file.c_str(), column, x, &out, kind, &simulator) != 1) return std::nan("");
        return out;
    }

    std::filesystem::path directory;
};

TEST_F(TableFileTest, TextFormSkipsItsHeaderAndInterpolatesLinearly)
{
    const std::string file = TestData("threecolumns.txt");
    // Rows: (0, 1, 10) (1, 3, 20) (2, 7, 40) (4, 7, 0).
    struct Case {
        // Column 0 is x itself, so asking for it returns the argument. Outside the table the
        // nearest two rows are extended as a straight line: in column 2 the last rows (2, 40) and
        // (4, 0) have slope -20, so x = 5 gives 0 - 20 = -20 and x = 10 gives 0 - 6 * 20 = -120.
        // Before the start, x = -0.5 gives 10 - 0.5 * 10 = 5.
        int column;
        double x, expected;
    } cases[] = {
        {1, 0.0, 1.0},   {1, 0.5, 2.0},   {2, 1.5, 30.0},  {1, 1.0, 3.0},  {2, 3.0, 20.0},
        {0, 2.5, 2.5},   {1, -1.0, -1.0}, {2, -0.5, 5.0},  {1, 5.0, 7.0},  {2, 5.0, -20.0},
        {2, 10.0, -120.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Value(file, c.column, c.x), c.expected) << c.column << " " << c.x;
    // The same name and kind return the reader that the look-ups above went through, so these
    // counts describe a file already read, not a fresh reader.
    tableFile* reader = GetTableFile(file.c_str(), 1, &simulator);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->columnCount, 3);
    EXPECT_EQ(reader->headerLineCount, 5);
    EXPECT_EQ(reader->BufferedRowCount(), 4);
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(TableFileTest, CrLfLinesAndThePlainFormReadAlike)
{
    // The header form is a line "t", the number of columns, and one line per column name, here
    // five lines before the first row.
    const std::string crlf = Write("crlf.txt", "t\r\n3\r\n\"time\"\r\n\"a\"\r\n\"b\"\r\n0 1 10\r\n1 3 20\r\n2 7 40\r\n4 7 0\r\n");
    // The plain form has no header, so its first row gives the column count. Tabs and blanks both
    // separate numbers, and the last row has no line end: x = 5.5 extrapolates from that row, so
    // dropping it would change the result.
    const std::string plain = Write("plain.txt", "0\t1\t10\n1 3 20\n2 7 40\n4 7 0");
    for (double x : {-0.5, 0.25, 1.0, 1.75, 3.0, 5.5}) {
        EXPECT_DOUBLE_EQ(Value(crlf, 2, x), Value(TestData("threecolumns.txt"), 2, x)) << x;
        EXPECT_DOUBLE_EQ(Value(plain, 2, x), Value(TestData("threecolumns.txt"), 2, x)) << x;
    }
}

TEST_F(TableFileTest, NumbersAreReadWithADecimalPointWhateverTheLocale)
{
    const std::string file = Write("point.txt", "0 0.5\n1.5 2.25\n");
    double value = 0.0;
    bool active = false;
    {
        // The locale is held only for this block, so the comparison and its messages below run
        // after it has gone out of scope.
        platform::CommaLocale locale(LC_NUMERIC);
        active = locale.Active();
        value = Value(file, 1, 0.75);
    }
    // 0.75 lies halfway between the rows at 0 and 1.5, so the value is 0.5 + 0.5 * (2.25 - 0.5) =
    // 1.375. Every number involved but the first has a fraction, so a reader that stopped at the
    // point would miss it.
    EXPECT_DOUBLE_EQ(value, 0.5 + 0.5 * 1.75);
    // Without such a locale the check above proves nothing, so the test fails instead of passing
    // unproved.
    if (!active) GTEST_FAIL() << "no locale with a decimal comma is available: install the Debian package locales";
}

TEST_F(TableFileTest, AnArgumentOnARowGivesThatRowsValue)
{
    const std::string file = Write("rows.txt", "0 5\n1 -2\n3 8\n7 1\n");
    const double ys[] = {5.0, -2.0, 8.0, 1.0};
    const double xs[] = {0.0, 1.0, 3.0, 7.0};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(Value(file, 1, xs[i]), ys[i]) << xs[i];
    // Backwards as well as forwards.
    for (int i = 3; i >= 0; --i) EXPECT_DOUBLE_EQ(Value(file, 1, xs[i]), ys[i]) << xs[i];
}

// On uneven rows, at every row's x the linear kind gives that row's value
// bit for bit, whichever interval the reader reaches the row through: from
// below (the row ends an interval), from above and in random order. The
// table holds rows where the interpolation formula alone, ya + (x - xa) /
// (xb - xa) * (yb - ya) at x = xb, misses yb by a unit in the last place.
TEST_F(TableFileTest, AnArgumentOnARowOfUnevenRowsGivesThatRowsValueBitForBit)
{
    // Spacings from 0.05 to about 3, in no pattern.
    std::vector<double> xs = {-2.0};
    // The added 0.05 keeps x strictly rising even where the sine is near zero, so no two rows form
    // a step.
    for (int i = 1; i < 40; ++i) xs.push_back(xs.back() + 0.05 + std::fabs(std::sin(2.3 * i)) * 3.0);
    const int n = static_cast<int>(xs.size());
    std::vector<std::vector<double>> ys(3);
    std::ostringstream text;
    // Seventeen significant digits are enough for any double to be read back to the same bits;
    // with fewer, the bitwise comparison below would fail on the text and not on the reader.
    text.precision(17);
    for (int i = 0; i < n; ++i) {
        const double x = xs[static_cast<std::size_t>(i)];
        ys[0].push_back(std::sin(1.7 * x) * 1.3);
        ys[1].push_back(std::exp(0.31 * x) - 0.5);
        ys[2].push_back(1e-3 * std::cos(x * x));
        text << x << ' ' << ys[0].back() << ' ' << ys[1].back() << ' ' << ys[2].back() << '\n';
    }
    int formulaMisses = 0;
    for (const auto& column : ys)
        for (int i = 1; i < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const double xa = xs[k - 1], xb = xs[k], ya = column[k - 1], yb = column[k];
            // The quotient is exactly 1 at x = xb, so this is ya + (yb - ya). The difference is
            // rounded before the sum, which can leave the result one unit off yb.
            if (ya + (xb - xa) / (xb - xa) * (yb - ya) != yb) ++formulaMisses;
        }
    // Guards the test itself: if the formula alone hit every row, a reader without any special
    // handling of rows would pass too.
    ASSERT_GT(formulaMisses, 5) << "the table no longer holds rows the formula misses";
    const std::string file = Write("uneven.txt", text.str());
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    // Six visiting orders in the end: ascending, descending and four shuffles. The fixed seed
    // below repeats the same shuffles from run to run.
    std::vector<std::vector<int>> orders = {order, {order.rbegin(), order.rend()}};
    std::mt19937 random(5);
    for (int k = 0; k < 4; ++k) {
        std::shuffle(order.begin(), order.end(), random);
        orders.push_back(order);
    }
    // All columns and orders go through one reader, as the registry keys on name and kind, so each
    // look-up starts from wherever the previous one left it.
    for (int c = 1; c <= 3; ++c)
        for (const auto& visit : orders)
            for (int i : visit) {
                const double expected = ys[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(i)];
                const double x = xs[static_cast<std::size_t>(i)];
                EXPECT_EQ(kerneltest::Bits(Value(file, c, x)), kerneltest::Bits(expected))
                    << "column " << c << " at x " << x << ": " << Value(file, c, x) << " for " << expected;
            }
    EXPECT_TRUE(Outputs().empty());
}

// Rows that share an x are a step: the linear kind gives the first of
// their values at that x, whichever argument the reader saw before (coming
// back to the x from above found the later row first and failed).
TEST_F(TableFileTest, AnArgumentOnARepeatedXGivesItsFirstRowsValueFromEitherSide)
{
    const std::string file = Write("step.txt", "0 0\n1 1\n2 1\n2 5\n2 7\n3 6\n4 2\n");
    for (const double before : {-1.0, 0.5, 1.5, 2.0, 2.5, 3.5, 10.0}) {
        SCOPED_TRACE(before);
        // The result is dropped: this look-up only moves the reader to a place before, on or after
        // the step.
        Value(file, 1, before);
        EXPECT_DOUBLE_EQ(Value(file, 1, 2.0), 1.0);
        // Just past the step the interval starts at the last of the rows at 2, so the value is
        // halfway between 7 and 6. The middle row's 5 is never a result at either argument.
        EXPECT_DOUBLE_EQ(Value(file, 1, 2.5), 6.5);
    }
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(TableFileTest, ALongFileIsReadThroughAWindowOf1024Rows)
{
    std::string text;
    // Each row holds k and 3k + 1, so any x has a known value and the x in the buffer tells which
    // rows are held.
    for (int k = 1; k <= 5000; ++k) text += std::to_string(k) + " " + std::to_string(3 * k + 1) + "\n";
    const std::string file = Write("long.txt", text);
    tableFile* reader = GetTableFile(file.c_str(), 1, &simulator);
    ASSERT_NE(reader, nullptr);

    // Jumping to row 3000 leaves 511 rows before it and 512 after it in the window, 2489 to 3512,
    // so small steps either way need no further reading.
    EXPECT_DOUBLE_EQ(Value(file, 1, 3000.0), 9001.0);
    ASSERT_EQ(reader->BufferedRowCount(), 1024);
    EXPECT_EQ(reader->BufferedValue(0, 0), 2489.0);
    EXPECT_EQ(reader->BufferedValue(1023, 0), 3512.0);
    for (int row = 1; row < 1024; ++row) ASSERT_EQ(reader->BufferedValue(row, 0), reader->BufferedValue(row - 1, 0) + 1.0);
    // Rows remain after the window, so the file has to stay open for reading on.
    EXPECT_NE(reader->file, nullptr);

    // Forward within and past the window, with a fractional argument.
    EXPECT_DOUBLE_EQ(Value(file, 1, 3400.5), 3.0 * 3400.5 + 1.0);
    EXPECT_DOUBLE_EQ(Value(file, 1, 4321.25), 3.0 * 4321.25 + 1.0);

    // Back before the window: the file is read again from its start.
    EXPECT_DOUBLE_EQ(Value(file, 1, 100.0), 301.0);
    EXPECT_EQ(reader->BufferedValue(0, 0), 1.0);
    EXPECT_EQ(reader->BufferedValue(reader->BufferedRowCount() - 1, 0), 1024.0);

    // To the end (the file closes), beyond it, then back to the start.
    EXPECT_DOUBLE_EQ(Value(file, 1, 5000.0), 15001.0);
    // With the last row buffered there is nothing left to read. The look-up at 10 below shows that
    // a closed file is opened again when an earlier row is needed.
    EXPECT_EQ(reader->file, nullptr);
    // Beyond the end the last two rows are extended: 15001 + 1000 * 3 = 18001, and the buffer
    // still ends at row 5000.
    EXPECT_DOUBLE_EQ(Value(file, 1, 6000.0), 18001.0);
    EXPECT_EQ(reader->BufferedValue(reader->BufferedRowCount() - 1, 0), 5000.0);
    EXPECT_DOUBLE_EQ(Value(file, 1, 10.0), 31.0);
    EXPECT_EQ(reader->BufferedValue(0, 0), 1.0);
    EXPECT_EQ(reader->BufferedRowCount(), 1024);
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(TableFileTest, SecondOrderKindsMatchTheIndependentReference)
{
    const std::string file = TestData("uneven.txt");
    std::ifstream reference(TestData("secondorder_reference.txt"));
    ASSERT_TRUE(reference) << "secondorder_reference.txt";
    std::string line;
    int compared = 0;
    while (std::getline(reference, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        // The reference uses decimal points, so its parsing is tied to the classic locale and not
        // to the global one.
        fields.imbue(std::locale::classic());
        double x = 0.0, expected = 0.0;
        fields >> x >> expected;
        for (int kind : {2, 3}) EXPECT_NEAR(Value(file, 1, x, kind), expected, 1e-12) << "kind " << kind << " x " << x;
        ++compared;
    }
    // A reference file of comments alone would otherwise compare nothing and pass.
    EXPECT_GE(compared, 10);
}

// The second-order kinds smooth: they need not pass through the rows. Values 0, 4, 0 on three even
// rows give (0 + 8 + 0) / 4 = 2 at the middle one, where the linear kind gives 4.
TEST_F(TableFileTest, SecondOrderOnAnEvenGridGivesTheWeightedMeanAtARow)
{
    std::string text;
    std::vector<double> y;
    for (int k = 0; k < 12; ++k) {
        y.push_back(std::sin(0.7 * k) + 0.1 * k * k);
        char row[64];
        std::snprintf(row, sizeof row, "%d %.17g\n", 2 * k, y.back());
        text += row;
    }
    const std::string file = Write("even.txt", text);
    // Both neighbours of row i are needed, and the rows nearest the ends are left out.
    for (int i = 2; i <= 10; ++i) {
        const double expected = (y[i - 1] + 2.0 * y[i] + y[i + 1]) / 4.0;
        EXPECT_NEAR(Value(file, 1, 2.0 * i, 2), expected, 1e-12) << i;
        EXPECT_NEAR(Value(file, 1, 2.0 * i, 3), expected, 1e-12) << i;
    }
    // A straight line stays a straight line, inside and beyond the table.
    const std::string line = Write("line.txt", "0 1\n1 3\n2 5\n3 7\n4 9\n");
    for (double x : {-3.7, -1.0, 0.0, 0.3, 1.5, 2.9, 3.5, 4.0, 6.2})
        EXPECT_NEAR(Value(line, 1, x, 2), 1.0 + 2.0 * x, 1e-12) << x;
}

TEST_F(TableFileTest, SecondOrderNeedsFourRows)
{
    const std::string file = Write("three.txt", "0 1\n1 2\n2 4\n");
    // The same three rows fail for kind 2 and work for kind 1, so the lack of rows is a matter of
    // the kind and not of the file.
    EXPECT_TRUE(std::isnan(Value(file, 1, 0.5, 2)));
    EXPECT_DOUBLE_EQ(Value(file, 1, 0.5, 1), 1.5);
}

TEST_F(TableFileTest, TheRegistrySharesOneReaderPerNameAndKind)
{
    const std::string file = TestData("threecolumns.txt");
    tableFile* linear = GetTableFile(file.c_str(), 1, &simulator);
    tableFile* second = GetTableFile(file.c_str(), 2, &simulator);
    tableFile* third = GetTableFile(file.c_str(), 3, nullptr);
    ASSERT_TRUE(linear && second && third);
    EXPECT_NE(linear, second);
    EXPECT_NE(second, third);
    EXPECT_EQ(linear->GetKind(), 1);
    EXPECT_EQ(second->GetKind(), 2);
    EXPECT_EQ(third->GetKind(), 3);
    Simulator other;
    // The Simulator is not part of the key: another one, or none at all, gets the reader that
    // already exists.
    EXPECT_EQ(GetTableFile(file.c_str(), 1, &other), linear);
    EXPECT_EQ(TableFileRegistry::Instance().Count(), 3);
    // Creating a reader does not touch the file.
    EXPECT_EQ(GetTableFile("no such file.txt", 1, &simulator)->file, nullptr);
    EXPECT_EQ(GetTableFile(nullptr, 1, &simulator), nullptr);
    EXPECT_EQ(GetTableFile(file.c_str(), 0, &simulator), nullptr);
    EXPECT_EQ(GetTableFile(file.c_str(), 4, &simulator), nullptr);
    // Three kinds of one file plus the reader for the missing file. The null name and the kinds 0
    // and 4 were refused without leaving an entry.
    EXPECT_EQ(TableFileRegistry::Instance().Count(), 4);
    FreeTableFiles();
    EXPECT_EQ(TableFileRegistry::Instance().Count(), 0);
}

TEST_F(TableFileTest, FreeTableFilesMakesTheNextRequestReadTheFileAnew)
{
    const std::string file = Write("changing.txt", "0 1\n1 2\n");
    EXPECT_DOUBLE_EQ(Value(file, 1, 0.5), 1.5);
    Write("changing.txt", "0 10\n1 20\n");
    // Writing the file does not reach a reader that has already buffered its rows; only
    // FreeTableFiles makes the new text count.
    EXPECT_DOUBLE_EQ(Value(file, 1, 0.5), 1.5);  // still the buffered rows
    FreeTableFiles();
    EXPECT_DOUBLE_EQ(Value(file, 1, 0.5), 15.0);
}

// One file, one look-up and what must come of it. A case that fails has a message; a case that
// succeeds has none, but may have a warning.
struct MalformedCase {
    const char* name;
    const char* text;
    int column;
    double x;
    bool succeeds;
    double value;
    const char* message;  // the one error shown, or null; "%s" is the file name
    // Read only together with a warning; an error message is compared as kind 'e' whatever stands
    // here. Both trailing fields have defaults so that most cases can stop at the message.
    char kind = 'e';      // 'w' for a warning
    const char* warning = nullptr;
};

TEST_F(TableFileTest, MalformedFilesFailWithTheirMessage)
{
    // A first line of more numbers than a table has columns.
    std::string wide;
    // The cases keep a pointer into this string, so it must be complete before the array is built
    // and stay unchanged while the array is used.
    for (int i = 0; i < 70000; ++i) wide += "1 ";
    wide += "\n";
    // Equal x in the first or last two rows matters only where those rows are extended:
    // "firstequal" at x = 0 has no slope and fails, "firstequalsame" has identical rows and gives
    // their 2, and "stepinside" has its step between other rows and gives the first value, 1.
    // "cutshort" drops its incomplete row, and the single row left gives 2 at any x.
    const MalformedCase cases[] = {
        {"wide", wide.c_str(), 1, 0.0, false, 0,
         "Data File \"%s\" line 1 holds more than 65536 numbers, the most columns a table may have"},
        {"binary", "b\x01\x02\x03", 1, 0.0, false, 0, "Data File \"%s\" contains binary data, this is not supported"},
        {"word", "Time 1 2\n0 1 2\n", 1, 0.0, false, 0, "Data File \"%s\" contains 'e' as a separation character (line 1, which gives the column count by its numbers)"},
        {"emptyline", "\n0 1\n", 1, 0.0, false, 0, "Data File \"%s\" contains '\n' as a separation character (line 1, which gives the column count by its numbers)"},
        {"quote", "\"x\" 1\n", 1, 0.0, false, 0, "Data File \"%s\" contains '\"' as a separation character (line 1, which gives the column count by its numbers)"},
        {"commas", "1,2;3\n4 5 6\n", 1, 1.0, false, 0,
         "Error reading value from file. \"%s\" line 1: \"1,2;3\" is not a finite decimal number (the x of a row)"},
        {"badvalue", "0 1\n1 x\n", 1, 0.5, false, 0,
         "Error reading value from file. \"%s\" line 2: \"x\" is not a finite decimal number (a value of a row)"},
        {"badrowstart", "0 1\nx 2\n", 1, 0.0, false, 0,
         "Error reading value from file. \"%s\" line 2: \"x\" is not a finite decimal number (the x of a row)"},
        {"empty", "", 1, 0.0, false, 0, "Data File \"%s\" holds no numbers (line 1, which gives the column count by its numbers)"},
        {"blanks", "   ", 1, 0.0, false, 0, "Data File \"%s\" holds no numbers (line 1, which gives the column count by its numbers)"},
        {"nocount", "t\n", 1, 0.0, false, 0, "Data File \"%s\" line 2: the number of columns after \"t\" is not a whole number from 1 to 65536"},
        {"zerocolumns", "t\n0\n0 1\n", 0, 0.0, false, 0, "Data File \"%s\" line 2: the number of columns after \"t\" is not a whole number from 1 to 65536"},
        {"negativecolumns", "t\n-1\n0 1\n", 0, 0.0, false, 0, "Data File \"%s\" line 2: the number of columns after \"t\" is not a whole number from 1 to 65536"},
        {"hugecolumns", "t\n2147483647\n", 0, 0.0, false, 0, "Data File \"%s\" line 2: the number of columns after \"t\" is not a whole number from 1 to 65536"},
        {"headeronly", "t\n2\n\"a\"\n\"b\"\n", 1, 0.0, false, 0, "Data File \"%s\" holds no rows (it ends at line 5)"},
        {"column", "0 1\n1 2\n", 2, 0.5, false, 0,
         "Row size of table is smaller than desired: \"%s\" has 2 columns (the numbers of line 1), where column 2 is "
         "asked for"},
        {"negativecolumn", "0 1\n1 2\n", -1, 0.5, false, 0,
         "Row size of table is smaller than desired: \"%s\" has 2 columns (the numbers of line 1), where column -1 "
         "is asked for"},
        {"firstequal", "1 2\n1 3\n2 4\n", 1, 0.0, false, 0,
         "Error: First entries in table equal but columns are different. (\"%s\", its first two rows)"},
        {"lastequal", "0 1\n1 2\n1 3\n", 1, 2.0, false, 0,
         "Error: Last entries in table equal but columns are different. (\"%s\", its last two rows)"},
        {"firstequalsame", "1 2\n1 2\n2 4\n", 1, 0.0, true, 2.0, nullptr},
        {"stepinside", "0 0\n1 1\n2 1\n2 5\n3 6\n", 1, 2.0, true, 1.0, nullptr},
        {"cutshort", "0 2\n1\n", 1, 5.0, true, 2.0, nullptr, 'w',
         "the last row of the table file \"%s\" (line 2) is cut short: 1 of its 2 numbers; it is not read"},
        {"singlerow", "3 4 5\n", 2, -1.0, true, 5.0, nullptr},
        {"nan", "0 1\n1 2\n", 1, std::nan(""), true, std::nan(""), nullptr},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list is compared below, so an extra message fails a case just as a missing one
        // does.
        Outputs().clear();
        const std::string file = Write(std::string(c.name) + ".txt", c.text);
        double out = 0.0;
        int ok = ReadTableValue(file.c_str(), c.column, c.x, &out, 1, &simulator);
        EXPECT_EQ(ok, c.succeeds ? 1 : 0);
        // NaN is unequal to itself, so this case needs its own test.
        if (c.succeeds && std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(out));
        } else if (c.succeeds) {
            EXPECT_DOUBLE_EQ(out, c.value);
        }
        if (c.warning) {
            char expected[1024];
            std::snprintf(expected, sizeof expected, c.warning, file.c_str());
            EXPECT_EQ(Outputs(), (std::vector<Output>{{c.kind, expected}}));
        } else if (c.message) {
            char expected[1024];
            std::snprintf(expected, sizeof expected, c.message, file.c_str());
            EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', expected}}));
        } else {
            EXPECT_TRUE(Outputs().empty());
        }
        // The second-order kinds survive the same file.
        ReadTableValue(file.c_str(), c.column, c.x, &out, 2, &simulator);
        ReadTableValue(file.c_str(), c.column, c.x + 1.0, &out, 3, &simulator);
    }
}

TEST_F(TableFileTest, MissingFilesAndOverlongNamesFailQuietly)
{
    double out = 0.0;
    EXPECT_EQ(ReadTableValue((directory / "missing.txt").c_str(), 1, 0.0, &out, 1, &simulator), 0);
    // A single path component of 2100 characters is far beyond what common file systems accept, so
    // no such file can exist.
    std::string longName = (directory / std::string(2100, 'a')).string();
    EXPECT_EQ(ReadTableValue(longName.c_str(), 1, 0.0, &out, 1, &simulator), 0);
    EXPECT_TRUE(Outputs().empty());
    // Without a Simulator the reader shows nothing.
    const std::string file = Write("binary.txt", "binary");
    // The result is still 0: passing no Simulator silences the message, not the failure.
    EXPECT_EQ(ReadTableValue(file.c_str(), 1, 0.0, &out, 1, nullptr), 0);
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(TableFileTest, RandomBytesNeverBreakTheReader)
{
    std::mt19937 random(20240611);
    // Two rounds in three draw from these characters, which often form numbers, separators and the
    // header's "t", so the text gets deeper into the reader than raw bytes do. Every third round
    // uses all 256 byte values. The array's closing zero is left out of the draw.
    const char alphabet[] = "0123456789+-.eE \t\n\r,;tbxn";
    const double xs[] = {-1e9, -1.0, 0.0, 0.5, 2.0, 7.5, 1e9};
    for (int round = 0; round < 150; ++round) {
        std::string text;
        int length = static_cast<int>(random() % 200);
        for (int i = 0; i < length; ++i)
            text += round % 3 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % (sizeof alphabet - 1)];
        const std::string file = Write("random.txt", text);
        // Each round reuses one file name, so without this the first round's reader would answer
        // for all the later ones.
        FreeTableFiles();
        for (int kind = 1; kind <= 3; ++kind)
            for (double x : xs) {
                double out = 0.0;
                // Value and message are ignored, as random text may be a table or not. The test
                // fails by crashing or hanging.
                ReadTableValue(file.c_str(), static_cast<int>(random() % 4), x, &out, kind, &simulator);
            }
    }
    SUCCEED();
}

}  // namespace

// A stop waiting for the run makes a long read-ahead give up, for each kind
// and for a jump into the file as for its first read: the look-up says so
// (-1, no message), the reader keeps its place, and once no stop waits the
// same look-up reads on to the right value.
TEST_F(TableFileTest, AReadAheadGivesUpWhileAStopWaitsAndReadsOnAfterwards)
{
    std::string text;
    // Far more rows than the window holds, so reaching row 150000 takes a long read-ahead that can
    // be interrupted.
    const int rows = 200000;
    for (int i = 0; i < rows; ++i) text += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
    const std::string file = Write("long.txt", text);
    for (int kind = 1; kind <= 3; ++kind) {
        for (bool jump : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "kind " << kind << (jump ? ", a jump" : ", a first read"));
            FreeTableFiles();
            if (jump) {
                // Puts the reader at the start of the file with rows already buffered, so the next
                // look-up is a jump from there and not a first read.
                ASSERT_DOUBLE_EQ(Value(file, 1, 10.5, kind), 21.0);
            }
            const std::size_t said = Outputs().size();
            double out = -12345.0;
            // Stands for a thread waiting to stop the run. The check that follows is an EXPECT
            // because an ASSERT would leave the function with the count still raised.
            ++simulator.stopWaiters;
            EXPECT_EQ(ReadTableValue(file.c_str(), 1, 150000.5, &out, kind, &simulator), -1);
            --simulator.stopWaiters;
            EXPECT_EQ(out, -12345.0);
            EXPECT_EQ(Outputs().size(), said);
            tableFile* reader = GetTableFile(file.c_str(), kind, &simulator);
            ASSERT_NE(reader, nullptr);
            // The open file is what lets the reader go on from its place later.
            ASSERT_NE(reader->file, nullptr);
            const int n = reader->BufferedRowCount();
            ASSERT_GT(n, 0);
            // Given up well before the row asked for, with rows in file order.
            EXPECT_LT(reader->BufferedValue(n - 1, 0), 150000.0);
            // Rows one apart show that giving up neither skipped nor repeated a row.
            for (int r = 1; r < n; ++r) ASSERT_EQ(reader->BufferedValue(r, 0), reader->BufferedValue(r - 1, 0) + 1);
            EXPECT_DOUBLE_EQ(Value(file, 1, 150000.5, kind), 300001.0);
        }
    }
}

namespace {

// Every line of a full table mutated: each mutant is refused naming its
// line, read with a warning naming where the rows went wrong, read to the
// same values, or is a row deleted (a table without that row is a table).
TEST_F(TableFileTest, EveryMutatedLineIsRefusedWarnedOrReadTheSame)
{
    const std::string original = "0 0 1\n0.5 0.25 2\n1 1 4\n2 4 8\n3.5 12.25 -1e-3\n4 16 2.5e2\n";
    // Reads the text as a new table and returns 33 values for each of two columns, with everything
    // shown on the way put into said. The x step of 0.125 is exact in binary, so the loop reaches
    // 4.0 itself.
    auto sample = [&](const std::string& text, std::vector<Output>& said) {
        FreeTableFiles();
        Outputs().clear();
        const std::string file = Write("mutant.txt", text);
        std::vector<double> values;
        for (int column = 1; column <= 2; ++column)
            for (double x = 0.0; x <= 4.0; x += 0.125) {
                double out = 0.0;
                // A failure becomes a plain number and not NaN, since the vectors are compared
                // with == and a NaN would make equal results differ.
                values.push_back(ReadTableValue(file.c_str(), column, x, &out, 1, &simulator) == 1 ? out : -12345.0);
            }
        said = Outputs();
        return values;
    };
    std::vector<Output> said;
    const std::vector<double> expected = sample(original, said);
    ASSERT_TRUE(said.empty());
    int refused = 0, warned = 0;
    for (const linemutants::Mutant& m : linemutants::Mutants(original)) {
        SCOPED_TRACE("line " + std::to_string(m.line) + " " + m.what + ":\n" + m.text);
        const std::vector<double> values = sample(m.text, said);
        bool error = false, warning = false;
        for (const Output& o : said) {
            if (o.kind == 'e') {
                // An error must name the changed line itself, while a warning may name one up to
                // eight lines further on, where the rows were seen to go wrong.
                EXPECT_TRUE(linemutants::NamesLine(o.text, m.line)) << o.text;
                error = true;
            }
            if (o.kind == 'w') {
                bool named = false;
                for (int line = m.line; line <= m.line + 8; ++line) named = named || linemutants::NamesLine(o.text, line);
                EXPECT_TRUE(named) << o.text;
                warning = true;
            }
        }
        refused += error;
        // A mutant with both an error and a warning counts as refused only.
        warned += warning && !error;
        // A mutant read in silence must give the original values throughout. A deleted row is
        // exempt, because the rows around it are then joined by a line that may give other values.
        if (!error && !warning && m.what != "deleted") EXPECT_EQ(values, expected);
    }
    // Both kinds of slip are met.
    EXPECT_GT(refused, 10);
    EXPECT_GT(warned, 5);
}

}  // namespace
