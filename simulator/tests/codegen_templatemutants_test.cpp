// Every line of the shipped Plain C templates mutated (deleted, doubled,
// swapped with the next, cut, with text appended, each number replaced by
// 1e400, nan, nothing, 0x10 and 1,5) and generated. A template is text
// with tokens, copied line by line, so a mutant is another template: its
// generated file must be its lines with their tokens replaced, and a line
// whose token the mutation cut must be warned about with the template's
// name and the line, as the text is copied as it stands.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/testhosts.h"
#include "platform/tests/linemutants.h"
#include "simulator/codegen/ccodegenerator.h"
#include "simulator/codegen/ccodetoken.h"
#include "simulator/tests/codegentest.h"

namespace {

using codegentest::ReadFile;
using codegentest::ScratchFolder;
using codegentest::WriteFile;

// The Plain C target with one of its templates, so that each mutant is
// one file generated.
std::string Targets(const std::string& file)
{
    return "[targets]\n"
           "PlainC\n"
           "[PlainC]\n"
           "templateDirectory = plainc\n"
           "templateFiles = " + file + "\n"
           "targetDirectory = out\n"
           "newLineCharacter = 2\n";
}

// The tokens a front end gives the Plain C target (two states, one output).
const std::map<std::string, std::string>& FrontEndTokens()
{
    static const std::map<std::string, std::string> tokens = {
        {"STATE_COUNT", "2"},
        {"OUTPUT_COUNT", "1"},
        {"PARAMETER_COUNT", "1"},
        {"PARAMETER_VALUES", "0.5"},
        {"UNNAMED_COUNT", "1"},
        {"INITIAL_STATES", "1, 0"},
        {"INITIAL_CODE", "    P[0] = 2;"},
        {"DYNAMIC_CODE", "    R[0] = s[1];\n    R[1] = -P[0] * s[0];"},
        {"OUTPUT_CODE", "    V[0] = s[0];"},
        {"OUTPUT_HEADER", "x"},
        {"START_TIME", "0.0"},
        {"FINISH_TIME", "1.0"},
        {"STEP_SIZE", "0.01"},
    };
    return tokens;
}

// The shipped template folder.
std::string ShippedTemplates() { return std::filesystem::path(KVX_CCODE_TARGETS).parent_path() / "plainc"; }

struct Generated {
    int result = 0;
    std::string text;                   // the generated file asked for
    std::vector<std::string> warnings;  // about the templates and the targets
    std::vector<std::string> errors;
    CCodeTokenList tokens;              // the generator's, after the generation
};

Generated Generate(const ScratchFolder& dir, const std::string& file)
{
    CCodeGenerator generator;
    Generated g;
    generator.SetErrorSink([&](const std::string& text) { g.errors.push_back(text); });
    generator.SetWarningSink([&](const std::string& text) { g.warnings.push_back(text); });
    generator.SetExperimentNameSource([] { return std::string("oscillator"); });
    if (generator.LoadTargetsFile(dir / "targets.ini") != 1) return g;
    generator.SelectTarget(0);
    generator.GetSelectedTarget()->SetTargetDirectory(dir / "out");
    for (const auto& [name, value] : FrontEndTokens()) generator.SetToken(name, value);
    platform::RecordingMessageHost boxes;
    g.result = generator.Generate();
    g.text = ReadFile(dir / ("out/" + file));
    g.tokens = generator.GetTokens();
    return g;
}

// A line with every "%NAME%" of a known name replaced by its value, found
// by plain text search (the tokens' values hold no '%').
std::string Replaced(const CCodeTokenList& tokens, std::string line)
{
    for (const CCodeToken& t : tokens.Tokens()) {
        const std::string pattern = "%" + t.name + "%";
        for (std::size_t at = line.find(pattern); at != std::string::npos; at = line.find(pattern, at + t.value.size()))
            line.replace(at, pattern.size(), t.value);
    }
    return line;
}

// Whether the first `kept` characters of `line` end inside one of its
// tokens (after its opening '%', before its closing one).
bool CutsAToken(const CCodeTokenList& tokens, const std::string& line, std::size_t kept)
{
    for (const CCodeToken& t : tokens.Tokens()) {
        const std::string pattern = "%" + t.name + "%";
        for (std::size_t at = line.find(pattern); at != std::string::npos; at = line.find(pattern, at + 1))
            if (at < kept && kept < at + pattern.size()) return true;
    }
    return false;
}

TEST(CCodeTemplateMutants, EveryLineIsCopiedWithItsTokensOrACutTokenIsSaid)
{
    ScratchFolder dir("templatemutants");
    std::filesystem::create_directories(dir / "out");
    const std::vector<std::string> files{"model.h", "model.c", "main.c"};
    for (const std::string& f : files) WriteFile(dir / ("plainc/" + f), ReadFile(ShippedTemplates() + "/" + f));

    int mutants = 0, slipped = 0, cut = 0;
    for (const std::string& file : files) {
        const std::string original = ReadFile(ShippedTemplates() + "/" + file);
        const std::string templatePath = dir / ("plainc/" + file);
        WriteFile(dir / "targets.ini", Targets(file));
        const Generated sound = Generate(dir, file);
        ASSERT_EQ(sound.result, 1) << (sound.errors.empty() ? "" : sound.errors[0]);
        ASSERT_TRUE(sound.warnings.empty()) << sound.warnings[0];
        const std::vector<std::string> lines = linemutants::Lines(original);
        for (const linemutants::Mutant& m : linemutants::Mutants(original)) {
            ++mutants;
            WriteFile(templatePath, m.text);
            const Generated g = Generate(dir, file);
            ASSERT_EQ(g.result, 1) << file << " line " << m.line << " " << m.what;
            bool told = false;
            for (const std::string& w : g.warnings)
                if (linemutants::NamesLine(w, m.line) && w.find(templatePath) != std::string::npos) told = true;
            const std::string& was = lines[static_cast<std::size_t>(m.line - 1)];
            const bool damaged = m.what == "cut" && CutsAToken(sound.tokens, was, was.size() / 2);
            cut += damaged;
            std::string expected;
            for (const std::string& l : linemutants::Lines(m.text)) expected += Replaced(sound.tokens, l) + "\n";
            const bool copied = g.text == expected;
            if (damaged ? told : copied || told) continue;
            ++slipped;
            ADD_FAILURE() << file << " line " << m.line << " (" << was << ") " << m.what
                          << (damaged ? ": a cut token is not said" : ": not copied with its tokens replaced")
                          << (g.warnings.empty() ? std::string() : "\n  " + g.warnings[0]);
        }
        WriteFile(templatePath, original);
    }
    EXPECT_GT(cut, 0);
    EXPECT_EQ(slipped, 0) << "of " << mutants << " mutants";
}

// Each kind of token written wrongly, said; the percent signs of C text
// are not.
TEST(CCodeTemplateMutants, TokensWrittenWronglyAreSaid)
{
    CCodeTokenList tokens;
    tokens.Set("FUNCTIONPREFIX", "XX");
    tokens.Set("STATE_COUNT", "2");
    tokens.Set("XX_TIME", "time");
    const struct {
        const char* line;
        const char* said;  // part of the one text expected, or null for none
    } cases[] = {
        {"#define %FUNCTIONPREFIX%_STATE_COUNT %STATE_COUNT%", nullptr},
        {"printf(\"time,%s\\n\", %FUNCTIONPREFIX%_OUTPUT_HEADER);", nullptr},
        {"printf(\"%.17g %d%% %lu%s\", t, k % 3);", nullptr},
        {"int r = a %b;", nullptr},
        {"#define %FUNCTIONPREFIX%_N %STATE_CONT%", "\"%STATE_CONT%\" is no token"},
        {"#define FUNCTIONPREFIX%_N %STATE_COUNT%", "\"FUNCTIONPREFIX%\" closes a token that no '%' opens"},
        {"#define %FUNCTIONPREFIX_N %STATE_COUNT%", "\"%FUNCTIONPREFIX_N\" opens a token that is not closed"},
        {"double %XX_TI", "\"%XX_TI\" opens a token that is not closed (\"%XX_TIME%\" expected)"},
        {"double %", "\"%\" opens a token that is not closed"},
        {"(double XX_TIME%);", "\"XX_TIME%\" closes a token that no '%' opens"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> slips = TemplateLineSlips(tokens, c.line);
        if (!c.said) {
            EXPECT_TRUE(slips.empty()) << c.line << ": " << slips[0];
            continue;
        }
        ASSERT_EQ(slips.size(), 1u) << c.line << (slips.size() > 1 ? ": " + slips[1] : std::string());
        EXPECT_NE(slips[0].find(c.said), std::string::npos) << c.line << ": " << slips[0];
    }
}

}  // namespace
