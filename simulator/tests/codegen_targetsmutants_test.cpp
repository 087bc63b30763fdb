// Every line of a targets file that holds every key a target takes,
// mutated (deleted, doubled, swapped with the next, cut, with text
// appended, each number replaced by 1e400, nan, nothing, 0x10 and 1,5).
// The format reads leniently (a line it does not take is passed over, the
// last of a key given twice counts), so each mutant is read to the same
// targets or warned about naming its line (a file without its list of
// targets is refused naming the line left outside every section); the
// others are files as valid as the one read: a key line left out (each keeps its default), two key
// lines in another order, a text value cut or lengthened (another text).

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/testhosts.h"
#include "platform/tests/linemutants.h"
#include "simulator/codegen/ccodegenerator.h"
#include "simulator/tests/codegentest.h"

namespace {

using codegentest::ScratchFolder;
using codegentest::WriteFile;

const char* const kTargets =
    "; Two targets.\n"
    "[targets]\n"
    "Full\n"
    "Plain\n"
    "\n"
    "[Full]\n"
    "targetName = \"Full target\"\n"
    "iconFile = full.ico\n"
    "description = Every key of a target\n"
    "SubmodelSelection = false\n"
    "templateDirectory = \"templates\"\n"
    "templateFiles = model.h; \"model.c\"\n"
    "templateFiles = main.c\n"
    "targetDirectory = out/%PROGRAM%\n"
    "newLineCharacter = 1\n"
    "preCommand = first\n"
    "preCommand1 = second\n"
    "preCommand2 = third\n"
    "preCommand3 = fourth\n"
    "postCommand = fifth\n"
    "postCommand1 = sixth\n"
    "postCommand2 = seventh\n"
    "postCommand3 = eighth\n"
    "%PROGRAM% = model\n"
    "%VARPREFIX% = yy_\n"
    "\n"
    "[Plain]\n"
    "SubmodelSelection = TRUE\n"
    "newLineCharacter = 2\n";

// Every target read, as text.
std::string State(const CCodeGenerator& g)
{
    std::ostringstream out;
    for (int i = 0; i < g.GetTargetCount(); ++i) {
        const CCodeTarget& t = *g.GetTarget(i);
        out << "[" << t.GetSectionName() << "] " << t.GetTargetName() << "|" << t.GetIconFile() << "|"
            << t.GetDescription() << "|" << t.GetSubmodelSelection() << "|" << t.GetTemplateDirectory() << "|"
            << t.GetTargetDirectory() << "|" << t.GetLineEnd() << "\n";
        for (const std::string& f : t.GetTemplateFiles()) out << " file " << f;
        for (const auto& c : t.GetPreCommands()) out << " pre " << c.mode << " " << c.text;
        for (const auto& c : t.GetPostCommands()) out << " post " << c.mode << " " << c.text;
        for (const CCodeToken& token : t.GetTokens().Tokens()) out << " %" << token.name << "%=" << token.value;
        out << "\n";
    }
    return out.str();
}

TEST(CCodeTargetsMutants, EveryMutatedLineIsReadTheSameOrWarnedAboutWithItsLine)
{
    ScratchFolder dir("targetsmutants");
    const std::string file = dir / "targets.ini";
    platform::RecordingMessageHost boxes;
    std::vector<std::string> warnings;
    int loaded = 0;
    auto read = [&](const std::string& text) {
        WriteFile(file, text);
        CCodeGenerator g;
        warnings.clear();
        g.SetWarningSink([&](const std::string& w) { warnings.push_back(w); });
        g.SetErrorSink([&](const std::string& e) { warnings.push_back(e); });
        loaded = g.LoadTargetsFile(file);
        return State(g);
    };
    const std::string expected = read(kTargets);
    ASSERT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_NE(expected.find("[Plain]"), std::string::npos) << expected;
    const std::vector<std::string> lines = linemutants::Lines(kTargets);
    int warned = 0;
    for (const linemutants::Mutant& m : linemutants::Mutants(kTargets)) {
        const std::string& line = lines[static_cast<std::size_t>(m.line - 1)];
        SCOPED_TRACE("line " + std::to_string(m.line) + " " + m.what + ": " + line);
        const std::size_t boxesBefore = boxes.Messages().size();
        const std::string state = read(m.text);
        // The lenient read reads every mutant of this file, with no box.
        EXPECT_EQ(boxes.Messages().size(), boxesBefore);
        if (state == expected && loaded) continue;
        const bool moved = m.what == "deleted" || m.what == "doubled" || m.what == "swapped with the next";
        bool named = false;
        for (const std::string& w : warnings)
            for (int l = m.line - (moved ? 1 : 0); l <= m.line + (moved ? 1 : 0); ++l)
                named = named || linemutants::NamesLine(w, l);
        if (named) {
            ++warned;
            continue;
        }
        // A file without its list of targets is refused.
        EXPECT_EQ(loaded, 1);
        // A target left out of the list: its section is said to be listed by no line.
        bool unlisted = false;
        for (const std::string& w : warnings) unlisted = unlisted || w.find("[" + line + "] is listed") != std::string::npos;
        if (m.what == "deleted" && unlisted) continue;
        const bool keyLine = line.find('=') != std::string::npos;
        // Two targets of the list in another order.
        if (m.what == "swapped with the next" && (m.line == 3 || m.line == 4)) continue;
        if (m.what == "deleted" && keyLine) continue;
        if (m.what == "swapped with the next" && keyLine &&
            lines[static_cast<std::size_t>(m.line)].find('=') != std::string::npos)
            continue;
        // A text value cut or lengthened is another text.
        const std::string changed = linemutants::Lines(m.text)[static_cast<std::size_t>(m.line - 1)];
        if ((m.what == "cut" || m.what == "text appended") && keyLine && changed.find('=') != std::string::npos &&
            changed.find_first_not_of(" \t", changed.find('=') + 1) != std::string::npos &&
            line.rfind("newLineCharacter", 0) != 0 && line.rfind("SubmodelSelection", 0) != 0)
            continue;
        ADD_FAILURE() << "read silently to another state:\n" << state << "expected:\n" << expected;
    }
    EXPECT_GT(warned, 30);
}

}  // namespace
