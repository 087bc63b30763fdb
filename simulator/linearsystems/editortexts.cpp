/*
 * Converts between the text of matrices, coefficient lists, gains and roots and their numbers.
 * Reading splits text into lines and pieces, takes a number from each piece, and leaves the result
 * empty on an error. The two validators build on these readers and add messages about sizes and
 * sample time. The formatters write separators that the readers accept, so a formatted matrix or
 * polynomial can be read back.
 */
#include "simulator/linearsystems/editortexts.h"
#include "platform/cnumbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace editortexts {
namespace {

std::string Number(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// A comma separates like a blank, so "1,5" is two numbers and not a decimal fraction.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == ','; }

bool BlankLine(const std::string& line)
{
    for (char c : line)
        if (!IsBlank(c)) return false;
    return true;
}

// The casts matter: isspace is undefined for a negative char, which a non-ASCII byte can be.
std::string Trim(const std::string& s, bool front, bool back)
{
    std::size_t b = 0, e = s.size();
    if (front)
        while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    if (back)
        while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Reads a piece as "%lg" does: the longest leading number counts.
bool ReadNumber(const std::string& piece, double& v)
{
    // An end pointer still at the start means no number was found. "3abc" gives 3, while "abc"
    // fails.
    char* end = nullptr;
    v = platform::ParseDoubleC(piece.c_str(), &end);
    return end != piece.c_str();
}

// A run of separators makes no empty pieces, so "1, 2" gives two.
std::vector<std::string> Pieces(const std::string& line, bool lineBreaksToo)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : line) {
        if (IsBlank(c) || (lineBreaksToo && (c == '\r' || c == '\n'))) {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

// A line break or a semicolon ends a row, and blank rows are dropped, so "1 2;;3 4" has two. Outer
// brackets are then taken off: "[1 2; 3 4]" gives the rows "1 2" and "3 4".
std::vector<std::string> MatrixLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n' || c == ';') {
            if (!BlankLine(line)) lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!BlankLine(line)) lines.push_back(line);
    if (lines.empty()) return lines;
    // Removes at most one bracket, from the outer side only. The opening and closing kinds are not
    // compared.
    auto unbracket = [](std::string& s, bool front) {
        s = Trim(s, front, !front);
        if (s.empty()) return;
        char& c = front ? s.front() : s.back();
        if (front ? (c == '(' || c == '[' || c == '{') : (c == ')' || c == ']' || c == '}')) {
            c = ' ';
            s = Trim(s, front, !front);
        }
    };
    unbracket(lines.front(), true);
    if (lines.size() >= 2) {
        unbracket(lines.back(), false);
        // A bracket alone on its line leaves a blank row, which would otherwise be read as a row
        // without numbers.
        if (BlankLine(lines.back())) lines.pop_back();
    }
    if (!lines.empty() && BlankLine(lines.front())) lines.erase(lines.begin());
    return lines;
}

}  // namespace

// Values are stored row by row, so element (r, c) is at r * cols + c. An empty matrix gives empty
// text.
std::string FormatMatrix(const Matrix& m)
{
    std::string text;
    for (int r = 0; r < m.rows; ++r) {
        if (r) text += "\r\n";
        for (int c = 0; c < m.cols; ++c) {
            if (c) text += "  ";
            text += Number("%.13lg", m.values[static_cast<std::size_t>(r) * m.cols + c]);
        }
    }
    return text;
}

// Empty text is a valid 0x0 matrix. The first row sets the column count that the others must
// match, and m is filled only after the last row passed, so it stays empty on failure. Row numbers
// in messages count the rows left after blank ones are dropped.
bool ReadMatrix(const std::string& text, const char* name, Matrix& m, std::string& message)
{
    m = Matrix{};
    const std::vector<std::string> lines = MatrixLines(text);
    if (lines.empty()) return true;
    std::vector<double> values;
    int cols = 0;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::vector<std::string> pieces = Pieces(lines[row], false);
        std::vector<double> rowValues;
        bool bad = false;
        for (const std::string& p : pieces) {
            double v;
            if (!ReadNumber(p, v)) {
                bad = true;
                break;
            }
            rowValues.push_back(v);
        }
        if (row == 0) {
            if (bad) {
                message = std::string("Error in first row of matrix ") + name;
                return false;
            }
            cols = static_cast<int>(rowValues.size());
        } else if (bad || static_cast<int>(rowValues.size()) != cols) {
            message = "Error in the " + std::to_string(row + 1) + "th row of matrix " + name;
            return false;
        }
        values.insert(values.end(), rowValues.begin(), rowValues.end());
    }
    m.rows = static_cast<int>(lines.size());
    m.cols = cols;
    m.values = std::move(values);
    return true;
}

