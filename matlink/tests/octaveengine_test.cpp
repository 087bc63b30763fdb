// The link against GNU Octave itself (skipped where octave-cli is missing).

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "matlink/enginelink.h"
#include "matlink/tests/matlinktest.h"
#include "platform/profile.h"

using matlink::EngineLink;

namespace {

// Child processes of this process that run the engine.
int EngineChildren()
{
    // Returns -1 when /proc cannot be opened. A child that has ended but has not been waited for
    // still has its entry and is counted, so the count falls only once the parent has reaped it.
    int count = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc) return -1;
    // Entries without a readable stat file are passed over, which also covers a process that ends
    // between the listing and the opening.
    while (dirent* entry = ::readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...
        std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        // The name may itself contain parentheses, so it runs from the first opening to the last
        // closing one. From "1234 (octave-cli) S 99" this takes "octave-cli", and the scan after
        // it finds state S and parent 99.
        std::string comm = line.substr(line.find('(') + 1, close - line.find('(') - 1);
        int ppid = 0;
        char state = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
        // A prefix is compared because the program behind octave-cli may run under a longer name
        // that starts with octave.
        if (ppid == ::getpid() && comm.rfind("octave", 0) == 0) ++count;
    }
    ::closedir(proc);
    return count;
}

// Comparing bits tells apart what == cannot: a NaN is unequal even to itself, and -0.0 equals 0.0.
// Copying the bytes avoids the undefined behaviour of a pointer cast.
std::uint64_t Bits(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The inverse of Bits. It makes NaNs with a chosen payload, which no arithmetic expression yields
// reliably.
double FromBits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Each test starts an engine of its own, so variables left by one test are not visible to the
// next.
class OctaveLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fails and returns from SetUp when octave-cli is not on PATH. GoogleTest then leaves out
        // the test body, so no test runs without a started engine.
        MATLINK_REQUIRE_OCTAVE();
        matlinktest::UsePrivateProfile();
        ASSERT_EQ(link.Start(nullptr), 1) << "octave-cli did not start";
    }
    EngineLink link{matlink::OpenOctaveEngine};
};

TEST_F(OctaveLinkTest, AMatrixTransposedInTheEngineComesBack)
{
    const double sent[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(link.SendMatrix("M", sent, 2, 3), 1);
    // Prints the first column as a row. The array is 1 2 3 over 4 5 6, so the column is 1, 4; an
    // array taken as column-major would give 1, 2.
    const char* column = link.Request("disp (M(:, 1)')");
    ASSERT_NE(column, nullptr);
    EXPECT_STREQ(column, "   1   4\n");
    // Row-major in: the element of the first row and second column is 2.
    const char* element = link.Request("disp (M(1, 2))");
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element, "2\n");
    ASSERT_EQ(link.Execute("T = M';"), 1);
    double back[6];
    int rows = 3, cols = 2;
    ASSERT_EQ(link.GetMatrix("T", back, &rows, &cols), 1);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(cols, 2);
    EXPECT_EQ(std::vector<double>(back, back + 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));
}

// Covers the values that decimal text or a conversion would spoil: signed zero, the extremes, a
// subnormal, infinities, and NaNs that differ only in sign or payload.
TEST_F(OctaveLinkTest, EveryDoubleRoundTripsBitForBit)
{
    const std::vector<double> values = {0.1,
                                        -0.0,
                                        1.0 / 3.0,
                                        DBL_MAX,
                                        -DBL_MIN,
                                        std::numeric_limits<double>::denorm_min(),
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::quiet_NaN(),
                                        FromBits(0xfff8000000000000ull),
                                        FromBits(0x7ff4000000000123ull),
                                        std::nextafter(1.0, 2.0)};
    // The 12 values are sent as 3 x 4. The list's length has to remain a multiple of 3, or n / 3
    // would drop the last ones from the matrix while the loop below still compares them.
    const int n = static_cast<int>(values.size());
    ASSERT_EQ(link.SendMatrix("V", values.data(), 3, n / 3), 1);
    std::vector<double> back(values.size());
    int rows = 3, cols = n / 3;
    ASSERT_EQ(link.GetMatrix("V", back.data(), &rows, &cols), 1);
    for (int i = 0; i < n; ++i) EXPECT_EQ(Bits(back[i]), Bits(values[i])) << "element " << i;
}

