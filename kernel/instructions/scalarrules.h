#pragma once
// The conditions of the scalar tests and branches, shared by the instruction
// objects and the decoded interpreter so that both decide alike.
//
// NaN rules: each test is one ordered comparison whose unordered outcome
// counts as both "less" and "equal", so "teq", "tle", "tlt", "beq", "bge",
// "bgt" and "bfa" come out true for NaN and the others false.

#include <climits>
#include <cmath>

#include "kernel/instruction.h"

namespace scalar {

inline bool Unordered(double a, double b) { return std::isnan(a) || std::isnan(b); }

inline bool Equal(double q, double r) { return Unordered(q, r) || q == r; }
inline bool NotEqual(double q, double r) { return !Unordered(q, r) && q != r; }
inline bool GreaterEqual(double q, double r) { return q >= r; }
inline bool Greater(double q, double r) { return q > r; }
inline bool LessEqual(double q, double r) { return Unordered(q, r) || q <= r; }
inline bool Less(double q, double r) { return Unordered(q, r) || q < r; }

// Branch conditions where they differ from the tests above.
inline bool BranchGreaterEqual(double q, double r) { return Unordered(q, r) || q >= r; }
inline bool BranchGreater(double q, double r) { return Unordered(q, r) || q > r; }
inline bool BranchLessEqual(double q, double r) { return q <= r; }
inline bool BranchLess(double q, double r) { return q < r; }

inline double Truth(bool v) { return v ? 1.0 : 0.0; }

// The divisor checks of "div" and "idv" and the argument check of "sqt".
inline bool BadDivisor(double r) { return r == 0.0 || !std::isfinite(r); }
inline bool BadSquareRootArgument(double x) { return !(x >= 0.0 && std::isfinite(x)); }

// index + distance; a result outside the int range becomes -1, which the
// interpreter rejects as outside the list.
inline int BranchTarget(int index, double distance)
{
    long long target = static_cast<long long>(index) + TruncateToInt(distance);
    return target >= INT_MIN && target <= INT_MAX ? static_cast<int>(target) : -1;
}

// The "plf" bounds check: low <= trunc(i) <= high. An index that is NaN,
// infinite or outside the 32-bit range is out of bounds.
inline bool IndexInBounds(double i, double low, double high)
{
    if (!SelectorFits(i)) return false;
    const int k = static_cast<int>(i);
    return k >= low && k <= high;
}

}  // namespace scalar
