#pragma once
// The texts of the linear-system editors: matrices (state space) and
// coefficient lists (transfer function) as the user types them, the gain
// texts, and the rows of the zeros/poles lists. The dialogs show the
// messages these return; nothing here touches a window.

#include <string>
#include <vector>

namespace editortexts {

struct Matrix {
    int rows = 0, cols = 0;
    std::vector<double> values;  // row by row
};

// Rows on lines separated by CR LF, elements "%.13lg" separated by two
// blanks.
std::string FormatMatrix(const Matrix& m);
// Reads a matrix typed as rows on lines (or separated by ';'), elements
// separated by blanks, tabs or commas, optionally in one pair of brackets.
// On failure the matrix is 0 x 0 and message holds the text to show.
bool ReadMatrix(const std::string& text, const char* name, Matrix& m, std::string& message);

// The state-space editor's checks, in order; every failing check adds its
// message. h matters only when discrete.
bool ValidateStateSpace(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                        bool discrete, double h, Matrix out[4], std::vector<std::string>& messages);

std::string FormatCoefficients(const std::vector<double>& c);
// Coefficients separated by blanks, tabs, commas or line breaks, leading
// zeros dropped; false for a piece that is no number.
bool ReadCoefficients(const std::string& text, std::vector<double>& c);
// The transfer-function editor's checks: numerator, then denominator, then
// the sample time.
bool ValidateTransferFunction(const std::string& num, const std::string& den, bool discrete, double h,
                              std::vector<double>& n, std::vector<double>& d, std::vector<std::string>& messages);

struct GainTexts {
    std::string steadyState, rootLocus, system;
};
GainTexts FormatGains(const std::vector<double>& num, const std::vector<double>& den, bool discrete);

// One row of a zeros or poles list; number is the running number of the
// entry's first root (a complex entry stands for its conjugate pair).
struct RootRow {
    std::string number, real, imaginary;
};
RootRow FormatRootRow(int number, double re, double im);

}  // namespace editortexts
