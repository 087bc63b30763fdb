// The link's rules over the in-memory engine: start counting, identifiers,
// room checks, missing variables and failed evaluations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matlink/enginelink.h"
#include "matlink/fakeengine.h"
#include "matlink/tests/matlinktest.h"

using matlink::EngineLink;
using matlink::EngineMatrix;

namespace {

// Each test gets its own link, but the fake engine's settings and log are shared by the whole
// process, so SetUp has to reset them or one test would read another's log.
class FakeLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        matlinktest::UsePrivateProfile();
        matlink::ResetFakeEngine();
    }
    // Returns the live log, not a snapshot: a test that compares before and after has to copy the
    // string first.
    const std::string& Log() { return matlink::FakeSettings().log; }
    EngineLink link{matlink::OpenFakeEngine};
};

// Start reports success as 1 whatever the count, while Stop reports the starts still outstanding:
// two starts give 1 and then 0, and a further stop stays at 0 instead of going negative.
TEST_F(FakeLinkTest, StartsAreCountedAndTheLastStopLetsGo)
{
    EXPECT_EQ(link.Stop(), 0);  // nothing attached
    EXPECT_EQ(link.Start("-x y"), 1);
    EXPECT_EQ(link.Start(nullptr), 1);
    EXPECT_EQ(link.StartCount(), 2);
    EXPECT_EQ(link.Stop(), 1);
    EXPECT_EQ(link.Stop(), 0);
    EXPECT_EQ(link.Stop(), 0);
    // The engine is reused: a new start attaches to it again.
    EXPECT_EQ(link.Start(nullptr), 1);
    EXPECT_EQ(link.StartCount(), 1);
    // One opening covers three starts, so dropping to a count of zero did not close the engine.
    EXPECT_EQ(matlink::FakeSettings().opened, 1);
    // rfind with position 0 matches only at the beginning, so the options of the first start must
    // be the first thing logged.
    EXPECT_EQ(Log().rfind("open -x y\n", 0), 0u);
}

TEST_F(FakeLinkTest, WithoutAnEngineEveryExportGivesZero)
{
    matlink::FakeSettings().failStart = true;
    double values[4] = {1, 2, 3, 4};
    int rows = 2, cols = 2;
    EXPECT_EQ(link.Start(nullptr), 0);
    // Sending and reading attach to an engine on demand, so these calls try to open one
    // themselves, fail the same way and leave the count at 0.
    EXPECT_EQ(link.SendMatrix("M", values, 2, 2), 0);
    EXPECT_EQ(link.GetMatrix("M", values, &rows, &cols), 0);
    EXPECT_EQ(link.GetRowsColumns("M", &rows, &cols), 0);
    EXPECT_EQ(link.Execute("M = M;"), 0);
    EXPECT_EQ(link.Request("disp (M)"), nullptr);
    EXPECT_EQ(link.StartCount(), 0);
}

