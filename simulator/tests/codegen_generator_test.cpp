// The C-code generator: reading targets, copying templates byte for byte,
// the target folder, the commands and the paths that token values build.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/testhosts.h"
#include "platform/tests/waitfor.h"
#include "simulator/codegen/ccodegenerator.h"
#include "simulator/tests/codegentest.h"

namespace {

using codegentest::ReadFile;
using codegentest::ScratchFolder;
using codegentest::WriteFile;
namespace fs = std::filesystem;

// A generator whose errors are collected instead of logged.
struct GeneratorFixture {
    // Both callbacks capture this, so a fixture must stay where it was built: a copied or moved
    // one would leave the generator calling into the old object.
    GeneratorFixture()
    {
        generator.SetErrorSink([this](const std::string& text) { errors.push_back(text); });
        // The name is fetched through a callable, so a test may assign experiment after
        // construction and the generator still sees the new text.
        generator.SetExperimentNameSource([this] { return experiment; });
    }
    CCodeGenerator generator;
    std::vector<std::string> errors;
    std::string experiment = "plant";
};

// One file mixes accepted, odd and malformed lines, so the checks show both what a line yields and
// that a bad line does not stop the ones after it. The listed name without a section gives no
// target, which leaves two of the three names.
TEST(CCodeTargetsTest, ReadsSectionsKeysAndTokens)
{
    ScratchFolder dir("targets");
    WriteFile(dir / "targets.ini",
              "[targets]\n"
              "first\n"
              "nosuchsection\n"
              "second\n"
              "[first]\n"
              "TARGETNAME = \"First target\"\n"
              "description = makes things\n"
              "SubmodelSelection = False\n"
              "%varprefix% = yy_\n"
              "%A%B% = odd\n"
              "%% = bad\n"
              "%A = bad\n"
              "templateFiles = a.c; ;b.h;\n"
              "templateFiles = \"c.c\"\n"
              "newLineCharacter = 2\n"
              "preCommand = one\n"
              "preCommand2 = two\n"
              "postCommand3 = \"three\"\n"
              "noequals\n"
              "emptyvalue =\n"
              "[second]\n"
              "SubmodelSelection = \"false\"\n"
              "newLineCharacter = 7\n");
    // The host is never handed to the generator, so it has to exist before the load for the
    // message boxes raised there to be recorded.
    platform::RecordingMessageHost boxes;
    GeneratorFixture f;
    ASSERT_EQ(f.generator.LoadTargetsFile(dir / "targets.ini"), 1);
    ASSERT_EQ(f.generator.GetTargetCount(), 2);
    const CCodeTarget& first = *f.generator.GetTarget(0);
    EXPECT_EQ(first.GetSectionName(), "first");
    EXPECT_EQ(first.GetTargetName(), "First target");
    EXPECT_EQ(first.GetDescription(), "makes things");
    EXPECT_EQ(first.GetSubmodelSelection(), 0);
    EXPECT_EQ(first.GetLineEnd(), LineEndLf);
    // Repeated templateFiles lines add to the list instead of replacing it. "a.c; ;b.h;" gives a.c
    // and b.h, as the blank entry and the one after the last semicolon are dropped, and the second
    // line adds c.c with its quotes removed.
    EXPECT_EQ(first.GetTemplateFiles(), (std::vector<std::string>{"a.c", "b.h", "c.c"}));
    ASSERT_EQ(first.GetPreCommands().size(), 2u);
    // The digit at the end of the key is the command's mode, so preCommand2 gives mode 2 and
    // postCommand3 gives mode 3.
    EXPECT_EQ(first.GetPreCommands()[1].mode, 2);
    ASSERT_EQ(first.GetPostCommands().size(), 1u);
    EXPECT_EQ(first.GetPostCommands()[0].text, "three");
    EXPECT_EQ(first.GetPostCommands()[0].mode, 3);
    // Token names are case-sensitive: the section's %varprefix% is stored beside VARPREFIX, which
    // keeps the value it has without any line in the file.
    EXPECT_EQ(first.GetTokens().Find("VARPREFIX")->value, "xx_");
    EXPECT_EQ(first.GetTokens().Find("varprefix")->value, "yy_");
    // Just the outer percent signs are taken off a keyword, so %A%B% becomes the name A%B.
    EXPECT_EQ(first.GetTokens().Find("A%B")->value, "odd");
    // The total includes tokens that the section does not define, VARPREFIX among them, so a
    // change to that initial set changes this number too.
    EXPECT_EQ(first.GetTokens().Count(), 13);
    const auto messages = boxes.Messages();
    // Only the two malformed keywords raise a box. The unknown section, the line without an equals
    // sign, the empty value and the line-end value 7 raise none.
    ASSERT_EQ(messages.size(), 2u);
    // The message, then the place.
    const std::string place = " (the targets file \"" + dir / "targets.ini" + "\" at line ";
    EXPECT_EQ(messages[0].text, "Error in keyword '%%'" + place + "11)");
    EXPECT_EQ(messages[0].caption, "C-Code generation error");
    EXPECT_EQ(messages[1].text, "Error in keyword '%A'" + place + "12)");

    const CCodeTarget& second = *f.generator.GetTarget(1);
    // A section without a target name is known by its section name.
    EXPECT_EQ(second.GetTargetName(), "second");
    // Here false stands in quotes and the result is 1, whereas the bare False of the first section
    // gives 0.
    EXPECT_EQ(second.GetSubmodelSelection(), 1);
    EXPECT_EQ(second.GetLineEnd(), LineEndCrLf);
}

TEST(CCodeTargetsTest, MissingFileOrListFails)
{
    ScratchFolder dir("targets_missing");
    GeneratorFixture f;
    EXPECT_EQ(f.generator.LoadTargetsFile(dir / "none.ini"), 0);
    WriteFile(dir / "nolist.ini", "[other]\nx = 1\n");
    EXPECT_EQ(f.generator.LoadTargetsFile(dir / "nolist.ini"), 0);
    std::string working;
    // A failed load still has an effect: the folder of the file becomes the working directory once
    // the file could be read, even though it holds no list of targets.
    ASSERT_EQ(f.generator.GetWorkingDirectory(working), 1);  // the file was read
    EXPECT_EQ(working, dir.Path());
}

TEST(CCodeTargetsTest, SelectionAndSubmodelToken)
{
    ScratchFolder dir("select");
    WriteFile(dir / "targets.ini", "[targets]\na\nb\n[a]\n[b]\n");
    GeneratorFixture f;
    ASSERT_EQ(f.generator.LoadTargetsFile(dir / "targets.ini"), 1);
    // Loading selects nothing by itself, so a caller has to pick a target before asking for the
    // selected one.
    EXPECT_EQ(f.generator.GetSelectedTarget(), nullptr);
    f.generator.SelectTarget(1);
    f.generator.GetSelectedTarget()->SetSubmodelName("plant.arm");
    EXPECT_EQ(f.generator.GetTokens().Find("SUBMODEL_NAME")->value, "plant.arm");
    f.generator.SelectTarget(5);  // beyond the count: the first
    EXPECT_EQ(f.generator.GetSelectedIndex(), 0);
    // The name was set on the second target, so it drops out of the generator's tokens as soon as
    // the first one is selected.
    EXPECT_EQ(f.generator.GetTokens().Find("SUBMODEL_NAME"), nullptr);
    // A negative index clears the selection, unlike an index past the end, which falls back to
    // target 0.
    f.generator.SelectTarget(-1);
    EXPECT_EQ(f.generator.GetSelectedTarget(), nullptr);
}

// One target over a template folder; the test fills in the rest.
struct GenerationSetup {
    // The caller's lines come after templateDirectory in the same section, so a test can give that
    // key again and its later value counts. The relative tpl is looked up beside the targets file,
    // which is why the tests put their templates in dir/tpl.
    explicit GenerationSetup(const std::string& name, const std::string& sectionLines) : dir(name)
    {
        WriteFile(dir / "targets.ini", "[targets]\nt\n[t]\ntemplateDirectory = tpl\n" + sectionLines);
    }
    // Selects the target because loading leaves none selected, and returns the result of the load
    // so that the test can assert on it.
    int Load(GeneratorFixture& f)
    {
        const int ok = f.generator.LoadTargetsFile(dir / "targets.ini");
        f.generator.SelectTarget(0);
        return ok;
    }
    ScratchFolder dir;
};

// The two texts are std::string and not char pointers because one case holds a NUL byte, where a C
// string would end early.
struct CopyCase {
    const char* name;
    const char* lineEnd;  // newLineCharacter value
    std::string templ;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on a failure instead
// of the raw bytes of the struct.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class TemplateCopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(TemplateCopyTest, WritesLinesWithTheTargetsLineEnd)
{
    const CopyCase& c = GetParam();
    // The case name is part of the folder name, which gives each case a scratch folder of its own.
    GenerationSetup setup(std::string("copy_") + c.name,
                          std::string("templateFiles = in.txt\ntargetDirectory = %OUT%\nnewLineCharacter = ") +
                              c.lineEnd + "\n");
    WriteFile(setup.dir / "tpl/in.txt", c.templ);
    GeneratorFixture f;
    ASSERT_EQ(setup.Load(f), 1);
    f.generator.SetToken("OUT", setup.dir / "out");
    f.generator.SetToken("V", "value");
    platform::RecordingMessageHost boxes;
    // The out folder does not exist yet, so Generate asks whether to create it and needs a
    // scripted yes to go on.
    boxes.ScriptAnswer(platform::IDYES);
    ASSERT_EQ(f.generator.Generate(), 1) << (f.errors.empty() ? "" : f.errors[0]);
    EXPECT_EQ(ReadFile(setup.dir / "out/in.txt"), c.expected);
    // FILE_NAME has a value just while a template is being copied. The TokensReplaced case sees it
    // as in.txt, and afterwards it is gone.
    EXPECT_EQ(f.generator.GetTokens().Find("FILE_NAME"), nullptr);
}

// Line-end value 0 writes CR LF, 1 writes CR, 2 writes LF, and an unknown value such as 7 acts
// like 0. A last line without an end gets one, but an empty template gains no line. The NUL case
// passes the length 3, since the literal would otherwise stop after "a". In TokensReplaced the
// lone percent sign after 100 opens no token and is copied as it stands.
const CopyCase kCopyCases[] = {
    {"TwoLinesNoFinalEnd", "0", "a\nb", "a\r\nb\r\n"},
    {"FinalEndAddsNoLine", "0", "a\nb\n", "a\r\nb\r\n"},
    {"CrLfIsOneEnd", "2", "a\r\nb\r\n", "a\nb\n"},
    {"CrAlone", "1", "a\rb", "a\rb\r"},
    {"NulEndsLine", "2", std::string("a\0b", 3), "a\nb\n"},
    {"EmptyLinesKept", "2", "a\n\n\nb", "a\n\n\nb\n"},
    {"TokensReplaced", "2", "x = %V%; /* %FILE_NAME% 100% */\n", "x = value; /* in.txt 100% */\n"},
    {"OtherKindIsCrLf", "7", "a", "a\r\n"},
    {"EmptyTemplate", "2", "", ""},
};

// GoogleTest accepts only unique names of letters, digits and underscores here, so the case names
// have to keep to that.
INSTANTIATE_TEST_SUITE_P(Templates, TemplateCopyTest, ::testing::ValuesIn(kCopyCases),
                         [](const ::testing::TestParamInfo<CopyCase>& info) { return info.param.name; });

// Token values may hold tokens themselves: %BASE%/%SUB% becomes %BASE%/gen_%EXPERIMENT_NAME%,
// which ends as gen_plant below the scratch folder.
TEST(GenerateTest, TargetTokensTakePartInTheFolderAndFilesListed)
{
    GenerationSetup setup("foldertoken", "templateFiles = %STEM%.c\ntargetDirectory = %BASE%/%SUB%\n%SUB% = gen_%EXPERIMENT_NAME%\n");
    // The template is stored under its literal name %STEM%.c. Tokens are replaced in the name of
    // the generated file, model.c, and not in the name used to find the template.
    WriteFile(setup.dir / "tpl/%STEM%.c", "int %FUNCTIONPREFIX%_x;\n");
    GeneratorFixture f;
    ASSERT_EQ(setup.Load(f), 1);
    f.generator.SetToken("BASE", setup.dir.Path());
    f.generator.SetToken("STEM", "model");
    platform::RecordingMessageHost boxes;
    boxes.ScriptAnswer(platform::IDYES);
    ASSERT_EQ(f.generator.Generate(), 1) << (f.errors.empty() ? "" : f.errors[0]);
    const std::string folder = setup.dir / "gen_plant";
    // No newLineCharacter is given, so the default CR LF is written. FUNCTIONPREFIX has the value
    // XX without being set here.
    EXPECT_EQ(ReadFile(folder + "/model.c"), "int XX_x;\r\n");
    // Unlike FILE_NAME, this token remains after the run and holds the folder with its tokens
    // replaced.
    EXPECT_EQ(f.generator.GetTokens().Find("GENERATION_DIR")->value, folder);
    const auto messages = boxes.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Target Directory : \n\"" + folder + "\"\ndoes not exist, do you want to create it?");
    EXPECT_EQ(messages[0].caption, "Korvex Question");
    EXPECT_EQ(messages[1].text, "The following files were generated:\n\n\tmodel.c\n\nIn directory : " + folder);
    EXPECT_EQ(messages[1].caption, "CCode Generation");
}

TEST(GenerateTest, NoToTheQuestionWritesAndRunsNothing)
{
    GenerationSetup setup("answerno", "templateFiles = a.c\ntargetDirectory = %BASE%/out\npreCommand = touch ran\n");
    WriteFile(setup.dir / "tpl/a.c", "a\n");
    GeneratorFixture f;
    ASSERT_EQ(setup.Load(f), 1);
    f.generator.SetToken("BASE", setup.dir.Path());
    platform::RecordingMessageHost boxes;
    boxes.ScriptAnswer(platform::IDNO);
    EXPECT_EQ(f.generator.Generate(), 0);
    // Commands run in the target folder and files are written there, so its absence shows that the
    // refusal came before both.
    EXPECT_FALSE(fs::exists(setup.dir / "out"));
}

// The section text is placed after a general targetDirectory line, so a case may replace that key
// or templateDirectory by giving it again.
struct FailureCase {
    const char* name;
    std::string section;
    std::string expectedError;  // a part of the posted error
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class GenerateFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(GenerateFailureTest, StopsWithAnError)
{
    GenerationSetup setup(std::string("fail_") + GetParam().name,
                          "targetDirectory = %BASE%/out\n" + GetParam().section);
    WriteFile(setup.dir / "tpl/a.c", "a\n");
    // With the folder already there no question is asked, so each case gets as far as its own
    // error without a scripted answer.
    fs::create_directories(setup.dir / "out");
    GeneratorFixture f;
    ASSERT_EQ(setup.Load(f), 1);
    f.generator.SetToken("BASE", setup.dir.Path());
    f.generator.SetToken("UP", "../escaped");
    // The value contains its own token, so replacing it can never finish; the generator has to
    // notice this and report it.
    f.generator.SetToken("LOOP", "%LOOP%");
    platform::RecordingMessageHost boxes;
    EXPECT_EQ(f.generator.Generate(), 0);
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_NE(f.errors[0].find(GetParam().expectedError), std::string::npos) << f.errors[0];
    // In the FolderClimbsUp case the path is out/../escaped, which would land here, next to out.
    EXPECT_FALSE(fs::exists(setup.dir / "escaped"));
}

// FailingCommand and UnknownProgram fail in a command, one before and one after the files are
// written, and either makes Generate return 0. The other cases fail on a template or on the target
// folder.
const FailureCase kFailureCases[] = {
    {"FailingCommand", "preCommand = false\ntemplateFiles = a.c\n", "ended with exit status 1"},
    {"UnknownProgram", "postCommand = korvex-no-such-program\ntemplateFiles = a.c\n", "korvex-no-such-program"},
    {"MissingTemplate", "templateFiles = none.c\n", "Template file"},
    {"TemplateFolderMissing", "templateFiles = a.c\ntemplateDirectory = nofolder\n", "Template Directory"},
    {"FolderClimbsUp", "templateFiles = a.c\ntargetDirectory = %BASE%/out/%UP%\n", "parent folder"},
    {"EndlessTokens", "templateFiles = a.c\ntargetDirectory = %BASE%/%LOOP%\n", "without end"},
};

INSTANTIATE_TEST_SUITE_P(Cases, GenerateFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// The model's own tokens come from the caller (AddCCodeKeyword): those it
// did not give are named once the files are written, and in the error of
// the compile command that then fails; given, nothing is said.
TEST(GenerateTest, TokensNoOneGaveAreNamedInTheCommandsFailure)
{
    // Both rounds use the same template and command, so the two given tokens alone decide the
    // result. The grep looks for a line that starts with OK, which a.c has only when STATE_COUNT
    // was replaced; otherwise grep ends with status 1.
    for (const bool given : {false, true}) {
        GenerationSetup setup(given ? "tokensgiven" : "tokensmissing",
                              "templateFiles = a.c\ntargetDirectory = %BASE%/out\npostCommand = grep -q ^OK a.c\n");
        // STATE_COUNT appears twice but is named once in the message, and the %d%% of the printf
        // text must not be reported as a token.
        WriteFile(setup.dir / "tpl/a.c", "%STATE_COUNT% %DYNAMIC_CODE%\nprintf(\"%d%%\", %STATE_COUNT%);\n");
        fs::create_directories(setup.dir / "out");
        GeneratorFixture f;
        std::vector<std::string> warnings;
        f.generator.SetWarningSink([&](const std::string& w) { warnings.push_back(w); });
        ASSERT_EQ(setup.Load(f), 1);
        f.generator.SetToken("BASE", setup.dir.Path());
        if (given) {
            f.generator.SetToken("STATE_COUNT", "OK");
            // An empty value still counts as given, so DYNAMIC_CODE must not be named as
            // unreplaced.
            f.generator.SetToken("DYNAMIC_CODE", "");
        }
        platform::RecordingMessageHost boxes;
        const std::string named = "the templates' tokens %STATE_COUNT%, %DYNAMIC_CODE% were left unreplaced (the "
                                  "model's tokens are given with AddCCodeKeyword before GenerateCCode)";
        if (given) {
            EXPECT_EQ(f.generator.Generate(), 1) << (f.errors.empty() ? "" : f.errors[0]);
            // Other warnings are allowed in this round; just the one about unreplaced tokens would
            // be wrong.
            for (const std::string& w : warnings) EXPECT_EQ(w.find("unreplaced"), std::string::npos) << w;
            continue;
        }
        EXPECT_EQ(f.generator.Generate(), 0);
        ASSERT_EQ(f.errors.size(), 1u);
        EXPECT_NE(f.errors[0].find("ended with exit status 1; " + named), std::string::npos) << f.errors[0];
        ASSERT_FALSE(warnings.empty());
        EXPECT_EQ(warnings.back(), "C-Code generation: " + named);
    }
}

TEST(GenerateTest, GeneratedNameMayNotLeaveTheFolder)
{
    GenerationSetup setup("escape", "templateFiles = %UP%.c\ntargetDirectory = %BASE%/out\n");
    // The template exists under its literal name, so the run cannot fail for want of a template
    // and the error must come from the generated name, ../escaped.c.
    WriteFile(setup.dir / "tpl/%UP%.c", "a\n");
    fs::create_directories(setup.dir / "out");
    GeneratorFixture f;
    ASSERT_EQ(setup.Load(f), 1);
    f.generator.SetToken("BASE", setup.dir.Path());
    f.generator.SetToken("UP", "../escaped");
    platform::RecordingMessageHost boxes;
    EXPECT_EQ(f.generator.Generate(), 0);
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_NE(f.errors[0].find("must stay inside"), std::string::npos);
    EXPECT_FALSE(fs::exists(setup.dir / "escaped.c"));
}

// A marker file written by the command shows which command really ran.
// A generated name that is a link out of the target folder is not written
// through, and none of the target's files is made.
TEST(GenerateTest, ALinkOutOfTheFolderIsNotWrittenThrough)
{
    // The link is second in the list on purpose: if each name were checked just before its own
    // write, model.c would already exist when model.h is refused.
    GenerationSetup setup("linkout", "templateFiles = model.c; model.h\ntargetDirectory = %BASE%/out\n");
    WriteFile(setup.dir / "tpl/model.c", "c\n");
    WriteFile(setup.dir / "tpl/model.h", "h\n");
    WriteFile(setup.dir / "victim.txt", "victim");
    fs::create_directories(setup.dir / "out");
    // A relative link target is resolved from the folder of the link, so this one leads from out
    // to victim.txt beside it.
    fs::create_symlink("../victim.txt", setup.dir / "out/model.h");
    GeneratorFixture f;
    ASSERT_EQ(setup.Load(f), 1);
    f.generator.SetToken("BASE", setup.dir.Path());
    platform::RecordingMessageHost boxes;
    EXPECT_EQ(f.generator.Generate(), 0);
    EXPECT_EQ(ReadFile(setup.dir / "victim.txt"), "victim");
    EXPECT_FALSE(fs::exists(setup.dir / "out/model.c"));
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_NE(f.errors[0].find("outside the target directory"), std::string::npos) << f.errors[0];
}

TEST(GenerateTest, ShellMetacharactersInTokensDoNotChangeCommands)
{
    // One command puts the token inside double quotes and the other leaves it bare, so both ways
    // of inserting a value are covered. The && belongs to the command's own text and still has to
    // work as an operator.
    GenerationSetup setup("metachar",
                          "targetDirectory = %BASE%/out\n"
                          "preCommand = touch \"m1_%EXPERIMENT_NAME%\"\n"
                          "preCommand2 = touch m2_%EXPERIMENT_NAME% && touch m2_done\n");
    fs::create_directories(setup.dir / "out");
    GeneratorFixture f;
    // The value mixes quotes, semicolons, spaces and both forms of command substitution, but no
    // slash, so the whole text can still serve as one file name.
    f.experiment = "x'; touch injected1; '$(touch injected2)`touch injected3`;touch injected4";
    ASSERT_EQ(setup.Load(f), 1);
    f.generator.SetToken("BASE", setup.dir.Path());
    platform::RecordingMessageHost boxes;
    ASSERT_EQ(f.generator.Generate(), 1) << (f.errors.empty() ? "" : f.errors[0]);
    // The mode-2 command is not waited for: the test waits until it has
    // finished.
    platform::WaitFor([&] { return fs::exists(setup.dir / "out/m2_done"); });
    // m2_done is made after the &&, so once it exists the touch before it has succeeded and the
    // m2_ file can be checked without a further wait.
    ASSERT_TRUE(fs::exists(setup.dir / "out/m2_done"));
    EXPECT_TRUE(fs::exists(fs::path(setup.dir / "out") / ("m1_" + f.experiment)));
    EXPECT_TRUE(fs::exists(fs::path(setup.dir / "out") / ("m2_" + f.experiment)));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(setup.dir / "out")) names.push_back(entry.path().filename());
    // The three are the m1_ file, the m2_ file and m2_done. A value split at its spaces would have
    // left more files.
    EXPECT_EQ(names.size(), 3u);
    for (const char* marker : {"injected1", "injected2", "injected3", "injected4"}) {
        EXPECT_FALSE(fs::exists(fs::path(setup.dir / "out") / marker)) << marker;
        // The folder of the test process is searched too, in case a command had run there instead
        // of in the target folder.
        EXPECT_FALSE(fs::exists(fs::current_path() / marker)) << marker;
    }
}

TEST(GenerateTest, ProgramModeGetsItsTextAsOnlyArgument)
{
    GenerationSetup setup("mode3", "targetDirectory = %BASE%/out\npostCommand3 = %BASE%/tool.sh\n");
    fs::create_directories(setup.dir / "out");
    // The script records its argument count and its own name in the current folder. "0:" followed
    // by the path shows that the program got no further arguments, and finding the file in out
    // shows where it ran.
    WriteFile(setup.dir / "tool.sh", "#!/bin/sh\necho \"$#:$0\" > argument.txt\n");
    ::chmod((setup.dir / "tool.sh").c_str(), 0755);
    GeneratorFixture f;
    ASSERT_EQ(setup.Load(f), 1);
    f.generator.SetToken("BASE", setup.dir.Path());
    platform::RecordingMessageHost boxes;
    ASSERT_EQ(f.generator.Generate(), 1) << (f.errors.empty() ? "" : f.errors[0]);
    EXPECT_EQ(ReadFile(setup.dir / "out/argument.txt"), "0:" + (setup.dir / "tool.sh") + "\n");
}

}  // namespace

#include "simulator/codegen/ccodeexports.h"

namespace {

TEST(CCodeExportsTest, BadHandlesGiveTheFailureValues)
{
    // These two calls return nothing, so the test is that they come back at all, the second one
    // with null strings as well.
    AddCCodeKeyword(-1, "A", "b");
    AddCCodeKeyword(123456, nullptr, nullptr);
    EXPECT_EQ(GenerateCCode(-1), 0);
    // The failure value is -1 because 0 is itself a valid line-end setting.
    EXPECT_EQ(GetCCodeNewLineCharacter(123456), -1);
    EXPECT_EQ(GetCCodeSubmodelName(-1), nullptr);
    EXPECT_EQ(ShowCCodeDialog(-1), 0);
    EXPECT_EQ(GeneratorOfModel(-1), nullptr);
}

}  // namespace
