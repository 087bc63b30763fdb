// The text forms of a variable: the description line, the experiment's
// list entries and unit lines, and reading values back.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/texttable.h"
#include "simulator/model/variable.h"

namespace {

// Checks the text a variable writes and reads back by comparing whole strings, down to tabs,
// quotes and line ends. Shaped builds a variable over cells that the test owns, and ListEntry and
// ValueText catch in a string what the variable writes to a stream. Because the cells stay in the
// test's hands, the reading tests feed in a line and then look at the cells directly. A text also
// lives in a double cell, as an id that platform::LookupText turns back into characters.
Variable Shaped(const char* name, double* cells, int type, int rows, int cols)
{
    Variable v(name, 0, nullptr, type, 'P', 0, nullptr);
    v.rows = rows;
    v.cols = cols;
    v.SetStorage(cells);
    return v;
}

// The default of 6 is the precision a stream starts with, enough for short numbers such as 3e-07.
// The round-trip test passes a higher one, since six digits would lose part of 2.0 / 3.0.
std::string ListEntry(const Variable& v, int precision = 6)
{
    std::ostringstream out;
    out.precision(precision);
    v.WriteListEntry(out);
    return out.str();
}

std::string ValueText(const Variable& v)
{
    std::ostringstream out;
    v.WriteValueText(out);
    return out.str();
}

// The shape decides the form of the name. One row of three gives both indices, v[1,2], a column of
// three gives only the row, v[2], and a single cell keeps its bare name. The indices in the text
// count from 1.
TEST(VariableTextTest, ListEntriesOfVectorsNameTheirElements)
{
    double row[3] = {1.5, -2, 3e-7};
    double column[3] = {4, 5, 6};
    EXPECT_EQ(ListEntry(Shaped("v", row, Variable::Real, 1, 3)),
              "\"v[1,1]\"\t1.5\n\"v[1,2]\"\t-2\n\"v[1,3]\"\t3e-07\n");
    EXPECT_EQ(ListEntry(Shaped("v", column, Variable::Real, 3, 1)), "\"v[1]\"\t4\n\"v[2]\"\t5\n\"v[3]\"\t6\n");
    double scalar = 0.25;
    EXPECT_EQ(ListEntry(Shaped("p", &scalar, Variable::Real, 1, 1)), "\"p\"\t0.25\n");
}

TEST(VariableTextTest, ListEntryValuesByType)
{
    // -7.9 must come out as -7, so the fraction is cut off toward zero and not rounded to -8. The
    // 0.5 shows that a boolean cell need not hold exactly 1 to be written as TRUE.
    double i = -7.9, b = 0.5, off = 0.0;
    EXPECT_EQ(ListEntry(Shaped("n", &i, Variable::Integer, 1, 1)), "\"n\"\t-7\n");
    EXPECT_EQ(ListEntry(Shaped("b", &b, Variable::Boolean, 1, 1)), "\"b\"\tTRUE\n");
    EXPECT_EQ(ListEntry(Shaped("b", &off, Variable::Boolean, 1, 1)), "\"b\"\tFALSE\n");
    double text = platform::StoreText("a b");
    EXPECT_EQ(ListEntry(Shaped("s", &text, Variable::String, 1, 1)), "\"s\"\t\"a b\"\n");
    // Without storage: the neutral values.
    EXPECT_EQ(ListEntry(Shaped("r", nullptr, Variable::Real, 1, 1)), "\"r\"\t0.0\n");
    EXPECT_EQ(ListEntry(Shaped("n", nullptr, Variable::Integer, 1, 1)), "\"n\"\t0\n");
    EXPECT_EQ(ListEntry(Shaped("s", nullptr, Variable::String, 1, 1)), "\"s\"\t\"NoName\"\n");
    // A selection entry writes only its element.
    double m[4] = {1, 2, 3, 4};
    Variable e = Shaped("m", m, Variable::Real, 2, 2);
    e.isElementEntry = 1;
    // The element fields count from 0 and the text from 1. Row 1, column 0 of this 2 by 2 matrix,
    // stored row by row, is cell 1 * 2 + 0 = 2, which holds 3 and is written as m[2,1].
    e.elementRow = 1;
    e.elementCol = 0;
    EXPECT_EQ(ListEntry(e), "\"m[2,1]\"\t3\n");
}

TEST(VariableTextTest, ValueTextLines)
{
    double one = 1.0;
    EXPECT_EQ(ValueText(Shaped("b", &one, Variable::Boolean, 1, 1)), "b\t\tTRUE");
    double col[2] = {1, 2};
    EXPECT_EQ(ValueText(Shaped("c", col, Variable::Real, 2, 1)), "c\t\t[1;\t2]");
    double m[4] = {1, 2, 3, 4};
    Variable mm = Shaped("mm", m, Variable::Integer, 2, 2);
    // The names mm and alias have 2 + 5 = 7 characters, which gives the seven spaces that begin
    // the second row in the expected text. The blank before the 3 stands under the opening
    // bracket.
    mm.AddName("alias", 0);
    // Rows of a matrix continue under the values, past all names.
    EXPECT_EQ(ValueText(mm), "mm\talias\t\t[1,\t2;\r\n       \t 3,\t4]");
    double x = 2.5;
    Variable u = Shaped("x", &x, Variable::Real, 1, 1);
    u.SetUnitName("m");
    EXPECT_EQ(ValueText(u), "x\t\t2.5 {m}");
    // Only the label in braces changes. The number stays 2.5 and does not become 0.0025, so a
    // caller must not expect this text to convert the value.
    u.SetDisplayUnitName("km");
    EXPECT_EQ(ValueText(u), "x\t\t2.5 {km}");
}

TEST(VariableTextTest, UnitLineOnlyForADifferentDisplayUnit)
{
    double x = 1;
    Variable v = Shaped("x", &x, Variable::Real, 1, 1);
    // A fresh stream for each call, so an empty result means that this very call wrote nothing.
    auto unitLine = [&] {
        std::ostringstream out;
        v.WriteUnitLine(out);
        return out.str();
    };
    EXPECT_EQ(unitLine(), "");  // no unit
    v.SetUnitName("m");
    EXPECT_EQ(unitLine(), "");  // no display unit
    v.SetDisplayUnitName("km");
    EXPECT_EQ(unitLine(), "\"x\"\t\"km\"\n");
    v.SetDisplayUnitName("m");  // the unit itself: display unit dropped
    EXPECT_EQ(v.GetDisplayUnitName(), "");
    EXPECT_EQ(unitLine(), "");
}

TEST(VariableTextTest, ReadListEntryRules)
{
    double b = 0.0;
    Variable flag = Shaped("b", &b, Variable::Boolean, 1, 1);
    // Only the upper-case word TRUE, with blanks allowed after it, gives 1. Other words such as
    // true or TRUEX set the cell to 0 instead of leaving it alone. The third line shows that the
    // value is found even where the quoted name is missing.
    const struct {
        const char* line;
        double expected;
    } booleans[] = {{"\"b\"\tTRUE", 1.0}, {"\"b\"\ttrue", 0.0}, {"\tTRUE  ", 1.0}, {"\"b\"\tFALSE", 0.0},
                    {"\"b\"\tTRUEX", 0.0}};
    for (const auto& c : booleans) {
        // 0.5 is neither of the expected results, so both a 1 and a 0 prove that the cell was
        // written.
        b = 0.5;
        flag.ReadListEntry("b", c.line);
        EXPECT_EQ(b, c.expected) << c.line;
    }
    double r[3] = {0, 0, 0};
    Variable vec = Shaped("v", r, Variable::Real, 3, 1);
    // The name passed in selects the element and the line supplies the value: v[2] is the second
    // row, r[1].
    vec.ReadListEntry("v[2]", "\"v[2]\"\t-1.25e3");
    EXPECT_EQ(r[1], -1250.0);
    vec.ReadListEntry("v[4]", "\"v[4]\"\t9");  // outside: nothing
    vec.ReadListEntry("v[2]", "\"v[2]\"\tabc");  // no number: kept
    EXPECT_EQ(r[1], -1250.0);
    vec.ReadListEntry("v", "\"v\"\t7");  // the whole name: element 0
    EXPECT_EQ(r[0], 7.0);
    EXPECT_EQ(r[2], 0.0);

    double s = platform::StoreText("old");
    // The id must be copied first, because reading the new text replaces the one in s.
    const double oldId = s;
    Variable text = Shaped("s", &s, Variable::String, 1, 1);
    text.ReadListEntry("s", "\"s\"\t\"new text\"\r\n");
    EXPECT_STREQ(platform::LookupText(s), "new text");
    EXPECT_EQ(platform::LookupText(oldId), nullptr);  // the old text is given back
}

// Every type, written with full precision and read back line by line.
TEST(VariableTextTest, ListEntryRoundTripOverAllTypes)
{
    // These values break easily on the way through text: fractions without an exact binary form,
    // exponents near the ends of the range, and a negative zero.
    double reals[6] = {0.1, -1e-300, 1e300, 2.0 / 3.0, -0.0, 12345.678};
    double ints[3] = {-3, 0, 2147483647};
    double bools[2] = {1, 0};
    // Quotes, a tab and backslashes could be mistaken for parts of the line format itself, so the
    // writer and the reader have to agree on how they are marked.
    const std::vector<std::string> texts = {"", "plain", "with \"quotes\" inside", "\"", "tab\there", "c:\\dir\\f"};
    std::vector<double> strings;
    for (const auto& t : texts) strings.push_back(platform::StoreText(t.c_str()));

    std::vector<Variable> written = {Shaped("r", reals, Variable::Real, 2, 3), Shaped("i", ints, Variable::Integer, 3, 1),
                                     Shaped("b", bools, Variable::Boolean, 1, 2),
                                     Shaped("s", strings.data(), Variable::String, 6, 1)};
    double reals2[6] = {}, ints2[3] = {}, bools2[2] = {};
    std::vector<double> strings2(texts.size());
    // Each target starts with a text that is not in the list, so an entry that was skipped shows
    // up as x, even where the expected text is empty.
    for (double& c : strings2) c = platform::StoreText("x");
    std::vector<Variable> read = {Shaped("r", reals2, Variable::Real, 2, 3), Shaped("i", ints2, Variable::Integer, 3, 1),
                                  Shaped("b", bools2, Variable::Boolean, 1, 2),
                                  Shaped("s", strings2.data(), Variable::String, 6, 1)};
    for (std::size_t k = 0; k < written.size(); ++k) {
        // max_digits10 is the number of decimal digits that brings any double back unchanged,
        // which lets the checks below ask for equality.
        std::istringstream lines(ListEntry(written[k], std::numeric_limits<double>::max_digits10));
        std::string line;
        int count = 0;
        while (std::getline(lines, line)) {
            // The name is the text between the first two double quotes.
            const std::size_t close = line.find('"', 1);
            // In a line that starts with "r[1,2]" the closing quote is at position 7, so the six
            // characters from position 1 are the name.
            read[k].ReadListEntry(line.substr(1, close - 1).c_str(), line.c_str());
            ++count;
        }
        EXPECT_EQ(count, written[k].rows * written[k].cols);
    }
    for (int k = 0; k < 6; ++k) EXPECT_EQ(reals2[k], reals[k]) << k;
    // -0.0 compares equal to 0.0, and the target array began as zeros, so only the sign bit shows
    // that this value really came back.
    EXPECT_TRUE(std::signbit(reals2[4]));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ints2[k], ints[k]) << k;
    for (int k = 0; k < 2; ++k) EXPECT_EQ(bools2[k], bools[k]) << k;
    for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_STREQ(platform::LookupText(strings2[k]), texts[k].c_str()) << k;
}