TEST_F(FakeLinkTest, RowMajorArraysBecomeColumnMajorMatricesAndComeBack)
{
    const double sent[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(link.SendMatrix("M", sent, 2, 3), 1);
    // The engine's first column is 1, 4.
    ASSERT_EQ(link.Execute("T = M'"), 1);
    // Rows and columns go in as the room offered and come out as the size read. T is 3 x 2, so it
    // needs 6 elements while 3 x 1 offers 3.
    double column[3] = {0, 0, 0};
    int rows = 3, cols = 1;
    ASSERT_EQ(link.GetMatrix("T", column, &rows, &cols), 0);  // 6 values do not fit 3
    rows = 3, cols = 2;
    double transposed[6];
    ASSERT_EQ(link.GetMatrix("T", transposed, &rows, &cols), 1);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(cols, 2);
    EXPECT_EQ(std::vector<double>(transposed, transposed + 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    double back[6];
    rows = 2, cols = 3;
    ASSERT_EQ(link.GetMatrix("M", back, &rows, &cols), 1);
    EXPECT_EQ(std::vector<double>(back, back + 6), std::vector<double>(sent, sent + 6));
}

TEST_F(FakeLinkTest, ALargerEngineMatrixIsNeverWritten)
{
    matlink::PutFakeMatrix("Big", EngineMatrix{3, 3, std::vector<double>(9, 7.0)});
    // The room declared is 2 x 2, which is 4 elements. The fifth is a guard that would show a
    // write past the declared room.
    double room[5] = {-1, -1, -1, -1, -1};
    int rows = 2, cols = 2;
    EXPECT_EQ(link.GetMatrix("Big", room, &rows, &cols), 0);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(cols, 2);
    for (double value : room) EXPECT_EQ(value, -1);
    // The same elements in another shape fit.
    rows = 9, cols = 1;
    // Room is judged by the product, not by each side: 9 x 1 holds the 9 elements of a 3 x 3
    // matrix, and the true shape is reported back.
    double exact[9];
    EXPECT_EQ(link.GetMatrix("Big", exact, &rows, &cols), 1);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(cols, 3);
}

TEST_F(FakeLinkTest, AMissingVariableGivesZeroAndKeepsTheOutputs)
{
    double value = 5;
    int rows = 1, cols = 1;
    EXPECT_EQ(link.GetMatrix("nothing", &value, &rows, &cols), 0);
    EXPECT_EQ(link.GetRowsColumns("nothing", &rows, &cols), 0);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(cols, 1);
    EXPECT_EQ(link.GetMatrix("nothing", &value, nullptr, &cols), 0);
}

struct BadName {
    const char* label;
    const char* name;
};

// Takes the fixture's link and reset from FakeLinkTest and runs the one test body once per bad
// name.
class FakeLinkNameTest : public FakeLinkTest, public ::testing::WithParamInterface<BadName> {};

// Only identifiers reach engine commands: nothing else is sent, read or evaluated.
TEST_P(FakeLinkNameTest, IsRefusedBeforeTheEngineSeesIt)
{
    const char* name = GetParam().name;
    double values[4] = {1, 2, 3, 4};
    int rows = 1, cols = 1;
    ASSERT_EQ(link.Start(nullptr), 1);
    // Copied after Start, so the opening is already logged and a later difference could come only
    // from the five refused calls.
    const std::string before = Log();
    EXPECT_EQ(link.SendMatrix(name, values, 1, 1), 0);
    EXPECT_EQ(link.GetMatrix(name, values, &rows, &cols), 0);
    EXPECT_EQ(link.GetRowsColumns(name, &rows, &cols), 0);
    EXPECT_EQ(link.SendABCD(name, values, values, values, values, 1, 1), 0);
    EXPECT_EQ(link.GetABCD(name, values, values, values, values, &rows, &cols), 0);
    EXPECT_EQ(Log(), before);
}

// At 64 letters the name is well formed and refused for its length alone. It lives at namespace
// scope because BadName keeps just the pointer to its characters.
const std::string kLongName(64, 'a');

// The label, not the name, becomes part of the test's name, since GoogleTest accepts only letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Names, FakeLinkNameTest,
                         ::testing::Values(BadName{"Null", nullptr}, BadName{"Empty", ""},
                                           BadName{"Command", "x; system ('rm -rf ~')"}, BadName{"Blank", "a b"},
                                           BadName{"Digit", "1a"}, BadName{"Underscore", "_a"},
                                           BadName{"TooLong", kLongName.c_str()}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(FakeLinkTest, SizesAndPointersAreChecked)
{
    double values[4] = {1, 2, 3, 4};
    EXPECT_EQ(link.SendMatrix("M", values, -1, 2), 0);
    EXPECT_EQ(link.SendMatrix("M", nullptr, 2, 2), 0);
    // The product is 2^40 elements, too many for a 32-bit int, so the size must be refused before
    // it is used to read from the four values.
    EXPECT_EQ(link.SendMatrix("M", values, 1 << 20, 1 << 20), 0);
    // A null pointer is accepted when there is nothing to read: 0 x 3 has no elements but still
    // creates M with that shape.
    EXPECT_EQ(link.SendMatrix("M", nullptr, 0, 3), 1);
    int rows = 5, cols = 5;
    EXPECT_EQ(link.GetMatrix("M", nullptr, &rows, &cols), 1);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(cols, 3);
    // M is empty and would fit into any room, and -1 times -1 is a positive 1, so the refusal has
    // to come from the signs themselves.
    rows = -1;
    cols = -1;
    EXPECT_EQ(link.GetMatrix("M", values, &rows, &cols), 0);
}

TEST_F(FakeLinkTest, StateSpaceSystemsTravelAsFourMatrices)
{
    // A is 2 x 2, B is 2 x 1, C is 1 x 2 and D is 1 x 1. The two sizes passed and returned are
    // those of A.
    const double a[4] = {0, 1, -2, -3}, b[2] = {0, 1}, c[2] = {1, 0}, d[1] = {0.5};
    ASSERT_EQ(link.SendABCD("G", a, b, c, d, 2, 2), 1);
    EXPECT_NE(Log().find("eval G = ss (G_A, G_B, G_C, G_D);"), std::string::npos);
    int rows = 0, cols = 0;
    ASSERT_EQ(link.GetRowsColumns("G_B", &rows, &cols), 1);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(cols, 1);

    double ra[4], rb[2], rc[2], rd[1];
    rows = 2, cols = 2;
    ASSERT_EQ(link.GetABCD("G", ra, rb, rc, rd, &rows, &cols), 1);
    EXPECT_NE(Log().find("eval [G_A, G_B, G_C, G_D] = ssdata (G);"), std::string::npos);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(cols, 2);
    EXPECT_EQ(std::vector<double>(ra, ra + 4), std::vector<double>(a, a + 4));
    EXPECT_EQ(std::vector<double>(rb, rb + 2), std::vector<double>(b, b + 2));
    EXPECT_EQ(std::vector<double>(rc, rc + 2), std::vector<double>(c, c + 2));
    EXPECT_EQ(rd[0], 0.5);

    // Room for a first-order system only: nothing is written.
    double small[1] = {-1};
    rows = 1, cols = 1;
    EXPECT_EQ(link.GetABCD("G", small, small, small, small, &rows, &cols), 0);
    EXPECT_EQ(small[0], -1);
    EXPECT_EQ(rows, 1);
}

TEST_F(FakeLinkTest, ReadingANameThatIsNoSystemFails)
{
    const double one = 1;
    // G exists here, but as a plain 1 x 1 matrix, so reading it as a system must fail even though
    // the variable is found.
    ASSERT_EQ(link.SendMatrix("G", &one, 1, 1), 1);
    double a, b, c, d;
    int rows = 1, cols = 1;
    EXPECT_EQ(link.GetABCD("G", &a, &b, &c, &d, &rows, &cols), 0);
}

TEST_F(FakeLinkTest, FailedCommandsGiveZeroAndTheEngineText)
{
    EXPECT_EQ(link.Execute("error ('boom')"), 0);
    EXPECT_EQ(link.Execute(nullptr), 0);
    // Preset to 1 so that the 0 checked below must have been written by Request.
    int ok = 1;
    const char* text = link.Request("error ('boom')", &ok);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ok, 0);
    EXPECT_STREQ(text, "error: boom\n");
    // The buffer stays registered: later commands print into it too.
    const double two = 2;
    // The text pointer from Request is not fetched again: the next command's output replaces the
    // error text behind it. A caller who needs a result for longer has to copy it.
    ASSERT_EQ(link.SendMatrix("x", &two, 1, 1), 1);
    EXPECT_EQ(link.Execute("disp (x)"), 1);
    EXPECT_STREQ(text, "2\n");
}

}  // namespace
