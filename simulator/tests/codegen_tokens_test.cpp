// Token replacement of the C-code generator and the quoting of command words.

#include <gtest/gtest.h>

#include "simulator/codegen/ccodecommand.h"
#include "simulator/codegen/ccodetoken.h"

namespace {

struct SubstituteCase {
    const char* name;
    const char* text;
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of the struct's raw bytes.
void PrintTo(const SubstituteCase& c, std::ostream* os) { *os << c.name; }

class SubstituteTest : public ::testing::TestWithParam<SubstituteCase> {};

TEST_P(SubstituteTest, ReplacesKnownTokensAndKeepsTheRest)
{
    CCodeTokenList tokens;
    // The value of A is itself a token, so the result has to be scanned again: "[%A%]" becomes
    // "[%B%]" and then "[x]".
    tokens.Set("A", "%B%");
    tokens.Set("B", "x");
    tokens.Set("N", "7");
    tokens.Set("A%B", "odd");
    std::string result;
    EXPECT_EQ(SubstituteTokens(tokens, GetParam().text, result), 1);
    EXPECT_EQ(result, GetParam().expected);
}

// In "50% of %N%" the first sign pairs with the one before N and encloses the unknown name " of ".
// That second sign must stay free to open %N%, or the 7 would never appear.
const SubstituteCase kSubstituteCases[] = {
    {"ValueHoldsToken", "[%A%]", "[x]"},
    {"UnknownStays", "[%Q%]", "[%Q%]"},
    {"ClosingSignOpensNext", "50% of %N%", "50% of 7"},
    {"DoublePercentStays", "100%% %N%", "100%% 7"},
    {"EveryOccurrence", "%N%+%N%=%B%", "7+7=x"},
    {"NoPercent", "plain", "plain"},
    {"LonePercent", "a % b", "a % b"},
    {"Empty", "", ""},
    {"PrintfFormatKept", "printf(\"%s\", %N%);", "printf(\"%s\", 7);"},
};

INSTANTIATE_TEST_SUITE_P(Texts, SubstituteTest, ::testing::ValuesIn(kSubstituteCases),
                         [](const ::testing::TestParamInfo<SubstituteCase>& info) { return info.param.name; });

TEST(SubstituteBoundsTest, SelfReferenceStopsWithFailure)
{
    CCodeTokenList tokens;
    tokens.Set("A", "%A%");
    std::string result;
    // Replacing %A% by itself leaves the length unchanged, so a length limit alone could not end
    // this case.
    EXPECT_EQ(SubstituteTokens(tokens, "[%A%]", result), 0);
    tokens.Set("A", "x%B%");
    tokens.Set("B", "%A%y");  // grows on every round
    // Here each cycle wraps the token once more, from %A% to x%B% to x%A%y, so the text gains two
    // characters every two replacements.
    EXPECT_EQ(SubstituteTokens(tokens, "%A%", result), 0);
    EXPECT_LE(result.size(), kMaxSubstitutedLength);
}

TEST(TokenListTest, CaseMattersAndSetReplaces)
{
    CCodeTokenList tokens;
    EXPECT_EQ(tokens.Set("VARPREFIX", "xx_"), 1);
    // The result equals the number of tokens held after the call: names differing in case are two
    // entries, and replacing a value leaves the number at 2.
    EXPECT_EQ(tokens.Set("varprefix", "yy_"), 2);
    EXPECT_EQ(tokens.Set("VARPREFIX", "zz_"), 2);
    EXPECT_EQ(tokens.Find("VARPREFIX")->value, "zz_");
    tokens.Remove("VARPREFIX");
    EXPECT_EQ(tokens.Find("VARPREFIX"), nullptr);
    EXPECT_EQ(tokens.Count(), 1);
}

TEST(QuotedSubstituteTest, ValuesBecomeSingleShellWords)
{
    CCodeTokenList tokens;
    tokens.Set("E", "a'b; $(rm -rf x) \"q\"");
    tokens.Set("F", "%E%");
    std::string line;
    ASSERT_EQ(SubstituteTokensQuoted(tokens, "echo %F% 50%", &ShellQuote, line), 1);
    // The value reached through F is quoted once, as a whole. Its own single quote closes the
    // word, is added escaped, and opens the word again; the lone percent sign stays.
    EXPECT_EQ(line, "echo 'a'\\''b; $(rm -rf x) \"q\"' 50%");
}

struct SplitCase {
    const char* name;
    const char* text;
    std::vector<std::string> words;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, SplitsAtBlanksAndGroupsQuotes)
{
    std::vector<std::string> words;
    ASSERT_TRUE(SplitCommandWords(GetParam().text, words));
    EXPECT_EQ(words, GetParam().words);
}

// A quoted empty string counts as a word, so "EmptyQuoted" gives two words, while an empty line
// gives none.
const SplitCase kSplitCases[] = {
    {"Plain", "cc -o model model.c", {"cc", "-o", "model", "model.c"}},
    {"Blanks", "  a \t b  ", {"a", "b"}},
    {"DoubleQuotes", "touch \"a b\"", {"touch", "a b"}},
    {"SingleQuotes", "echo 'x \"y\"'", {"echo", "x \"y\""}},
    {"EmptyQuoted", "a \"\"", {"a", ""}},
    {"Nothing", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Lines, SplitTest, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(SplitTest, UnclosedQuoteIsRefused)
{
    std::vector<std::string> words;
    EXPECT_FALSE(SplitCommandWords("echo \"abc", words));
}

}  // namespace
