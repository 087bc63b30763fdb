// The main library's MATLAB access over the fake link (and GNU Octave where
// it is installed), and texts handed over in doubles.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "matlink/tests/matlinktest.h"
#include "mycstring.h"
#include "simulator/matlab/matlabexports.h"
#include "simulator/matlab/matlablink.h"
#include "simulator/matlab/textexchange.h"
#include "simulatortest.h"

namespace {

std::string ProgramFolder()
{
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. A
    // failure returns -1 and gives an empty path. From "/a/b/test" the function returns "/a/b",
    // without the last slash.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string path(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(0, path.find_last_of('/'));
}

// Puts matrices into the fake link's workspace.
class FakeWorkspace {
public:
    // The loader keeps one instance of a library per process, so matrices stored through this
    // handle are visible to the link under test when it loads the same file. RTLD_LOCAL keeps the
    // fake's functions from being picked up by other libraries.
    FakeWorkspace() : library(::dlopen(KVX_MATLINK_FAKE, RTLD_NOW | RTLD_LOCAL))
    {
        EXPECT_NE(library, nullptr) << ::dlerror();
        reset = reinterpret_cast<void (*)(int)>(::dlsym(library, "FakeMatlinkReset"));
        send = reinterpret_cast<int (*)(const char*, const double*, int, int)>(::dlsym(library, "SendMatrixToMatlab"));
        if (reset) reset(0);
    }
    // This gives up only this object's reference; the library stays loaded while a link still
    // holds its own.
    ~FakeWorkspace() { ::dlclose(library); }
    void Put(const char* name, const double* values, int rows, int cols)
    {
        EXPECT_EQ(send(name, values, rows, cols), 1);
    }

private:
    void* library;
    void (*reset)(int) = nullptr;
    int (*send)(const char*, const double*, int, int) = nullptr;
};

class MatlabLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        ASSERT_EQ(link.Load(KVX_MATLINK_FAKE), 1);
    }
    // The fake is declared before the link, so it is built first and destroyed last, and the
    // library stays loaded for the link's whole life.
    FakeWorkspace fake;
    MatlabLink link;
};

TEST_F(MatlabLinkTest, AScalarGoesIntoTheElementAskedFor)
{
    const double five = 5;
    fake.Put("s", &five, 1, 1);
    std::vector<double> parameter(9, -1.0);
    int rows = 3, cols = 3;
    // The sizes are passed in as the room available and come back as the size in use. Element 5 of
    // a 3 x 3 parameter is row 1, column 2 (1 * 3 + 2). The other elements and the size stay as
    // they were.
    ASSERT_EQ(link.GetMatrix("s", parameter.data(), &rows, &cols, 5), 1);
    EXPECT_EQ(parameter, (std::vector<double>{-1, -1, -1, -1, -1, 5, -1, -1, -1}));
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(cols, 3);
    // Without an element (-1 is never a position) it fills the first one.
    ASSERT_EQ(link.GetMatrix("s", parameter.data(), &rows, &cols, -1), 1);
    // Without an element the scalar replaces the whole matrix, so the size shrinks to 1 x 1.
    EXPECT_EQ(parameter[0], 5);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(cols, 1);
    // A 1 x 1 parameter is filled directly.
    double scalar = 0;
    rows = cols = 1;
    // Element 5 lies outside a 1 x 1 parameter, yet the call succeeds because the element is
    // ignored at that size.
    ASSERT_EQ(link.GetMatrix("s", &scalar, &rows, &cols, 5), 1);
    EXPECT_EQ(scalar, 5);
    // An element outside the parameter is refused.
    rows = cols = 3;
    // The size is set back to 3 x 3 first, since the calls before left it at 1 x 1. Valid elements
    // are then 0 to 8, so 9 is the first one refused.
    EXPECT_EQ(link.GetMatrix("s", parameter.data(), &rows, &cols, 9), 0);
}

