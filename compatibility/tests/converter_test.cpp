// Whole conversions of 2.x fixtures in a folder tree (the model's folder,
// an installation's conversion library, a folder the person points to)
// against golden model texts; the search for submodel files and the
// dialog that asks for them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "compatibility/compatibility.h"
#include "compatibility/converter.h"
#include "platform/paths.h"
#include "platform/ui/scriptedui.h"

namespace compatibility::testing {
namespace {

// Drives the converter the way a person would, with scripted dialogs in place of real ones. A test
// that may open a dialog creates its ScriptedUi first, queues the file answers in the order the
// questions will come, converts, and then reads back the requests and messages. Results are
// compared with stored texts, or with short texts given in the test. The limit tests write their
// own models into a temporary folder, and the last tests go through the exported C functions,
// whose single result buffer they clear when done.
const std::string kTree = std::string(COMPATIBILITY_FIXTURES) + "/tree";
const std::string kInstall = kTree + "/install";

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the CR LF line ends. A file that cannot be opened reads as an empty text,
    // so a missing golden file fails the comparison.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Golden texts are stored as produced (CR LF line ends). Setting
// KORVEX_UPDATE_GOLDEN rewrites them after a deliberate change.
void ExpectGolden(const std::string& text, const std::string& name)
{
    std::string path = std::string(COMPATIBILITY_FIXTURES) + "/golden/" + name;
    // The temporary stream is closed at the end of this statement, so the read below sees the new
    // file and the comparison passes while updating.
    if (std::getenv("KORVEX_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(text, ReadFile(path)) << name;
}

TEST(ModelName, ComesFromTheFileName)
{
    // A second dot in the file name marks the Unix style and joins the version to the name:
    // gain.2.f3 gives gain2 and 1. Dots in folder names do not count, and neither does a leading
    // dot with no name before it, so .2.f3 stays ".2" with 0.
    struct Case {
        const char* file;
        const char* name;
        int unix;
    } cases[] = {
        {"C:\\m\\pump.sf3", "pump", 0}, {"/m/gain.2.sf3", "gain2", 1}, {"gain.2.f3", "gain2", 1},
        {"pump.sf3", "pump", 0},        {"/m.d/pump", "pump", 0},      {"/m/a.b.c/x.1.f3", "x1", 1},
        {"/m/.2.f3", ".2", 0},          {"/m/PUMP.SF3", "PUMP", 0},
    };
    for (const auto& c : cases) {
        // Starts at a value that no case expects, so a flag left unset is noticed.
        int unix = -1;
        EXPECT_EQ(ModelNameOf(c.file, &unix), c.name) << c.file;
        EXPECT_EQ(unix, c.unix) << c.file;
    }
}

// Two files called sub.1.f3 give opposite answers, so the result has to come from the text and not
// from the file name.
TEST(OldModelHasArguments, ReadsTheHeading)
{
    EXPECT_TRUE(OldModelHasArguments(kTree + "/elsewhere/pos.1.f3"));
    EXPECT_TRUE(OldModelHasArguments(kInstall + "/Conversion/Unix/ArgumentModels/sub.1.f3"));
    EXPECT_FALSE(OldModelHasArguments(kTree + "/unix/sub.1.f3"));
    EXPECT_FALSE(OldModelHasArguments(kTree + "/elsewhere/neg.1.f3"));
    EXPECT_FALSE(OldModelHasArguments(kTree + "/model/none.sf3"));
    EXPECT_TRUE(OldModelHasArguments(kTree + "/unix/gain.2.f3"));
}

TEST(Converter, WritesAnEquationModel)
{
    ui::ScriptedUi person;
    ModelConverter converter(kTree + "/pump/pump.sf3", kInstall);
    auto text = converter.Convert();
    ASSERT_TRUE(text);
    // The length is 10 + 2 + 9 + 2 = 23 characters. Written out here, the heading and its line
    // ends stay checked even when the golden file is rewritten.
    EXPECT_EQ(text->substr(0, 23), "pump 30 30\r\ntype pump\r\n");
    ExpectGolden(*text, "pump.txt");
    EXPECT_TRUE(person.Messages().empty());
    EXPECT_TRUE(person.FileRequests().empty());
}

TEST(Converter, WritesAGraphWithItsSubmodelsFromSeveralFolders)
{
    ui::ScriptedUi person;
    person.AnswerNextFile({});                                 // gone1: cancelled
    person.AnswerNextFile({kTree + "/elsewhere/sine1.sf3"});   // sine1: chosen elsewhere
    ModelConverter converter(kTree + "/model/main.sf3", kInstall);
    // Cancelling the question for gone1 does not stop the conversion: a text is still made.
    auto text = converter.Convert();
    ASSERT_TRUE(text);
    ExpectGolden(*text, "main.txt");

    auto requests = person.FileRequests();
    // Fatal on purpose, because the lines below index into the list. Two requests also mean that
    // no other submodel was asked for.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].title, "Select file for 'gone1' description");
    EXPECT_EQ(requests[0].fileName, "gone1.sf3");
    EXPECT_EQ(requests[0].defaultExtension, ".sf3");
    ASSERT_EQ(requests[0].filters.size(), 2u);
    EXPECT_EQ(requests[0].filters[0].first, "Dos Korvex 2.x files (*.sf3;*.sg3;*.mf3;*.mg3)");
    EXPECT_EQ(requests[0].filters[0].second, "*.sf3;*.sg3;*.mf3;*.mg3;*.mgg");
    EXPECT_EQ(requests[1].title, "Select file for 'sine1' description");
    // The chosen folder is searched too, after the others: other1 is found
    // there without asking.
    EXPECT_EQ(converter.SearchFolders(),
              (std::vector<std::string>{kTree + "/model", kInstall + "/Conversion/Windows", kTree + "/elsewhere"}));
    EXPECT_TRUE(person.Messages().empty());
}

// A refused file leads to a message and the same question again. Two submodels with two answers
// each therefore make four requests and two messages.
TEST(Converter, SearchesUnixModelsWithAndWithoutArguments)
{
    ui::ScriptedUi person;
    // neg1 (no arguments wished): a file with arguments is refused, then
    // the person cancels.
    person.AnswerNextFile({kTree + "/elsewhere/pos.1.f3"});
    person.AnswerNextFile({});
    // pos1 (arguments wished): a file without is refused, then the right one.
    person.AnswerNextFile({kTree + "/elsewhere/neg.1.f3"});
    person.AnswerNextFile({kTree + "/elsewhere/pos.1.f3"});
    ModelConverter converter(kTree + "/unix/gain.2.f3", kInstall);
    EXPECT_EQ(converter.ModelName(), "gain2");
    EXPECT_EQ(converter.UnixStyle(), 1);
    auto text = converter.Convert();
    ASSERT_TRUE(text);
    ExpectGolden(*text, "gain2.txt");

    auto requests = person.FileRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].title, "Select file for 'neg1' description");
    // The Unix style puts the version between dots: type neg1 is asked for as neg.1.f3.
    EXPECT_EQ(requests[0].fileName, "neg.1.f3");
    EXPECT_EQ(requests[0].defaultExtension, ".f3");
    EXPECT_EQ(requests[0].filters[0].first, "Unix Korvex 2.x files (*.f3;*.g3;*.F3;*.G3;*.G0)");
    EXPECT_EQ(requests[0].filters[0].second, "*.f3;*.g3;*.G0;con1.sf3");
    // Requests 0 and 1 belong to neg1, so index 2 is the first question for pos1.
    EXPECT_EQ(requests[2].fileName, "pos.1.f3");
    auto messages = person.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].caption, "message");
    EXPECT_EQ(messages[0].text, "A file was chosen which does contain arguments, please choose a different file");
    EXPECT_EQ(messages[1].text,
              "A file was chosen which does NOT have arguments\nbut the desired file should have,\n"
              "please choose a different file");
    // Files from the elsewhere folder were chosen three times, yet it is listed once, followed by
    // its ArgumentModels folder.
    EXPECT_EQ(converter.SearchFolders(),
              (std::vector<std::string>{kTree + "/unix", kInstall + "/Conversion/Unix",
                                        kInstall + "/Conversion/Unix/ArgumentModels",
                                        kInstall + "/Conversion/Unix/ArgumentModels/ArgumentModels",
                                        kTree + "/elsewhere", kTree + "/elsewhere/ArgumentModels"}));
}

