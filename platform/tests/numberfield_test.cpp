// A field read as one number: the whole field, decimal, finite and in range,
// whatever the process locale.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/numberfield.h"
#include "platform/tests/commalocale.h"

namespace platform {
namespace {

// The whole field must be one number, with blanks allowed around it but not inside. Text that is
// no decimal number gives NotANumber; nan, infinities and values a double cannot hold give
// OutOfRange.
TEST(NumberFieldTest, ADoubleIsTheWholeFieldInDecimal)
{
    // A tiny value is accepted as long as it does not vanish: 4.9e-324 is still a double, while
    // 1e-400 would become zero and is refused. 0e-999 is exactly zero and so is read.
    const struct {
        const char* field;
        FieldResult result;
        double value;
    } cases[] = {
        {"2.5e-3", FieldResult::FieldRead, 2.5e-3},
        {" \t-0.4 \r\n", FieldResult::FieldRead, -0.4},
        {".5", FieldResult::FieldRead, 0.5},
        {"+1", FieldResult::FieldRead, 1.0},
        {"4.9e-324", FieldResult::FieldRead, 4.9e-324},  // a denormal
        {"0e-999", FieldResult::FieldRead, 0.0},
        {"10x", FieldResult::NotANumber, 0},
        {"1 2", FieldResult::NotANumber, 0},
        {"2,5", FieldResult::NotANumber, 0},
        {"0x10", FieldResult::NotANumber, 0},
        {"1e", FieldResult::NotANumber, 0},
        {"+-1", FieldResult::NotANumber, 0},
        {"", FieldResult::NotANumber, 0},
        {" ", FieldResult::NotANumber, 0},
        {"1e400", FieldResult::OutOfRange, 0},
        {"-1e400", FieldResult::OutOfRange, 0},
        {"1e-400", FieldResult::OutOfRange, 0},
        {"nan", FieldResult::OutOfRange, 0},
        {"-inf", FieldResult::OutOfRange, 0},
    };
    for (const auto& c : cases) {
        // No row reads as 7, so a failed read that touches the value shows up.
        double value = 7.0;
        EXPECT_EQ(ReadDoubleField(c.field, value), c.result) << '"' << c.field << '"';
        EXPECT_EQ(value, c.result == FieldResult::FieldRead ? c.value : 7.0) << '"' << c.field << '"';
    }
}

// Exponents and fractions are not whole numbers, so 1e400 is NotANumber here although the double
// reader calls it OutOfRange.
TEST(NumberFieldTest, AWholeNumberIsDecimalAndInItsRange)
{
    const struct {
        const char* field;
        FieldResult result;
        long value;
    } cases[] = {
        {"1", FieldResult::FieldRead, 1},
        {" -1\t", FieldResult::FieldRead, -1},
        {"+0", FieldResult::FieldRead, 0},
        {"1e400", FieldResult::NotANumber, 0},
        {"1x", FieldResult::NotANumber, 0},
        {"1.0", FieldResult::NotANumber, 0},
        {"0x1", FieldResult::NotANumber, 0},
        {"", FieldResult::NotANumber, 0},
        {"2", FieldResult::OutOfRange, 0},
        {"-2", FieldResult::OutOfRange, 0},
        {"99999999999999999999", FieldResult::OutOfRange, 0},
    };
    for (const auto& c : cases) {
        long value = 7;
        // Both ends of the range -1 to 1 are accepted and 2 and -2 are just outside. The row of
        // twenty nines does not fit a 64-bit long either, and must be reported as out of range,
        // not wrapped.
        EXPECT_EQ(ReadWholeField(c.field, -1, 1, value), c.result) << '"' << c.field << '"';
        EXPECT_EQ(value, c.result == FieldResult::FieldRead ? c.value : 7) << '"' << c.field << '"';
    }
}

TEST(NumberFieldTest, IgnoresAProcessLocaleWithADecimalComma)
{
    CommaLocale locale;
    // Fails instead of skipping, because under a locale with a decimal point the checks below
    // would prove nothing.
    if (!locale.Active()) GTEST_FAIL() << "no locale with a decimal comma is available: install the Debian package locales";
    double value = 0.0;
    EXPECT_EQ(ReadDoubleField("1.5", value), FieldResult::FieldRead);
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(ReadDoubleField("1,5", value), FieldResult::NotANumber);
}

}  // namespace
}  // namespace platform