TEST(VariableTextTest, TextsWithLineBreaksAreNotWritten)
{
    double cells[2] = {platform::StoreText("first\nsecond"), platform::StoreText("ok")};
    Variable v = Shaped("s", cells, Variable::String, 2, 1);
    std::ostringstream out;
    // The result 0 reports that an element was left out. The remaining elements are still written,
    // so a caller cannot take 0 to mean an empty output.
    EXPECT_EQ(v.WriteListEntry(out), 0);
    // The entry that could not be kept on one line is left out; reading the
    // file then keeps the parameter's current text instead of a broken one.
    EXPECT_EQ(out.str(), "\"s[2]\"\t\"ok\"\n");
    std::ostringstream plain;
    EXPECT_EQ(Shaped("s", cells + 1, Variable::String, 1, 1).WriteListEntry(plain), 1);
}

TEST(VariableTextTest, ReadValueTextSetsTheFirstElement)
{
    double r[2] = {0, 0};
    Variable v = Shaped("v", r, Variable::Real, 2, 1);
    // The second number is there to show that it is not used: r[1] must stay 0 although the
    // variable has two rows.
    std::istringstream in("3.5\n4.5\n");
    v.ReadValueText(in);
    EXPECT_EQ(r[0], 3.5);
    EXPECT_EQ(r[1], 0.0);
    double s = platform::StoreText("");
    Variable t = Shaped("t", &s, Variable::String, 1, 1);
    // Inside the outer quotes a doubled quote stands for a single one, and neither the outer pair
    // nor the line end becomes part of the text.
    std::istringstream quoted("\"say \"\"hi\"\"\"\r\n");
    t.ReadValueText(quoted);
    EXPECT_STREQ(platform::LookupText(s), "say \"hi\"");
}

}  // namespace
