// A full 2.x model (comments, heading, ports with their restrictions,
// inputs, outputs, parameters, variables, equations with numbers), every
// line mutated (the mutants of platform/tests/linemutants.h): each is
// reported naming its line (a line that goes or moves: where the text no
// longer fits, a few lines on), or converts to the same model text
// (comments aside: they are free text), or leaves a text that is itself a
// 2.x model the reader cannot tell from one written so (listed below).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compatibility/converter.h"
#include "platform/tests/linemutants.h"
#include "platform/ui/scriptedui.h"

namespace compatibility::testing {
namespace {

namespace fs = std::filesystem;

const std::string kInstall = std::string(COMPATIBILITY_FIXTURES) + "/tree/install";

const char kValve[] =
    "# a valve: flow from pressure, limited\n"
    "class valve version 2\n"
    "interface\n"
    " ports: p, q\n"
    " causality restrictions\n"
    "  fixed effort p\n"
    "  preferred flow q\n"
    " inputs: real u #opening\n"
    " outputs: real y, z\n"
    "parameters\n"
    " real R #resistance\n"
    " real k\n"
    "variables\n"
    " real w\n"
    "equations\n"
    " p.f = u * (p.e - q.e) / R\n"
    " q.f = p.f\n"
    " w := 2.5e-3 * k + 0.75\n"
    " y = w ^ 2\n"
    " z = sin(3.5 * t)\n";

// The model text without its comments ("//" to the line's end) and with
// its lines' ends as written.
std::string WithoutComments(const std::string& text)
{
    std::string out;
    bool inComment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!inComment && text.compare(i, 2, "//") == 0) inComment = true;
        if (text[i] == '\n') inComment = false;
        if (!inComment) out += text[i];
    }
    // Blanks left before a removed comment.
    std::string trimmed;
    for (const std::string& line : linemutants::Lines(out)) {
        std::string l = line;
        while (!l.empty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r')) l.pop_back();
        if (!l.empty()) trimmed += l + "\n";
    }
    return trimmed;
}

// What a line of kValve is, for the mutants that leave another valid model.
enum class Kind { Other, Restriction, Declaration, Equation, SectionWord };

Kind KindOf(const std::vector<std::string>& lines, int line)
{
    const std::string& l = lines[static_cast<std::size_t>(line - 1)];
    if (l == "parameters" || l == "variables" || l == "equations") return Kind::SectionWord;
    if (l.rfind("  fixed", 0) == 0 || l.rfind("  preferred", 0) == 0) return Kind::Restriction;
    if (l.rfind(" real ", 0) == 0 || l.rfind(" inputs:", 0) == 0 || l.rfind(" outputs:", 0) == 0)
        return Kind::Declaration;
    if (line > 15) return Kind::Equation;
    return Kind::Other;
}

// The mutants whose text is a valid 2.x model of its own, which the reader
// converts without a word: the same model in another order (two
// declarations of one section, two equations, swapped), a restriction left
// out or given twice, a declaration or an equation left out, a section's
// word left out or moved (its declarations join the section before), a
// number turned into a word or an equation cut to a shorter one (a name no
// declaration gives: the reader does not check that every name used is
// declared).
bool LeavesAnotherModel(const linemutants::Mutant& m, const std::vector<std::string>& lines)
{
    const Kind kind = KindOf(lines, m.line);
    if (m.what == "swapped with the next") {
        const Kind next = KindOf(lines, m.line + 1);
        return (kind == next && kind != Kind::Other) ||
               (kind == Kind::SectionWord && next == Kind::Declaration) ||
               (kind == Kind::Declaration && next == Kind::SectionWord);
    }
    if (m.what == "deleted")
        return kind == Kind::Restriction || kind == Kind::Declaration || kind == Kind::Equation ||
               kind == Kind::SectionWord;
    if (m.what == "doubled") return kind == Kind::Restriction;
    if (kind != Kind::Equation) return false;
    return m.what == "cut" || m.what.find("-> 'nan'") != std::string::npos ||
           m.what.find("-> '0x10'") != std::string::npos;
}

struct Converted {
    bool made = false;
    std::string text;
    std::vector<std::string> messages;
};

Converted ConvertFile(const std::string& path)
{
    ui::ScriptedUi person;
    ModelConverter converter(path, kInstall);
    const auto text = converter.Convert();
    Converted c;
    c.made = text.has_value();
    if (text) c.text = *text;
    for (const auto& m : person.Messages()) c.messages.push_back(m.text);
    return c;
}

TEST(OldModelMutants, AreReportedWithTheirLineOrConvertToTheSameText)
{
    const fs::path folder = fs::path(::testing::TempDir()) / ("kvx_oldmutants_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string path = (folder / "valve.sf3").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << kValve;
    const Converted original = ConvertFile(path);
    ASSERT_TRUE(original.made);
    ASSERT_TRUE(original.messages.empty()) << original.messages[0];
    ASSERT_NE(original.text.find("w = 0.0025 * k + 0.75;"), std::string::npos) << original.text;
    const std::string expected = WithoutComments(original.text);

    int slipped = 0, told = 0, other = 0;
    const std::vector<std::string> lines = linemutants::Lines(kValve);
    const std::vector<linemutants::Mutant> mutants = linemutants::Mutants(kValve);
    for (const linemutants::Mutant& m : mutants) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << m.text;
        const Converted got = ConvertFile(path);
        const bool moved = m.what == "deleted" || m.what == "doubled" || m.what == "swapped with the next";
        bool named = false;
        for (const std::string& message : got.messages)
            for (int line = m.line - (moved ? 1 : 0); line <= m.line + (moved ? 5 : 0); ++line)
                named = named || linemutants::NamesLine(message, line);
        if (named) ++told;
        // A comment line or its deletion changes only comments.
        const bool same = got.made && WithoutComments(got.text) == expected;
        const bool another = !same && got.messages.empty() && LeavesAnotherModel(m, lines);
        if (another) ++other;
        const bool fine = named || (same && got.messages.empty()) || another;
        if (!fine) ++slipped;
        EXPECT_TRUE(fine) << "line " << m.line << " " << m.what << ": "
                          << (got.messages.empty() ? "converted to another text without a word"
                                                   : "said \"" + got.messages[0] + "\"");
    }
    EXPECT_EQ(slipped, 0) << "of " << mutants.size() << " mutants";
    EXPECT_GT(told, 40);
    std::printf("%d of %zu mutants reported, %d leave another valid model\n", told, mutants.size(), other);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace compatibility::testing