TEST_F(MatlabLinkTest, AVariableLargerThanTheRoomIsRefused)
{
    const double big[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    fake.Put("big", big, 3, 3);
    double room[4] = {-1, -1, -1, -1};
    int rows = 2, cols = 2;
    // Nine values don't fit into the four announced. The refusal comes before anything is written,
    // so the row count and the buffer keep their contents.
    EXPECT_EQ(link.GetMatrix("big", room, &rows, &cols, -1), 0);
    EXPECT_EQ(rows, 2);
    for (double value : room) EXPECT_EQ(value, -1);
}

TEST_F(MatlabLinkTest, StateSpaceSystemsAndRequestsGoThroughTheLinksOwnNames)
{
    const double a[1] = {-2}, b[1] = {1}, c[1] = {3}, d[1] = {0};
    ASSERT_EQ(link.SendABCD("H", a, b, c, d, 1, 1), 1);
    double ra, rb, rc, rd;
    int rows = 1, cols = 1;
    ASSERT_EQ(link.GetABCD("H", &ra, &rb, &rc, &rd, &rows, &cols), 1);
    EXPECT_EQ(ra, -2);
    EXPECT_EQ(rc, 3);
    // The A matrix of system H is stored under the name H_A, which requests and commands can use.
    // A request that raises an error in the engine returns 0.
    EXPECT_EQ(link.SendRequest("disp (H_A)"), 1);
    EXPECT_EQ(link.SendRequest("error ('no')"), 0);
    EXPECT_EQ(link.RunCommand("K = H_A'"), 1);
    EXPECT_EQ(link.GetRowsColumns("K", &rows, &cols), 1);
}

TEST(MatlabLinkLoad, ALibraryWithoutStartMatlabIsNeverKept)
{
    MatlabLink link;
    // This library exists and can be loaded but has no StartMatlab, so the refusal tests the check
    // for that function and not merely a failed load.
    EXPECT_EQ(link.Load((ProgramFolder() + "/libkorvexplatform.so").c_str()), 0);
    EXPECT_EQ(link.IsLoaded(), 0);
    EXPECT_EQ(link.Load("libmatlink-not-installed.so"), 0);
    // Without a library the calls return 0 at once, even for a null matrix.
    EXPECT_EQ(link.SendMatrix("x", nullptr, 0, 0), 0);
    EXPECT_EQ(link.RunCommand("x = x"), 0);
}

TEST(MatlabLinkOctave, AMatrixTransposedInTheEngineComesBack)
{
    MATLINK_REQUIRE_OCTAVE();
    simtest::UsePrivateProfile();
    MatlabLink link;
    ASSERT_EQ(link.Load(KVX_MATLINK), 1);
    // Matrices are passed row by row: 1 2 3 over 4 5 6. The transpose has the rows 1 4, 2 5 and 3
    // 6, so a mix-up of row and column order would show in the result.
    const double m[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(link.SendMatrix("M", m, 2, 3), 1);
    ASSERT_EQ(link.RunCommand("T = M';"), 1);
    double t[6];
    int rows = 3, cols = 2;
    ASSERT_EQ(link.GetMatrix("T", t, &rows, &cols, -1), 1);
    EXPECT_EQ(std::vector<double>(t, t + 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));
}

// The exports use the library's one link, loaded from the default library.
TEST(MatlabExports, LoadTheLinkOnFirstUse)
{
    simtest::UsePrivateProfile();
    FakeWorkspace fake;
    // The default library is a setting shared by the whole process, so it is put back at the end.
    // The checks in between are all EXPECT, because a failing ASSERT would return before the
    // restoring line.
    const std::string saved = MatlabLink::DefaultLibrary();
    MatlabLink::DefaultLibrary() = KVX_MATLINK_FAKE;
    double values[2] = {7, 8};
    // This call comes before StartMatlab on purpose: the export has to load the link by itself.
    EXPECT_EQ(MatlabSendMatrixToMatlab("v", values, 1, 2), 1);
    EXPECT_EQ(StartMatlab(), 1);
    EXPECT_EQ(MatlabExecute("w = v'"), 1);
    int rows = 0, cols = 0;
    EXPECT_EQ(MatlabGetRowsColumnsFromMatlab("w", &rows, &cols), 1);
    EXPECT_EQ(rows, 2);
    double back[2] = {0, 0};
    // The 1 x 2 vector became 2 x 1, and the sizes just fetched are passed on as the room in the
    // buffer.
    EXPECT_EQ(MatlabGetMatrixFromMatlab("w", back, &rows, &cols), 1);
    EXPECT_EQ(back[1], 8);
    EXPECT_EQ(MatlabRequest("disp (x)"), 0);
    MatlabLink::DefaultLibrary() = saved;
}

TEST(TextExchange, TextsTravelInDoublesAsIds)
{
    EXPECT_EQ(DoubleToCharPointer(0.0), nullptr);
    ReleaseCharPointerFromDouble(0.0);  // nothing
    // Zero means "no text", so reallocating from it simply allocates.
    const double first = ReallocateCharPointer(0.0, "first");
    ASSERT_NE(first, 0.0);
    EXPECT_STREQ(DoubleToCharPointer(first), "first");
    MyCString text("second");
    const double second = AllocateCharPointerFromCString(text);
    // Reallocation ends the old id and returns a new one instead of changing the text in place. A
    // caller must store the result; the old number then gives null.
    const double third = ReallocateCharPointer(first, "third");
    EXPECT_EQ(DoubleToCharPointer(first), nullptr);
    EXPECT_STREQ(DoubleToCharPointer(second), "second");
    EXPECT_STREQ(DoubleToCharPointer(third), "third");
    // A number that was not handed out is looked up and not found, so an arbitrary double is not
    // treated as an address.
    EXPECT_EQ(DoubleToCharPointer(0.5), nullptr);
    const double copy = AllocateCharPointer("copy");
    EXPECT_STREQ(DoubleToCharPointer(copy), "copy");
    // Texts live until they are released by id; the first one was already released by the
    // reallocation.
    for (double d : {second, third, copy}) ReleaseCharPointerFromDouble(d);
    EXPECT_EQ(DoubleToCharPointer(copy), nullptr);
}

}  // namespace
