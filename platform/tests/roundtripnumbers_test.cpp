/*
 * Checks the text that RoundTripChars and RoundTripText give for doubles. One test compares random
 * normal numbers with a search through printf; the other holds fixed texts for edges such as
 * zeros, subnormals, infinities and NaN. Both require the buffer and the string form to agree.
 */
#include "platform/roundtripnumbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// printf's own choice: "%.Ng" with the fewest digits from 13 up that read
// back to the value. For normal numbers this is what the shortest text is
// meant to be.
std::string PrintfShortest(double value)
{
    char text[64];
    // Seventeen digits identify any finite double, so the search ends on a match. %g drops
    // trailing zeros: 3.3 stops at 13 digits as "3.3", while 0.1 + 0.2 needs all 17.
    for (int digits = 13; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

TEST(RoundTripNumbers, NormalNumbersAreWrittenAsPrintfsShortestThatReadsBack)
{
    std::mt19937_64 random(20261217);
    int checked = 0;
    while (checked < 200000) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Subnormals would not match the printf search: the smallest has the text "5e-324", but 13
        // digits already read back as "4.940656458412e-324". Skipped draws are not counted.
        if (!std::isnormal(value)) continue;
        char text[platform::kRoundTripCharsSize];
        const std::size_t n = platform::RoundTripChars(value, text);
        ASSERT_EQ(std::string(text, n), PrintfShortest(value)) << "bits " << bits;
        ASSERT_EQ(std::strlen(text), n);
        ASSERT_EQ(platform::RoundTripText(value), std::string(text, n));
        ++checked;
    }
}

TEST(RoundTripNumbers, EdgesReadBackAndFitTheBuffer)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {3.3, "3.3"},
        {100000, "100000"},
        {1e-05, "1e-05"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {-std::numeric_limits<double>::denorm_min(), "-5e-324"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {-DBL_MIN, "-2.2250738585072014e-308"},
        {-1.2345678901234568e-5, "-1.2345678901234568e-05"},
        {-123456789012345.67, "-123456789012345.67"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) {
        char text[platform::kRoundTripCharsSize];
        const std::size_t n = platform::RoundTripChars(c.value, text);
        // Strictly less, because the terminating null needs a place too.
        EXPECT_LT(n, platform::kRoundTripCharsSize);
        // NaN is unequal even to itself, so only its text is compared.
        if (!std::isnan(c.value)) {
            EXPECT_EQ(std::strtod(text, nullptr), c.value) << text;
        }
        // This also checks the sign of zero, since -0.0 == 0.0 holds above.
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(platform::RoundTripText(c.value), std::string(text, n));
    }
}

}  // namespace