// Above a thousand elements the values travel through a file.
TEST_F(OctaveLinkTest, LargeMatricesRoundTripBitForBit)
{
    // 300 x 50 is 15000 elements, well past the size at which the transfer goes through a file.
    const int rows = 300, cols = 50;
    std::vector<double> values(rows * cols);
    // A fixed seed makes a failure repeatable, and the unsigned multiplication wraps around by
    // definition instead of overflowing.
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    for (double& value : values) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        value = FromBits(state);  // every bit pattern: NaNs with payloads, Infs, subnormals
    }
    // Placed by hand so that a NaN with its quiet bit clear is present whatever the generator
    // produced. Such a NaN is easily altered when a value passes through floating-point
    // operations.
    values[7] = FromBits(0x7ff4000000000123ull);
    ASSERT_EQ(link.SendMatrix("L", values.data(), rows, cols), 1);
    EXPECT_STREQ(link.Request("printf ('%d %d', size (L))"), "300 50");
    std::vector<double> back(values.size());
    int r = rows, c = cols;
    ASSERT_EQ(link.GetMatrix("L", back.data(), &r, &c), 1);
    EXPECT_EQ(r, rows);
    EXPECT_EQ(c, cols);
    // ASSERT stops at the first difference; EXPECT could print thousands of messages for a single
    // fault in the order.
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(Bits(back[i]), Bits(values[i])) << "element " << i;
}

// Matrices made in the engine come back in the caller's row-major order
// whatever their kind, large ones through the transfer file: element (i, k)
// of the 100 x 60 matrix is i x 60 + k, or its parity for the logical one.
TEST_F(OctaveLinkTest, EngineMatricesOfEveryKindComeBackRowMajor)
{
    // With parity set, the matrix holds 1 where the counted value is odd and 0 where it is even.
    struct Case {
        const char* command;
        bool parity;
    };
    // Octave fills reshape column by column, so the transpose puts 0 to 59 in the first row and 60
    // to 119 in the second. The values up to 5999 are exact in int32 and single too, so no
    // tolerance is needed, and the complex case must deliver its real part.
    const Case cases[] = {
        {"X = reshape (0:5999, 60, 100)';", false},
        {"X = int32 (reshape (0:5999, 60, 100)');", false},
        {"X = single (reshape (0:5999, 60, 100)');", false},
        {"X = reshape (0:5999, 60, 100)' + 2i;", false},
        {"X = sparse (reshape (0:5999, 60, 100)');", false},
        {"X = mod (reshape (0:5999, 60, 100)', 2) == 1;", true},
        {"X = reshape (0:59, 6, 10)';", false},  // small: as hexadecimal text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(link.Execute(c.command), 1);
        int rows = 0, cols = 0;
        ASSERT_EQ(link.GetRowsColumns("X", &rows, &cols), 1);
        // Filled with -1, which no case contains, so an element that was never written is noticed.
        std::vector<double> back(static_cast<std::size_t>(rows) * cols, -1.0);
        ASSERT_EQ(link.GetMatrix("X", back.data(), &rows, &cols), 1);
        // One check for both shapes: 60 x 10 equals 100 x 6, and 6 x 10 equals 10 x 6. Swapped
        // sizes of 60 x 100 would compare 1000 with 360.
        EXPECT_EQ(cols * 10, rows * 6);
        for (int i = 0; i < rows; ++i)
            for (int k = 0; k < cols; ++k) {
                // The position in row-major order: row 1, column 1 of the large matrix is 61, and
                // the logical matrix holds 1 there.
                const int j = i * cols + k;
                ASSERT_EQ(back[j], c.parity ? j % 2 : j) << "element (" << i << ", " << k << ")";
            }
    }
}

// What is no matrix is refused, large or empty, and the engine is left with
// no open file and no helper variable.
TEST_F(OctaveLinkTest, ReadsRefuseWhatIsNoMatrixAndLeaveNothingBehind)
{
    // Characters, cells, three dimensions, a struct and an empty cell. The last has no elements,
    // so its refusal must depend on the class and not on the count.
    const char* refused[] = {"X = repmat ('a', 100, 60);", "X = num2cell (zeros (100, 60));",
                             "X = zeros (100, 60, 2);", "X = struct ('a', zeros (100, 60));", "X = {};"};
    for (const char* command : refused) {
        SCOPED_TRACE(command);
        ASSERT_EQ(link.Execute(command), 1);
        // The room is exactly 100 x 60, so the character and cell arrays of that size are refused
        // for their kind and not for lack of space.
        std::vector<double> room(6000, 7.0);
        int rows = 100, cols = 60;
        EXPECT_EQ(link.GetMatrix("X", room.data(), &rows, &cols), 0);
        EXPECT_EQ(link.GetRowsColumns("X", &rows, &cols), 0);
        EXPECT_EQ(room[0], 7.0);
    }
    // Too little room for a large matrix: nothing is written.
    ASSERT_EQ(link.Execute("X = ones (100, 60);"), 1);
    std::vector<double> room(5999, 7.0);
    // The room declared is 5900 elements and X has 6000.
    int rows = 100, cols = 59;
    EXPECT_EQ(link.GetMatrix("X", room.data(), &rows, &cols), 0);
    EXPECT_EQ(room[0], 7.0);
    // Empty matrices keep their sizes.
    ASSERT_EQ(link.Execute("E = zeros (0, 5000);"), 1);
    // Room for one element is enough, because 0 x 5000 has none to write; just the sizes are
    // reported.
    rows = 1, cols = 1;
    ASSERT_EQ(link.GetMatrix("E", room.data(), &rows, &cols), 1);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(cols, 5000);
    // Asked last, after refused, failed and successful reads alike: the first number counts open
    // files, the second the variables whose names begin with __kvx.
    EXPECT_STREQ(link.Request("printf ('%d %d', numel (fopen ('all')), numel (who ('__kvx*')))"), "0 0");
}