// Collects as many messages as it can and stops early only for a non-square A, whose order n the
// other sizes depend on. An A that cannot be read stays 0x0, passes the square test and lets the
// remaining texts be read with n = 0, but ok is already false.
bool ValidateStateSpace(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                        bool discrete, double h, Matrix out[4], std::vector<std::string>& messages)
{
    bool ok = true;
    std::string message;
    const std::string* texts[] = {&a, &b, &c, &d};
    const char* names[] = {"A", "B", "C", "D"};
    auto read = [&](int i) {
        if (!ReadMatrix(*texts[i], names[i], out[i], message)) {
            messages.push_back(message);
            ok = false;
        }
    };
    read(0);
    if (out[0].rows != out[0].cols) {
        messages.push_back("Not a square matrix A");
        return false;
    }
    const int n = out[0].rows;
    char text[96];
    read(1);
    // A system without states is a pure gain: B becomes 0x1 and C, below, 1x0, so the shapes still
    // fit D.
    if (n == 0 && out[1].values.empty()) out[1] = Matrix{0, 1, {}};
    if (n > 0 && (out[1].rows != n || out[1].cols != 1)) {
        std::snprintf(text, sizeof text, "B matrix has wrong size,\nit should be %dx1", n);
        messages.push_back(text);
        ok = false;
    }
    read(2);
    if (n == 0 && out[2].values.empty()) out[2] = Matrix{1, 0, {}};
    if (n > 0 && (out[2].rows != 1 || out[2].cols != n)) {
        std::snprintf(text, sizeof text, "C matrix has wrong size,\nit should be 1x%d", n);
        messages.push_back(text);
        ok = false;
    }
    read(3);
    // D is required even without states. A D that cannot be read adds this message to its own.
    if (out[3].rows != 1 || out[3].cols != 1) {
        messages.push_back("D matrix has wrong size,\nit should be 1x1 (scalar)");
        ok = false;
    }
    // The negated comparison also refuses an h that is not a number.
    if (discrete && !(h > 0)) {
        messages.push_back("Sample Time h should be positive");
        ok = false;
    }
    return ok;
}

std::string FormatCoefficients(const std::vector<double>& c)
{
    std::string text;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (i) text += "  ";
        text += Number("%.13lg", c[i]);
    }
    return text;
}

// Leading zeros are dropped, so the first coefficient kept is not zero: "0 0 1 2 0" gives 1, 2, 0.
// A text of zeros only returns true with an empty list, which ValidateTransferFunction turns into
// an error.
bool ReadCoefficients(const std::string& text, std::vector<double>& c)
{
    c.clear();
    for (const std::string& p : Pieces(text, true)) {
        double v;
        if (!ReadNumber(p, v)) {
            c.clear();
            return false;
        }
        if (v != 0 || !c.empty()) c.push_back(v);
    }
    return true;
}

// Unlike ValidateStateSpace, stops at the first error, so one message at most is added.
bool ValidateTransferFunction(const std::string& num, const std::string& den, bool discrete, double h,
                              std::vector<double>& n, std::vector<double>& d, std::vector<std::string>& messages)
{
    if (!ReadCoefficients(num, n) || n.empty()) {
        messages.push_back("Error in numerator");
        return false;
    }
    if (!ReadCoefficients(den, d) || d.empty()) {
        messages.push_back("Error in denominator");
        return false;
    }
    if (discrete && !(h > 0)) {
        messages.push_back("Sample Time h should be positive");
        return false;
    }
    return true;
}

// The root locus gain is the ratio of the first coefficients. The steady state is the value at s =
// 0, the ratio of the last ones, or when discrete at z = 1, the ratio of the sums: 1 over (1,
// -0.5) gives 2.
GainTexts FormatGains(const std::vector<double>& num, const std::vector<double>& den, bool discrete)
{
    GainTexts g;
    auto ratio = [](double a, double b) { return b == 0 ? std::string("Infinity") : Number("%lg", a / b); };
    if (num.empty() || den.empty()) {
        g.rootLocus = g.system = "Undefined";
        return g;
    }
    g.rootLocus = ratio(num.front(), den.front());
    if (discrete) {
        double sn = 0, sd = 0;
        for (double v : num) sn += v;
        for (double v : den) sd += v;
        // A zero numerator sum is written directly, as dividing it by a negative sum would print
        // "-0".
        g.steadyState = sd == 0 ? "Infinity" : sn == 0 ? "0.0" : Number("%lg", sn / sd);
        return g;
    }
    g.steadyState = ratio(num.back(), den.back());
    // Skips trailing zeros, which stand for roots at the origin. For (2, 4) over (1, 3, 0) the
    // steady state is "Infinity", while the system gain is 4 / 3 = 1.33333.
    auto lastNonZero = [](const std::vector<double>& c) {
        for (auto it = c.rbegin(); it != c.rend(); ++it)
            if (*it != 0) return *it;
        return 0.0;
    };
    g.system = ratio(lastNonZero(num), lastNonZero(den));
    return g;
}

// A row with an imaginary part stands for a conjugate pair and uses up two numbers: root 3 shows
// "3, 4", so the next row must start at 5.
RootRow FormatRootRow(int number, double re, double im)
{
    RootRow row;
    char text[32];
    if (im != 0)
        std::snprintf(text, sizeof text, "%d, %d", number, number + 1);
    else
        std::snprintf(text, sizeof text, "%d", number);
    row.number = text;
    row.real = Number("%.13lg", re);
    row.imaginary = im != 0 ? "\u00b1 " + Number("%.13lg", std::fabs(im)) : "0";
    return row;
}

}  // namespace editortexts
