// The linear-system editors' texts: tables of good and bad matrix and
// coefficient texts, the validation messages, the gain texts of
// (s + 2) / (s^2 + 3 s + 4), and the zeros/poles rows.

#include <gtest/gtest.h>

#include "simulator/linearsystems/editortexts.h"

namespace {

using namespace editortexts;

// A ';' or a line break ends a row, and blanks, tabs or commas part the cells. Empty rows drop
// out, so "1,2\r\n\r\n3,4" is 2x2 and a text of separators alone is a valid 0x0 matrix.
TEST(EditorTextsTest, MatrixTexts)
{
    // The first row sets the column count: in "1\n2\n3 4" the third row has two cells instead of
    // one and is named in the message. A refused text leaves the matrix at 0x0.
    const struct {
        const char* text;
        bool ok;
        int rows, cols;
        std::vector<double> values;
        const char* message;
    } cases[] = {
        {"[1 2; 3 4]", true, 2, 2, {1, 2, 3, 4}, ""},
        {"1,2\r\n\r\n3,4", true, 2, 2, {1, 2, 3, 4}, ""},
        {"{1e-3\t-2}", true, 1, 2, {1e-3, -2}, ""},  // "-2}" reads as -2
        {"{ 1 }", false, 0, 0, {}, "Error in first row of matrix A"},  // one line keeps its "}"
        {"(1 2\n3 4)\n", true, 2, 2, {1, 2, 3, 4}, ""},
        {"", true, 0, 0, {}, ""},
        {" ;\n , ", true, 0, 0, {}, ""},
        {"1 2\n3 4 5", false, 0, 0, {}, "Error in the 2th row of matrix A"},
        {"1 x\n3 4", false, 0, 0, {}, "Error in first row of matrix A"},
        {"1 2\n3 y", false, 0, 0, {}, "Error in the 2th row of matrix A"},
        {"1\n2\n3 4", false, 0, 0, {}, "Error in the 3th row of matrix A"},
    };
    // The matrix and the message are fresh for each case, so nothing carries over from the case
    // before. "A" is the name the message ends with.
    for (const auto& c : cases) {
        Matrix m;
        std::string message;
        EXPECT_EQ(ReadMatrix(c.text, "A", m, message), c.ok) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
        EXPECT_EQ(m.rows, c.rows) << c.text;
        EXPECT_EQ(m.cols, c.cols) << c.text;
        EXPECT_EQ(m.values, c.values) << c.text;
    }
    // Two blanks part the cells and CR LF the rows, with no line end after the last row. A tiny
    // value such as -3e-20 is written out, not rounded to 0.
    EXPECT_EQ(FormatMatrix(Matrix{2, 2, {1, 0.1, -3e-20, 4}}), "1  0.1\r\n-3e-20  4");
    EXPECT_EQ(FormatMatrix(Matrix{}), "");
}

// The size of A, n x n, fixes the others: B is n x 1, C is 1 x n and D is a scalar.
TEST(EditorTextsTest, StateSpaceValidation)
{
    // Problems are gathered in one pass, so one case yields three size messages. A matrix A that
    // is not square ends the size checks. An unreadable B gives two messages, since it also fails
    // the size check.
    const struct {
        const char *a, *b, *c, *d;
        bool discrete;
        double h;
        std::vector<std::string> messages;
    } cases[] = {
        {"0 1; -2 -3", "0; 1", "1 0", "0", false, 0, {}},
        {"", "", "", "5", false, 0, {}},
        {"1 2", "1", "1", "0", false, 0, {"Not a square matrix A"}},
        {"-1", "1 1", "1 2", "0 0", false, 0,
         {"B matrix has wrong size,\nit should be 1x1", "C matrix has wrong size,\nit should be 1x1",
          "D matrix has wrong size,\nit should be 1x1 (scalar)"}},
        {"-1", "1", "1", "0", true, 0, {"Sample Time h should be positive"}},
        {"-1", "1 q", "1", "0", false, 0,
         {"Error in first row of matrix B", "B matrix has wrong size,\nit should be 1x1"}},
    };
    for (const auto& c : cases) {
        Matrix out[4];
        std::vector<std::string> messages;
        EXPECT_EQ(ValidateStateSpace(c.a, c.b, c.c, c.d, c.discrete, c.h, out, messages), c.messages.empty())
            << c.a;
        EXPECT_EQ(messages, c.messages) << c.a;
    }
    // An empty A is a system without states: B comes out as 0x1 and C as 1x0, so the sizes still
    // fit together.
    Matrix out[4];
    std::vector<std::string> messages;
    ASSERT_TRUE(ValidateStateSpace("", "", "", "2", false, 0, out, messages));
    EXPECT_EQ(out[1].rows, 0);
    EXPECT_EQ(out[1].cols, 1);
    EXPECT_EQ(out[2].rows, 1);
    EXPECT_EQ(out[2].cols, 0);
}

// Coefficients run from the highest power down. Leading zeros are dropped and trailing ones kept:
// "0 0 2 1" gives {2, 1}, "0 1 0" gives {1, 0}, and "0" gives an empty polynomial.
TEST(EditorTextsTest, CoefficientTextsAndGains)
{
    const struct {
        const char* text;
        bool ok;
        std::vector<double> values;
    } cases[] = {{"0 0 2 1", true, {2, 1}}, {"0", true, {}},       {"1,\t3\r\n4", true, {1, 3, 4}},
                 {"1 two", false, {}},      {"", true, {}},        {"0 1 0", true, {1, 0}}};
    for (const auto& c : cases) {
        std::vector<double> v;
        EXPECT_EQ(ReadCoefficients(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.values) << c.text;
    }
    // The three calls add to the same message list, which is compared once at the end. "0" is a
    // readable text, but a numerator without coefficients is refused.
    std::vector<double> n, d;
    std::vector<std::string> messages;
    EXPECT_FALSE(ValidateTransferFunction("0", "1", false, 0, n, d, messages));
    EXPECT_FALSE(ValidateTransferFunction("1", "x", false, 0, n, d, messages));
    EXPECT_FALSE(ValidateTransferFunction("1", "1 1", true, 0, n, d, messages));
    EXPECT_EQ(messages, (std::vector<std::string>{"Error in numerator", "Error in denominator",
                                                  "Sample Time h should be positive"}));
    // At s = 0 the steady state is 2 / 4 = 0.5, and the leading coefficients give 1 / 1 for the
    // root locus.
    GainTexts g = FormatGains({1, 2}, {1, 3, 4}, false);
    EXPECT_EQ(g.steadyState, "0.5");
    EXPECT_EQ(g.rootLocus, "1");
    EXPECT_EQ(g.system, "0.5");
    // The denominator is 0 at s = 0, hence "Infinity". The system gain stays finite: 2 / 3, from
    // the last coefficients that are not zero.
    g = FormatGains({1, 2}, {1, 3, 0}, false);
    EXPECT_EQ(g.steadyState, "Infinity");
    EXPECT_EQ(g.system, "0.666667");
    g = FormatGains({}, {1}, false);
    EXPECT_EQ(g.rootLocus, "Undefined");
    EXPECT_EQ(g.system, "Undefined");
    // A discrete system is taken at z = 1: (1 - 1) / (1 + 0.5) is 0, and a denominator of z - 1
    // gives "Infinity". It has no system gain text.
    g = FormatGains({1, -1}, {1, 0.5}, true);
    EXPECT_EQ(g.steadyState, "0.0");
    EXPECT_EQ(g.system, "");
    EXPECT_EQ(FormatGains({1}, {1, -1}, true).steadyState, "Infinity");
    EXPECT_EQ(FormatCoefficients({2, 0.5, -1e-14}), "2  0.5  -1e-14");
}

// A nonzero imaginary part stands for a conjugate pair: the row takes two numbers, "1, 2", and
// shows the part without its sign behind a plus-minus sign. A real root takes one number.
TEST(EditorTextsTest, RootRows)
{
    const RootRow pair = FormatRootRow(1, -1, -2);
    EXPECT_EQ(pair.number, "1, 2");
    EXPECT_EQ(pair.real, "-1");
    EXPECT_EQ(pair.imaginary, "\u00b1 2");
    const RootRow real = FormatRootRow(3, 0.25, 0);
    EXPECT_EQ(real.number, "3");
    EXPECT_EQ(real.imaginary, "0");
}

}  // namespace