TEST_F(OctaveLinkTest, StateSpaceSystemsComeBackThroughSsdata)
{
    // exist gives 0 when nothing is called ss. Checking it first names the absent package instead
    // of failing later in SendABCD with a bare 0.
    if (std::string(link.Request("disp (exist ('ss'))")) == "0\n") GTEST_FAIL() << "Octave's control package is not installed: install the Debian package octave-control";
    const double a[4] = {0, 1, -2, -3}, b[2] = {0, 1}, c[2] = {1, 0}, d[1] = {0.25};
    ASSERT_EQ(link.SendABCD("G", a, b, c, d, 2, 2), 1);
    EXPECT_STREQ(link.Request("disp (class (G))"), "ss\n");
    double ra[4], rb[2], rc[2], rd[1];
    int rows = 2, cols = 2;
    ASSERT_EQ(link.GetABCD("G", ra, rb, rc, rd, &rows, &cols), 1);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(cols, 2);
    EXPECT_EQ(std::vector<double>(ra, ra + 4), std::vector<double>(a, a + 4));
    EXPECT_EQ(std::vector<double>(rb, rb + 2), std::vector<double>(b, b + 2));
    EXPECT_EQ(std::vector<double>(rc, rc + 2), std::vector<double>(c, c + 2));
    EXPECT_EQ(rd[0], 0.25);
}