// A model is identified by its type together with its argument text, so a1 used with two different
// arguments is read twice, and its own submodels are looked for twice.
TEST(Converter, ReadsAModelOncePerArgumentText)
{
    ui::ScriptedUi person;
    ModelConverter converter(kTree + "/twice/top.sf3", kInstall);
    auto text = converter.Convert();
    ASSERT_TRUE(text);
    ExpectGolden(*text, "top.txt");
    // lost1 is found nowhere: asked for by each of the three models that
    // name it (top and the two readings of a1), cancelled each time.
    auto requests = person.FileRequests();
    // One request from top plus two from a1 make three. A cancelled question is not remembered for
    // the next model that names the same type.
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& r : requests) EXPECT_EQ(r.title, "Select file for 'lost1' description");
}

TEST(Converter, ReportsModelsThatContainEachOther)
{
    ui::ScriptedUi person;
    ModelConverter converter(kTree + "/cycle/top.sf3", kInstall);
    EXPECT_FALSE(converter.Convert());
    auto messages = person.Messages();
    // The whole cycle is reported in one message that lists the models, not in one message for
    // each.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Error");
    EXPECT_EQ(messages[0].text, "The models top, x1, y1 contain each other and cannot be converted");
}

// A fresh folder of this test's own under the temporary folder.
std::string OwnFolder(const std::string& name)
{
    // The process number keeps test runs that happen at the same time apart. Removing the folder
    // first clears what an earlier run with the same number may have left.
    std::string folder = platform::TemporaryFolder() + "/compatibility-" + name + "-" + std::to_string(getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Starting from a(1), each g names another g with n + 1, so the argument texts run (1), (2), (3)
// and so on. No two are equal, so this is not a cycle and no model is reused. Only the limit of
// 5000 models ends it.
TEST(Converter, RefusesSubmodelsWhoseArgumentsGrowWithoutEnd)
{
    ui::ScriptedUi person;
    std::string folder = OwnFolder("grow");
    WriteText(folder + "/top.sf3", "class top version 1\nsubclasses\n g;1 a(1)\n");
    WriteText(folder + "/g1.sf3", "class g(n) version 1\nsubclasses\n g;1 b(n + 1)\n");
    // The same folder also serves as the installation. It has no Conversion folder, so the
    // submodels must be found beside the model.
    ModelConverter converter(folder + "/top.sf3", folder);
    EXPECT_FALSE(converter.Convert());
    EXPECT_EQ(person.MessageTexts(),
              (std::vector<std::string>{"The model needs more than 5000 submodel descriptions and cannot be converted"}));
    std::filesystem::remove_all(folder);
}

// Top, thirteen levels and the leaf are only 15 descriptions, far below the model limit, so the
// length of the text has to stop this one. The limit is 64 * 1048576 = 67108864 bytes, which
// equals 4^13, so that many copies of anything longer than one byte pass it.
TEST(Converter, RefusesATextThatWouldGrowBeyondItsLimit)
{
    ui::ScriptedUi person;
    std::string folder = OwnFolder("wide");
    // Each level embeds the next one four times: 4^13 copies of the leaf.
    auto type = [](int level) { return std::string("l") + static_cast<char>('a' + level); };
    WriteText(folder + "/top.sf3", "class top version 1\nsubclasses\n la;1 a, b, c, d\n");
    for (int level = 0; level < 13; ++level) {
        WriteText(folder + "/" + type(level) + "1.sf3",
                  "class " + type(level) + " version 1\nsubclasses\n " + type(level + 1) + ";1 a, b, c, d\n");
    }
    // The last level asks for type ln, hence the file name ln1.sf3, although the heading inside
    // says leaf.
    WriteText(folder + "/" + type(13) + "1.sf3", "class leaf version 1\nequations\n x = 1\n");
    ModelConverter converter(folder + "/top.sf3", folder);
    EXPECT_FALSE(converter.Convert());
    EXPECT_EQ(person.MessageTexts(),
              (std::vector<std::string>{"The converted model would be longer than 64 MB and is not made"}));
    // Reached even when a check above fails, since EXPECT lets the test go on, so the folder does
    // not stay behind.
    std::filesystem::remove_all(folder);
}

TEST(Exports, KeepTheLastGoodText)
{
    ui::ScriptedUi person;
    // Clearing twice checks that it may be called with no text held.
    ClearModelDescription();
    ClearModelDescription();
    const char* first = ConvertModel((kTree + "/pump/pump.sf3").c_str());
    ASSERT_NE(first, nullptr);
    // A copy to compare with, because the returned pointer refers to the converter's own buffer.
    std::string kept = first;
    EXPECT_EQ(ConvertModel((kTree + "/cycle/top.sf3").c_str()), nullptr);
    EXPECT_EQ(ConvertModel(nullptr), nullptr);
    EXPECT_EQ(ConvertModel(""), nullptr);
    // The three failed calls must leave the earlier buffer in place and unchanged. After the
    // clearing below, the first pointer may no longer be used.
    EXPECT_EQ(std::string(first), kept);
    ClearModelDescription();
    ClearModelDescription();
}

// An unreadable main file is not a failed conversion: the person sees one message, and the caller
// still gets a model with the name from the file name and an empty body.
TEST(Exports, ConvertAFileThatCannotBeRead)
{
    ui::ScriptedUi person;
    const char* text = ConvertModel((kTree + "/pump/none.sf3").c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "none 30 30\r\ntype none\r\nend;\r\nimplementation eq\r\nimplementation_end;");
    EXPECT_EQ(person.MessageTexts(), (std::vector<std::string>{"Cannot open file"}));
    ClearModelDescription();
}

}  // namespace
}  // namespace compatibility::testing
