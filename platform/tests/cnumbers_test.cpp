/*
 * Checks that numbers are formatted and parsed with a decimal point, first in the locale the test
 * program runs in and then while CommaLocale holds a decimal comma in force. The second test
 * proves with plain snprintf that the comma is active, before and after the calls, so a pass
 * cannot come from an inactive locale.
 */
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/cnumbers.h"
#include "platform/tests/commalocale.h"

namespace platform {
namespace {

TEST(CNumbersTest, FormatsAndParsesInTheCLocale)
{
    char buffer[64];
    // 5 + 1 + 7 + 1 + 3 = 17 characters, terminator not counted.
    EXPECT_EQ(FormatC(buffer, sizeof buffer, "%.3f|%g|%d", 1.5, 2.5e-7, -12), 17);
    EXPECT_STREQ(buffer, "1.500|2.5e-07|-12");

    // Truncation reports the full length, as snprintf does.
    EXPECT_EQ(FormatC(buffer, 4, "%s", "abcdef"), 6);
    EXPECT_STREQ(buffer, "abc");

    // 0.125 is exact in binary, so this is a true tie and rounds to the even digit.
    EXPECT_EQ(StringFormatC("%s=%.2f", "x", 0.125), "x=0.12");
    std::string longText = StringFormatC("%0600d|%s", 7, "end");
    // 600 padded digits, the bar and "end" make 604, so offset 595 starts at the last five digits.
    EXPECT_EQ(longText.size(), 604u);
    EXPECT_EQ(longText.substr(595), "00007|end");

    char* end = nullptr;
    const char* text = "2.5e3x";
    EXPECT_DOUBLE_EQ(ParseDoubleC(text, &end), 2500.0);
    EXPECT_EQ(end, text + 5);
    EXPECT_EQ(ParseLongC("ff", nullptr, 16), 255);
    EXPECT_EQ(ParseLongC(" -42z", &end), -42);
    EXPECT_EQ(*end, 'z');
    EXPECT_EQ(ParseDoubleC(nullptr, &end), 0.0);
    EXPECT_EQ(end, nullptr);
}

TEST(CNumbersTest, IgnoresAProcessLocaleWithADecimalComma)
{
    CommaLocale locale;
    if (!locale.Active()) GTEST_FAIL() << "no locale with a decimal comma is available: install the Debian package locales";

    char plain[32];
    std::snprintf(plain, sizeof plain, "%.1f", 1.5);
    ASSERT_STREQ(plain, "1,5");  // the locale is really in force

    char buffer[32];
    FormatC(buffer, sizeof buffer, "%.1f", 1.5);
    EXPECT_STREQ(buffer, "1.5");
    EXPECT_EQ(StringFormatC("%g", 0.25), "0.25");
    EXPECT_DOUBLE_EQ(ParseDoubleC("1.5"), 1.5);
    char* end = nullptr;
    const char* comma = "1,5";
    EXPECT_DOUBLE_EQ(ParseDoubleC(comma, &end), 1.0);
    EXPECT_EQ(end, comma + 1);

    // The thread's own locale is back afterwards.
    std::snprintf(plain, sizeof plain, "%.1f", 2.5);
    EXPECT_STREQ(plain, "2,5");
}

}  // namespace
}  // namespace platform