TEST_F(OctaveLinkTest, FailuresGiveZeroAndTheEnginesErrorText)
{
    EXPECT_EQ(link.Execute("error ('Korvex:test', 'it went %s', 'wrong')"), 0);
    int ok = 1;
    // Copied into a string because the later Request reuses the buffer behind the returned
    // pointer.
    std::string text = link.Request("x = [1 2; 3]", &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_NE(text.find("error: "), std::string::npos) << text;
    EXPECT_NE(text.find("vertical dimensions mismatch"), std::string::npos) << text;
    // The engine must still answer normally after a command that did not even parse or evaluate.
    EXPECT_STREQ(link.Request("disp (1+1)"), "2\n");

    // Stays 3 through the refused reads below, which shows that none of them wrote to the output.
    double value = 3;
    int rows = 1, cols = 1;
    EXPECT_EQ(link.GetMatrix("undefinedName", &value, &rows, &cols), 0);
    EXPECT_EQ(link.GetMatrix("pi", &value, &rows, &cols), 0);  // a function, not a variable
    ASSERT_EQ(link.Execute("s = 'text'; c = {1}; z = [1+2i 3];"), 1);
    EXPECT_EQ(link.GetMatrix("s", &value, &rows, &cols), 0);
    EXPECT_EQ(link.GetMatrix("c", &value, &rows, &cols), 0);
    EXPECT_EQ(value, 3);
    double real[2];
    rows = 1, cols = 2;
    ASSERT_EQ(link.GetMatrix("z", real, &rows, &cols), 1);  // the real part, as the engine API gives
    EXPECT_EQ(real[0], 1);
    EXPECT_EQ(real[1], 3);
}

TEST_F(OctaveLinkTest, CommandsArePassedVerbatim)
{
    // Quotes, newlines and the wrapper's own words cannot break out of a command.
    ASSERT_EQ(link.Execute("q = 'it''s';\nr = \"end\"; % catch, end\nn = numel (q);"), 1);
    EXPECT_STREQ(link.Request("printf ('%s|%s|%d\\n', q, r, n)"), "it's|end|4\n");
}

TEST_F(OctaveLinkTest, AnEngineThatEndedIsStartedAgain)
{
    // The engine ends while running the command, so no result arrives and the call counts as
    // failed.
    EXPECT_EQ(link.Execute("exit"), 0);
    const double one = 1;
    EXPECT_EQ(link.SendMatrix("x", &one, 1, 1), 1);
    // The restart is the link's own affair: the count still shows the single start made in SetUp.
    EXPECT_EQ(link.StartCount(), 1);
}

// Uses no fixture, since the fixture's SetUp would already have started an engine, and needs no
// Octave installed.
TEST(OctaveLinkStart, AConfiguredPathWithoutAnEngineStartsNothing)
{
    matlinktest::UsePrivateProfile();
    ASSERT_TRUE(platform::WriteProfileString("tools\\simulator", "matlabPath", "/nonexistent/octave"));
    EngineLink link{matlink::OpenOctaveEngine};
    EXPECT_EQ(link.Start(nullptr), 0);
    EXPECT_EQ(link.Execute("1"), 0);
    // The setting is given back with a null value so that the unusable path does not stay behind
    // for the tests that follow.
    ASSERT_TRUE(platform::WriteProfileString("tools\\simulator", "matlabPath", nullptr));
}

// "matlabPath" names the program, its folder, or the folder above its bin.
class OctaveLinkPath : public ::testing::TestWithParam<const char*> {};

TEST_P(OctaveLinkPath, FindsTheProgram)
{
    MATLINK_REQUIRE_OCTAVE();
    matlinktest::UsePrivateProfile();
    // The process id keeps test processes that run at the same time out of each other's folders.
    const std::string root = ::testing::TempDir() + "matlink_octave_" + std::to_string(::getpid());
    std::filesystem::create_directories(root + "/bin");
    const std::string program = root + "/bin/octave-cli";
    // create_symlink throws when the name already exists, so a link left by an interrupted run has
    // to go first.
    std::filesystem::remove(program);
    std::filesystem::create_symlink(matlinktest::OctaveProgram(), program);
    // The parameter is appended to the root, so the empty one gives the folder above bin.
    const std::string setting = root + GetParam();
    ASSERT_TRUE(platform::WriteProfileString("tools\\simulator", "matlabPath", setting.c_str()));
    {
        // The inner block ends the link before the setting is cleared and the folder that its
        // program was started from is removed.
        EngineLink link{matlink::OpenOctaveEngine};
        EXPECT_EQ(link.Start(nullptr), 1) << setting;
        EXPECT_EQ(link.Execute("x = 1;"), 1);
    }
    ASSERT_TRUE(platform::WriteProfileString("tools\\simulator", "matlabPath", nullptr));
    // Removes the symbolic link itself, not the installed program it points to.
    std::filesystem::remove_all(root);
}

// Matched to the values below by index, so both lists must keep the same order. The values cannot
// serve as labels, because test names may not contain slashes.
const char* const kPathLabels[] = {"Program", "Folder", "FolderWithSlash", "Root"};

INSTANTIATE_TEST_SUITE_P(Settings, OctaveLinkPath, ::testing::Values("/bin/octave-cli", "/bin", "/bin/", ""),
                         [](const auto& info) { return std::string(kPathLabels[info.index]); });

// The released library ends its engine when it unloads.
TEST(OctaveLinkLibrary, TheEngineEndsWhenTheLibraryUnloads)
{
    MATLINK_REQUIRE_OCTAVE();
    matlinktest::UsePrivateProfile();
    // The later counts are compared with this one, so children that already exist do not disturb
    // the test.
    const int before = EngineChildren();
    // RTLD_LOCAL keeps the library's symbols out of the process's global scope, and the functions
    // are then looked up through this handle.
    void* library = ::dlopen(KVX_MATLINK, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    EXPECT_EQ(EngineChildren(), before);  // loading starts nothing
    auto start = reinterpret_cast<int (*)(const char*)>(::dlsym(library, "StartMatlab"));
    auto request = reinterpret_cast<const char* (*)(const char*)>(::dlsym(library, "Request"));
    auto stop = reinterpret_cast<int (*)()>(::dlsym(library, "StopMatlab"));
    ASSERT_TRUE(start && request && stop);
    ASSERT_EQ(start(nullptr), 1);
    EXPECT_STREQ(request("disp (1+1)"), "2\n");
    EXPECT_EQ(stop(), 0);
    EXPECT_EQ(EngineChildren(), before + 1);  // kept for the next start
    // Unloading runs the destructors of the library's static objects, and the link's destructor
    // ends the engine. It must also wait for the child, or the count below would still include it.
    ASSERT_EQ(::dlclose(library), 0);
    EXPECT_EQ(EngineChildren(), before);
}

}  // namespace
