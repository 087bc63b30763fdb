// The scanner's token table: longest match, earlier rule on ties, the index
// state, the mode of "bond graph" files and text-mode line ends.

#include <gtest/gtest.h>

#include "compatibility/tests/helpers.h"
#include "parser.hpp"

namespace compatibility::testing {
namespace {

std::vector<int> Tokens(const std::string& text, bool connectionMode = false)
{
    std::vector<int> out;
    for (const auto& t : Scan(text, connectionMode)) out.push_back(t.token);
    return out;
}

struct ScanCase {
    const char* text;
    bool connectionMode;
    std::vector<int> tokens;
};

class ScannerTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannerTable, GivesTheTokens)
{
    const ScanCase& c = GetParam();
    EXPECT_EQ(Tokens(c.text, c.connectionMode), c.tokens) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ScannerTable,
    ::testing::Values(
        ScanCase{"or and not + - * / div % mod ^", false,
                 {TK_OR, TK_AND, TK_NOT, TK_PLUS, TK_MIN, TK_MULT, TK_DIV, TK_IDIV, TK_MOD, TK_MOD, TK_POW}},
        ScanCase{"= == =/= <> < <= > >=", false, {TK_IS, TK_EQ, TK_NE, TK_NE, TK_LT, TK_LE, TK_GT, TK_GE}},
        ScanCase{"= <= -> :=", true,
                 {TK_MULTICONTAIL, TK_LEFTMULTIBONDCON, TK_RIGHTSINGLEBONDCON, TK_LEFTMULTISIGNALCON}},
        ScanCase{"= <= -> :=", false, {TK_IS, TK_LE, TK_GIVES, TK_ASSIGN}},
        ScanCase{"( ) , ` } ; : .. {", false,
                 {TK_OPEN, TK_CLOSE, TK_COMMA, TK_BACKQUOTE, TK_RIGHTBRACE, TK_SEMICOLON, TK_COLON, TK_UPTO,
                  TK_LEFTBRACE}},
        ScanCase{"-- :- -: =: | <- =>", true,
                 {TK_SINGLEPORTCON, TK_LEFTSINGLESIGNALCON, TK_RIGHTSINGLESIGNALCON, TK_RIGHTMULTISIGNALCON,
                  TK_CAUSALSTROKE, TK_LEFTSINGLEBONDCON, TK_RIGHTMULTIBONDCON}},
        // Inside brackets there are no real numbers.
        ScanCase{"[1..5]", false, {TK_LEFTBRACKET, TK_DIGIT, TK_UPTO, TK_DIGIT, TK_RIGHTBRACKET}},
        ScanCase{"1. .5 1e3 1.5E+10 2.5e-3", false,
                 {TK_REAL_CONSTANT, TK_REAL_CONSTANT, TK_REAL_CONSTANT, TK_REAL_CONSTANT, TK_REAL_CONSTANT}},
        ScanCase{"[1.]", false, {TK_LEFTBRACKET, TK_DIGIT, TK_PERIOD, TK_RIGHTBRACKET}},
        ScanCase{"x.e y.f .", false, {TK_UNDEFINEDNAME, TK_SEL_EFFORT, TK_UNDEFINEDNAME, TK_SEL_FLOW, TK_PERIOD}},
        // "E" alone is its own token; longer names are names; digits win
        // over a name of the same length.
        ScanCase{"E E1 12 1j1 2nd", false, {TK_E, TK_UNDEFINEDNAME, TK_DIGIT, TK_UNDEFINEDNAME, TK_UNDEFINEDNAME}},
        ScanCase{"!gri_main !gri_bond !T !F !class !foo", false,
                 {TK_GRAPHINFO_MAIN, TK_GRAPHINFO_BOND, TK_TRUE, TK_FALSE, TK_CLASS, TK_UNDEFINEDNAME}},
        ScanCase{"class bond graph version 1_effort 1_flow Class", false,
                 {TK_CLASS, TK_BOND, TK_GRAPH, TK_VERSION, TK_ONE_EFFORT, TK_ONE_FLOW, TK_UNDEFINEDNAME}},
        // Blank lines are skipped; a line end is a token; a backslash joins
        // lines; "\#" comments out the rest of the line with its end.
        ScanCase{"a\n  \t\nb", false, {TK_UNDEFINEDNAME, TK_NL, TK_UNDEFINEDNAME}},
        ScanCase{"a \\\n b", false, {TK_UNDEFINEDNAME, TK_UNDEFINEDNAME}},
        ScanCase{"a \\# note\nb", false, {TK_UNDEFINEDNAME, TK_UNDEFINEDNAME}},
        ScanCase{"a # note\n", false, {TK_UNDEFINEDNAME, TK_COMMENT, TK_NL}},
        ScanCase{"{ a\n b } c", false, {TK_PRE_ERROR, TK_UNDEFINEDNAME}},
        ScanCase{"{ a { b", false, {TK_LEFTBRACE, TK_UNDEFINEDNAME, TK_LEFTBRACE, TK_UNDEFINEDNAME}},
        ScanCase{"_ \" @", false, {illchar, illchar, illchar}},
        // Text mode: CR LF is one line end, a lone CR is a character, and
        // Ctrl-Z ends the file.
        ScanCase{"a\r\nb\r\n", false, {TK_UNDEFINEDNAME, TK_NL, TK_UNDEFINEDNAME, TK_NL}},
        ScanCase{"a\rb", false, {TK_UNDEFINEDNAME, illchar, TK_UNDEFINEDNAME}},
        ScanCase{"a\n\x1a" "b c\n", false, {TK_UNDEFINEDNAME, TK_NL}}));

TEST(Scanner, TokensAreNumberedFrom258InTheFileFormatsOrder)
{
    EXPECT_EQ(TK_IDENTIFIERNAME_BEGIN, 258);
    EXPECT_EQ(TK_OR, 278);
    EXPECT_EQ(TK_UNDEFINEDNAME, 319);
    EXPECT_EQ(illchar, 321);
    EXPECT_EQ(TK_NL, 326);
    EXPECT_EQ(TK_DIGIT, 368);
    EXPECT_EQ(TK_RIGHTBRACE, 397);
}

TEST(Scanner, KeepsTheTextOfNamesNumbersAndComments)
{
    auto tokens = Scan("gain2 !gain 42 1.5 # hello\n");
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(tokens[0].text, "gain2");
    EXPECT_EQ(tokens[1].text, "gain");
    EXPECT_EQ(tokens[2].text, "42");
    EXPECT_EQ(tokens[3].text, "1.5");
    EXPECT_EQ(tokens[4].text, "# hello");
}

TEST(Scanner, CountsLinesOfEveryKindOfLineEnd)
{
    // Line 1 a; line 2 blank; line 3 b continued onto line 4 by "\";
    // line 5 a brace comment over two lines; line 7 c.
    auto tokens = Scan("a\n\nb \\\n d\n{ x\n }\nc\r\n");
    ASSERT_EQ(tokens.size(), 9u);
    std::vector<int> lines;
    for (const auto& t : tokens) lines.push_back(t.line);
    EXPECT_EQ(lines, (std::vector<int>{1, 1, 3, 4, 4, 5, 6, 7, 7}));
}

}  // namespace
}  // namespace compatibility::testing
