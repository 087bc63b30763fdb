// The reader's actions: each construct of a 2.x file and the text or graph
// structure it becomes, and the reader's messages.

#include <gtest/gtest.h>

#include <string>

#include "compatibility/tests/helpers.h"
#include "platform/paths.h"
#include "platform/testhosts.h"

namespace compatibility::testing {
namespace {

// Feeds small 2.x model texts through ParseText and compares the strings and graph that come back
// in an OldModelGraph with literal expectations. A RecordingMessageHost is not handed to the
// parse, so a test that checks messages creates it first and reads it afterwards. Error texts run
// as a parameterised suite that expects one exact message per input. Two tests call Load() on a
// graph built by hand, to cover a missing file and the types that need none, and the last checks
// the renaming table MapOldName by itself.
std::vector<std::string> Texts(const platform::RecordingMessageHost& host)
{
    std::vector<std::string> out;
    for (const auto& m : host.Messages()) out.push_back(m.caption + ": " + m.text);
    return out;
}

TEST(Reader, ConvertsAnEquationModel)
{
    platform::RecordingMessageHost host;
    OldModelGraph m = ParseText(
        "\n"
        "#gain block\n"
        "# second\n"
        "class gain(n) version 1\n"
        "interface\n"
        "  inputs : real in1[n]\n"
        "  outputs : real out1 #output\n"
        "parameters\n"
        "  real K, K2[2] #gain\n"
        "  string name\n"
        "variables\n"
        "  real x\n"
        "  sampletime ts\n"
        "equations\n"
        "  out1 = K * in1\n"
        "  x := 2*y\n"
        "  z = if a then b else c fi\n"
        "  w = 0.123456789012345678 + 0.5 + 1e20\n"
        "  v = x[2].e + t + time - min(a, b)\n"
        "  # just a comment\n"
        "  u = not a and b or c == d <> e < f <= g > h >= k mod 3 div 2 / 4 ^ 2 % 5 =/= -r\n",
        "(3)");
    // The index [0] is safe on an empty list because gtest evaluates the streamed text only when
    // the check fails.
    EXPECT_TRUE(host.Messages().empty()) << Texts(host)[0];
    // The "#" becomes "// " and the rest is kept as it stands, so "# second" ends up with two
    // spaces. The blank first line leaves no trace.
    EXPECT_EQ(m.commentText, "// gain block\r\n//  second\r\n");
    // The argument text "(3)" binds n to 3, so in1[n] is written with the number.
    EXPECT_EQ(m.inputText, " signal in in1[3];\r\n");
    EXPECT_EQ(m.outputText, " signal out out1;\r\n");
    // A comment behind a declaration moves behind the added semicolon, and both declarators stay
    // on one line.
    EXPECT_EQ(m.parametersText, "parameters\r\n\treal\tK, K2[2];\t// gain\r\n\tstring\tname;\r\n");
    // A sampletime has no type of its own in the result; it is declared as a real.
    EXPECT_EQ(m.variablesText, "variables\r\n\treal\tx;\r\n\treal\tts;\r\n");
    // Covers the rewrites inside expressions: ":=" becomes "=", "%" becomes "mod", "=/=" becomes
    // "<>" and "x[2].e" becomes "x.e[2]". The long literal comes back with 14 significant digits,
    // 0.12345678901235, and 1e20 as 1e+20. The old name t turns into time, so a user's own time
    // has to give way as _time, and min likewise becomes _min.
    EXPECT_EQ(m.equationsText,
              "equations\r\n"
              "\tout1 = K * in1;\r\n"
              "\tx = 2 * y;\r\n"
              "\tz = if a then\r\n\t\t\t\tb\r\n\t\t\telse\r\n\t\t\t\tc\r\n\t\t\tend;\r\n"
              "\tw = 0.12345678901235 + 0.5 + 1e+20;\r\n"
              "\tv = x.e[2] + time + _time - _min(a, b);\r\n"
              "//  just a comment\r\n"
              "\tu = not a and b or c == d <> e < f <= g > h >= k mod 3 div 2 / 4^2 mod 5 <> -r;\r\n");
    ASSERT_EQ(m.argumentNames.size(), 1u);
    EXPECT_EQ(m.argumentNames[0], (std::pair<std::string, int>("n", 3)));
}

// An elseif has no counterpart of its own in the result: it becomes an if inside the else branch,
// which is why one source expression ends in two "end" words. The inner if reuses the same tabs
// instead of indenting deeper. An index left out after a comma, as in "[1..2, ]", is kept as an
// empty place.
TEST(Reader, NestsConditionsAndIndices)
{
    OldModelGraph m = ParseText(
        "class a version 1\n"
        "equations\n"
        "  y = if p then 1 elseif q then 2 else 3\n"
        "  z[1..2, ] = w[i, 3]\n");
    EXPECT_EQ(m.equationsText,
              "equations\r\n"
              "\ty = if p then\r\n\t\t\t\t1\r\n\t\t\telse\r\n\t\t\t\tif q then\r\n\t\t\t\t2\r\n\t\t\telse\r\n"
              "\t\t\t\t3\r\n\t\t\tend\r\n\t\t\tend;\r\n"
              "\tz[1..2, ] = w[i, 3];\r\n");
}

TEST(Reader, RecordsSubmodelsAndConnectionsOfABondGraph)
{
    platform::RecordingMessageHost host;
    // The connection statements stand in the same order as the rows of the expected table below; a
    // statement added here needs its row at the same place.
    OldModelGraph m = ParseText(
        "bond graph M version 1\n"
        "!gri_main 1 2 3\n"
        "interface\n"
        " ports: p\n"
        "subclasses\n"
        " C;1 c1 10 20, c2\n"
        " gain;1 g(2)[3] 5 6 !T\n"
        "variables\n"
        " real x\n"
        "connections\n"
        " p -> c1`p !gri_bond 1 2 3 4 5 6 7 8\n"
        " c1`p |<- c2`p\n"
        " c2`p <-| p\n"
        " g`outp -: c1`inp\n"
        " c1`x :- g`inp\n"
        " p -- p\n"
        " c1`a = 2 => c2`b\n"
        " c1`a <= 2 = c2`b\n"
        " c1`a = 2 = c2`b\n"
        " c1[1]`a = 2 =: c2`b[2]\n"
        " c1`a := 2 = c2`b\n"
        "signals\n");
    EXPECT_TRUE(host.Messages().empty()) << Texts(host)[0];
    EXPECT_EQ(m.portText, " power none p;\r\n");
    ASSERT_EQ(m.submodels.size(), 3u);
    // The class name and the number behind the semicolon are joined, so "C;1" is looked up and
    // written as "C1".
    EXPECT_EQ(m.submodels[0].typeName, "C1");
    EXPECT_EQ(m.submodels[0].declarator.instanceName, "c1");
    EXPECT_EQ(m.submodels[0].declarator.position.x, 10);
    EXPECT_EQ(m.submodels[0].declarator.position.y, 20);
    EXPECT_EQ(m.submodels[1].declarator.instanceName, "c2");
    // c2 has no coordinates in the text and gets the default place 40, 40.
    EXPECT_EQ(m.submodels[1].declarator.position.x, 40);
    EXPECT_EQ(m.submodels[1].declarator.position.y, 40);
    EXPECT_EQ(m.submodels[2].typeName, "gain1");
    EXPECT_EQ(m.submodels[2].declarator.argumentText, "(2)");
    EXPECT_EQ(m.submodels[2].declarator.dimensionText, "[3]");
    EXPECT_EQ(m.submodels[2].declarator.position.x, 5);

    // One row per connection. Direction is 1 for left to right, 2 for right to left and 0 for
    // none; stroke is 1 when the bar stands before the arrow and 2 when it stands after; bond is 0
    // for a signal. An end without a backquote, such as p, has an empty port.
    struct Expected {
        const char *fromNode, *fromPort, *toNode, *toPort, *dim;
        int direction, stroke, bond;
    };
    // The "2" between the two signs of a multiple connection becomes the dimension "[2]". Indices
    // on the ends, as in c1[1]`a and c2`b[2], do not show up in the node and port names.
    const Expected expected[] = {
        {"p", "", "c1", "p", "", 1, 0, 1},       {"c1", "p", "c2", "p", "", 2, 1, 1},
        {"c2", "p", "p", "", "", 2, 2, 1},       {"g", "outp", "c1", "inp", "", 1, 0, 0},
        {"c1", "x", "g", "inp", "", 2, 0, 0},    {"p", "", "p", "", "", 0, 0, 1},
        {"c1", "a", "c2", "b", "[2]", 1, 0, 1},  {"c1", "a", "c2", "b", "[2]", 2, 0, 1},
        {"c1", "a", "c2", "b", "[2]", 0, 0, 1},  {"c1", "a", "c2", "b", "[2]", 1, 0, 0},
        {"c1", "a", "c2", "b", "[2]", 2, 0, 0},
    };
    // An assertion, not an expectation, because the loop indexes m.connections by the table's
    // length.
    ASSERT_EQ(m.connections.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& c = m.connections[i];
        const auto& e = expected[i];
        // Adds the row number to a failure, since the checks below look alike for all rows.
        SCOPED_TRACE(i);
        EXPECT_EQ(c.fromNode, e.fromNode);
        EXPECT_EQ(c.fromPort, e.fromPort);
        EXPECT_EQ(c.toNode, e.toNode);
        EXPECT_EQ(c.toPort, e.toPort);
        EXPECT_EQ(c.dimensionText, e.dim);
        EXPECT_EQ(c.direction, e.direction);
        EXPECT_EQ(c.causalStroke, e.stroke);
        EXPECT_EQ(c.bond, e.bond);
    }
    // The numbers behind !gri_bond are read in pairs: 1 2 is the from end, 3 4 the to end, and the
    // rest are midpoints, here 5 6 and 7 8.
    EXPECT_EQ(m.connections[0].from.x, 1);
    EXPECT_EQ(m.connections[0].to.y, 4);
    ASSERT_EQ(m.connections[0].midpoints.size(), 2u);
    EXPECT_EQ(m.connections[0].midpoints[1].x, 7);
    EXPECT_EQ(m.connections[0].midpoints[1].y, 8);
}

// A restriction line may leave out the leading word and take it from the line before: "flow p2"
// after "fixed effort p1" is still a fixed restriction. The result spells that word out on every
// line, so no line depends on its neighbour.
TEST(Reader, WritesEachRestrictionLineAsARestrictionOfItsOwn)
{
    platform::RecordingMessageHost host;
    OldModelGraph m = ParseText(
        "bond graph R version 1\n"
        "interface\n"
        " ports: p1, p2\n"
        "  causality restrictions\n"
        "   fixed effort p1\n"
        "    flow p2\n"
        "   preferred flow p1\n"
        "   indifferent p2 #any\n"
        "   constraint 1_effort p1, p2\n"
        "    1_flow p1\n"
        "    same p2\n"
        "    p1 notequal p2\n"
        "  orientation restrictions\n"
        "   fixed in p1\n"
        "    out p2\n"
        "   indifferent p2\n"
        "    p1\n"
        "   constraint p1 equal p2\n");
    EXPECT_TRUE(host.Messages().empty()) << Texts(host)[0];
    EXPECT_EQ(m.portText, " power none p1;\r\n power none p2;\r\n");
    // For causality, effort is written as out and flow as in, so 1_effort gives one_out and 1_flow
    // gives one_in. An indifferent port becomes "constraint none", same becomes equal, and
    // notequal moves in front of its two ports.
    EXPECT_EQ(m.causalityText,
              " causality fixed out p1;\r\n causality fixed in p2;\r\n"
              " causality preferred in p1;\r\n"
              " causality constraint none p2;\r\n"
              " causality constraint one_out p1, p2;\r\n causality constraint one_in p1;\r\n"
              " causality constraint equal p2;\r\n causality constraint not_equal p1 p2;\r\n");
    // Orientation uses in and out directly, so these words pass through without the effort and
    // flow translation.
    EXPECT_EQ(m.orientationText,
              " orientation fixed in p1;\r\n orientation fixed out p2;\r\n"
              " orientation constraint none p2;\r\n orientation constraint none p1;\r\n"
              " orientation constraint equal p1 p2;\r\n");
}

TEST(Reader, EvaluatesDimensionsOverTheArguments)
{
    platform::RecordingMessageHost host;
    // The arguments "(3,7)" fill n and any by position. Nothing is given for k, and it counts as
    // 1.
    OldModelGraph m = ParseText(
        "class v(n, any, k) version 2\n"
        "interface\n"
        " inputs: real a[n], b[n+1], c[2*n], d[(n - 1) div k], e[k]\n"
        "subclasses\n"
        " gain;1 g(n, 2.5)[n]\n",
        "(3,7)");
    EXPECT_TRUE(host.Messages().empty()) << Texts(host)[0];
    // With n = 3 and k = 1 the dimensions are 3, 3+1 = 4, 2*3 = 6, (3-1) div 1 = 2 and 1.
    EXPECT_EQ(m.inputText,
              " signal in a[3];\r\n signal in b[4];\r\n signal in c[6];\r\n signal in d[2];\r\n"
              " signal in e[1];\r\n");
    ASSERT_EQ(m.submodels.size(), 1u);
    // Arguments passed on to a submodel are evaluated too: n becomes 3, while the real 2.5 stays
    // as it is.
    EXPECT_EQ(m.submodels[0].declarator.argumentText, "(3, 2.5)");
    EXPECT_EQ(m.submodels[0].declarator.dimensionText, "[3]");
    ASSERT_EQ(m.argumentNames.size(), 3u);
    EXPECT_EQ(m.argumentNames[1], (std::pair<std::string, int>("any", 7)));
}

TEST(Reader, ReportsADimensionItCannotEvaluate)
{
    platform::RecordingMessageHost host;
    OldModelGraph m = ParseText(
        "class v(n) version 2\n"
        "interface\n"
        " inputs: real a[m], b[n / 2]\n",
        "(3)");
    EXPECT_EQ(m.inputText, " signal in a[m];\r\n signal in b[n / 2];\r\n");
    EXPECT_EQ(Texts(host), (std::vector<std::string>{
                               "Error: cannot evaluate 'm' with the model's arguments\nat line 3 of file : mem.sf3",
                               "Error: cannot evaluate 'n / 2' with the model's arguments\nat line 3 of file : mem.sf3"}));
}

// The third argument of ParseText is the dimension the model itself is used with; it is put behind
// the port name although the text declares p without one.
TEST(Reader, TakesTheModelsDimensionOnEveryDeclarator)
{
    OldModelGraph m = ParseText("class v version 2\ninterface\n ports: p\n", {}, "[2]");
    EXPECT_EQ(m.portText, " power none p[2];\r\n");
}

TEST(Reader, EndsTheFileAtCtrlZ)
{
    platform::RecordingMessageHost host;
    // The quote behind the Ctrl-Z would be a parse error if it were read, as the "quote" case
    // below shows, so an empty message list proves that reading stopped.
    OldModelGraph m = ParseText("class a version 1\r\nequations\r\n x = 1\r\n\x1a\x1a garbage \"\r\n");
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(m.equationsText, "equations\r\n\tx = 1;\r\n");
}

// The name becomes part of the gtest name, so it must be unique and hold only letters and digits.
// The text is a std::string because some inputs are generated.
struct ErrorCase {
    const char* name;
    std::string text;
    std::string message;
};

class ReaderErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ReaderErrors, AreReportedWithTheirLine)
{
    platform::RecordingMessageHost host;
    ParseText(GetParam().text);
    auto messages = host.Messages();
    // Asserted before messages[0] is used; it also demands that one mistake does not bring a
    // second message after it.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Error");
    EXPECT_EQ(messages[0].text, GetParam().message);
}

std::string Deep(int n)
{
    return "class a version 1\nequations\n x = " + std::string(static_cast<std::size_t>(n), '(') + "y" +
           std::string(static_cast<std::size_t>(n), ')') + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderErrors,
    ::testing::Values(
        ErrorCase{"quote", "class a version 1\nequations\n x = \"y\"\n", "parse error\nat line 3 of file : mem.sf3"},
        ErrorCase{"gives", "class a version 1\nequations\n a -> b\n", "parse error\nat line 3 of file : mem.sf3"},
        ErrorCase{"brace", "class a version 1\n{ old\n comment }\n", "parse error\nat line 2 of file : mem.sf3"},
        ErrorCase{"truncated", "class a version", "parse error\nat line 1 of file : mem.sf3"},
        ErrorCase{"empty", "", "parse error\nat line 1 of file : mem.sf3"},
        ErrorCase{"stack", Deep(11000), "parser stack overflow\nat line 3 of file : mem.sf3"},
        ErrorCase{"token", "class a version 1\n#" + std::string(1u << 20, 'c') + "\n",
                  "fatal error - scanner input buffer overflow\nat line 2 of file : mem.sf3"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the "stack" case: 1000 levels must still be accepted.
TEST(Reader, TakesDeepButBoundedNesting)
{
    platform::RecordingMessageHost host;
    OldModelGraph m = ParseText(Deep(1000));
    EXPECT_TRUE(host.Messages().empty());
    // The parentheses are kept in the output, 1000 opening and 1000 closing, which accounts for
    // the 2000 extra characters.
    EXPECT_EQ(m.equationsText.size(), std::string("equations\r\n\tx = y;\r\n").size() + 2000);
}

TEST(Reader, SaysWhenTheFileCannotBeOpened)
{
    platform::RecordingMessageHost host;
    OldModelGraph m(nullptr, platform::TemporaryFolder() + "/compatibility-missing/none.sf3", "none", "", "");
    // Load() returns 1 and sets parsed even though nothing was read, so neither value tells
    // success from failure; the message does.
    EXPECT_EQ(m.Load(), 1);
    EXPECT_EQ(m.parsed, 1);
    auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Cannot open file");
    EXPECT_EQ(messages[0].caption, "Error");
    // The mask leaves just the icon bits of the style, so the check does not depend on the
    // buttons.
    EXPECT_EQ(messages[0].style & platform::MB_ICONMASK, platform::MB_ICONERROR);
}

// These types also stand in as the path, and no such file is provided. A try at opening one would
// show up as the "Cannot open file" message of the test above.
TEST(Reader, ReadsNoFileForJunctionsAndSplitters)
{
    platform::RecordingMessageHost host;
    for (const char* type : {"0j1", "1j1", "Splitter"}) {
        OldModelGraph m(nullptr, type, type, "", "");
        EXPECT_EQ(m.Load(), 1);
        EXPECT_EQ(m.parsed, 1);
    }
    EXPECT_TRUE(host.Messages().empty());
}

// The mapping is a single step and must not be applied to its own result: "t" gives "time", but
// "time" gives "_time". Case matters, so "T" and "Time" stay. Type names such as "0j1" and "2nd1"
// gain an underscore in front, while "0j" and "1j" are left alone.
TEST(MapOldName, RenamesClashingNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"t", "time"},   {"TP", "transpose"}, {"tdly", "tdelay"},  {"pow2", "sqr"},     {"random", "ran"},
        {"from_file", "data"}, {"table_from_file", "table"}, {"time", "_time"}, {"event", "_event"},
        {"until", "_until"}, {"collect", "_collect"}, {"table", "_table"}, {"T", "T"}, {"Time", "Time"},
        {"gain", "gain"}, {"0j", "0j"}, {"1j", "1j"}, {"0j1", "_0j1"}, {"2nd1", "_2nd1"}, {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MapOldName(in), out) << in;
}

}  // namespace
}  // namespace compatibility::testing
