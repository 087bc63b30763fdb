// Pieces of the writer: icons of old types, knot texts, and splitters on
// signals drawn from the right.

#include <gtest/gtest.h>

#include "compatibility/converter.h"
#include "compatibility/tests/helpers.h"
#include "platform/testhosts.h"

namespace compatibility::testing {
namespace {

// Checks the writer at three levels: the icon lookup on its own, the fixed text of a junction, and
// whole graphs run through Write(). The graph tests parse a model, attach a ModelConverter and
// then write, because the converter is where Write() looks up submodels and where new splitters
// are stored. The return value of Write() matters throughout: 1 means the text was made by this
// call, 0 that it was already there or has to wait for a submodel.
TEST(Writer, FindsTheIconOfAnOldType)
{
    EXPECT_EQ(OldModelGraph::IconText("C1"), "icon bg\r\n figures\r\n text 'C' 0.0 0.0 18 bold;\r\nend;\r\n");
    // The underscore and the digit are dropped and case is ignored, yet the label is spelled as in
    // the writer's table, 'MSe'.
    EXPECT_EQ(OldModelGraph::IconText("_mse3"), "icon bg\r\n figures\r\n text 'MSe' 0.0 0.0 18 bold;\r\nend;\r\n");
    // Unknown types give an empty string, not a default icon.
    EXPECT_EQ(OldModelGraph::IconText("amp2"), "");
    EXPECT_EQ(OldModelGraph::IconText("_2nd1"), "");
    EXPECT_EQ(OldModelGraph::IconText(""), "");
    std::string sine = OldModelGraph::IconText("SINE1");
    EXPECT_EQ(sine,
              "icon bg\r\n  figures\r\n   rectangle 105 75 135 105 fill 15132390;\r\n"
              "   text 'sin' 121 90 color 16711680 14;\r\n end;\r\n");
    // Every block of the old library has an icon section of that form.
    for (const char* block : {"att", "gain", "plus", "minus", "mul", "divide", "intgrl", "diff", "negate",
                              "display", "con", "cycloid", "fileinp", "pulsgen", "rampgen", "randgen", "stepgen",
                              "sweep", "time", "coswave", "sawwave", "sinwave", "frqwave", "sqrwave", "triwave",
                              "forder", "sorder", "delay", "deltat", "tdelay", "limintg", "resintg", "absolut",
                              "backl", "cosine", "dead", "hyst", "limit", "maxim", "minim", "power", "relay",
                              "relhys", "signi", "sine", "sqrsgn", "sqrtsgn", "sqt", "switch", "tabfile", "trunc"}) {
        std::string icon = OldModelGraph::IconText(std::string(block) + "1");
        // rfind with position 0 tests for a prefix. The two spaces before "figures" tell a library
        // icon from an element's, which has one.
        EXPECT_EQ(icon.rfind("icon bg\r\n  figures\r\n   ", 0), 0u) << block;
        // The size is checked first because substr would throw if size() - 7 wrapped around on a
        // short string. " end;\r\n" is seven characters.
        EXPECT_TRUE(icon.size() > 10 && icon.substr(icon.size() - 7) == " end;\r\n") << block;
    }
}

TEST(Writer, WritesJunctionKnots)
{
    OldModelGraph one(nullptr, "1j1", "1j1", "", "[2]");
    one.Load();
    EXPECT_EQ(one.Write(), 1);
    // A second call changes nothing and returns 0, as the text already exists.
    EXPECT_EQ(one.Write(), 0);
    EXPECT_EQ(one.convertedText,
              "ports\r\npower knot duplicatable none P[2];\r\nsignal knot out outp[2];\r\nrestrictions\r\n"
              "causality constraint one_out P;\r\nend;\r\nicon bg\r\nfigures\r\ntext '1' 165.0 75.0 18 bold;\r\n"
              "end;\r\nimplementation eq\r\nequations\r\nsum (direct (P.e)) = 0;\r\nequal (collect (P.f));\r\n"
              "outp = first (P.f);\r\nimplementation_end;");
}

TEST(Writer, SplitsASignalDrawnFromTheRight)
{
    platform::RecordingMessageHost host;
    ModelConverter converter("x.sf3", "");
    // All three signals leave g`y, two of them drawn from the right. Each splitter serves one
    // branch and passes the others on: the first takes all three, then the second takes over k's
    // two, so three branches need two splitters in a chain.
    OldModelGraph m = ParseText(
        "bond graph m version 1\n"
        "subclasses\n"
        " gain;1 g, h, k\n"
        "connections\n"
        " h`u :- g`y !gri_bond 1 1 5 6\n"
        " k`u :- g`y !gri_bond 2 2 5 6\n"
        " g`y -: k`v\n");
    // Must be set before Write(); without a converter the splitters' models would not be kept and
    // their text could not be embedded.
    m.converter = &converter;
    ASSERT_EQ(m.Write(), 1);
    const std::string& t = m.convertedText;
    auto at = t.find("end;\r\nconnections\r\n");
    ASSERT_NE(at, std::string::npos);
    // The two feeding connections come last because they are appended behind the existing ones.
    EXPECT_EQ(t.substr(at),
              "end;\r\nconnections\r\n"
              "h\\u <- g_ySplitter\\output;\r\n"
              "k\\u <- g_ySplitter_outputSplitter\\output;\r\n"
              "g_ySplitter_outputSplitter\\output -> k\\v;\r\n"
              "g\\y -> g_ySplitter\\input;\r\n"
              "g_ySplitter\\output -> g_ySplitter_outputSplitter\\input;\r\n"
              "end;\r\nimplementation_end;");
    // The place 5 6 is the right-hand end of the first signal, since that is its source.
    EXPECT_NE(t.find("g_ySplitter 5 6\r\nknot Splitter\r\n"), std::string::npos);
    // The splitters' models join the conversion, already written.
    OldModelGraph* splitter = converter.FindModel("Splitter", "", "");
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->written, 1);
    EXPECT_NE(t.find(splitter->convertedText), std::string::npos);
}

TEST(Writer, WaitsForItsSubmodels)
{
    ModelConverter converter("x.sf3", "");
    auto sub = std::make_unique<OldModelGraph>(&converter, "g.sf3", "gain1", "", "");
    // The raw pointer is taken before the move, as ownership passes to the converter while the
    // test still has to write the submodel.
    OldModelGraph* subp = sub.get();
    converter.AppendModel(std::move(sub));
    OldModelGraph m = ParseText("bond graph m version 1\nsubclasses\n gain;1 g\nconnections\n g`a -- g`b\n");
    m.converter = &converter;
    // gain1 is known to the converter but has no text yet, so the outer model has to wait.
    EXPECT_EQ(m.Write(), 0);
    // Set by hand because no g.sf3 is loaded here.
    subp->parsed = 1;
    EXPECT_EQ(subp->Write(), 1);
    EXPECT_EQ(m.Write(), 1);
    // The submodel's own text follows its type line directly. It has no ports, so it starts with
    // "end;".
    EXPECT_NE(m.convertedText.find("g 40 40\r\ntype gain1\r\nend;\r\nicon bg"), std::string::npos);
}

}  // namespace
}  // namespace compatibility::testing
