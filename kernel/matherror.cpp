/*
 * Wraps fmod, pow, sinh, cosh and tanh so that a domain error, a pole or an overflow ends in a
 * throw instead of a returned NaN or infinity. Errors are recognised from the arguments before the
 * call or from an infinite result of finite arguments after it. ThrowMathError turns the kind,
 * function name and first argument into the text that is thrown.
 */
#include "kernel/matherror.h"

#include <cmath>

#include "platform/cnumbers.h"

namespace kernel {

void ThrowMathError(int type, const char* function, double argument)
{
    const char* format;
    switch (type) {
    case mathDomain: format = "Math Error: Argument domain error\nin function %s(%lg...)"; break;
    case mathSingularity: format = "Math Error: Argument singularity\nin function %s(%lg...)"; break;
    case mathOverflow: format = "Math Error: Overflow range error\nin function %s(%lg...)"; break;
    case mathUnderflow:
        format = "Math Error: The result is too small to be represented. (This condition is not currently "
                 "supported.)\nin function %s(%lg...)";
        break;
    case mathTotalLoss: format = "Math Error: Total loss of significance\nin function %s(%lg...)"; break;
    case mathPartialLoss: format = "Math Error: Partial loss of significance\nin function %s(%lg...)"; break;
    default: format = "Math Error: Unknown math-library exception\nin function %s(%lg...)"; break;
    }
    // The text must outlive the throw; one buffer per thread, as each thread
    // runs its own engine calls.
    thread_local char buffer[1024];
    platform::FormatC(buffer, sizeof buffer, format, function, argument);
    // Handlers catch a const char* and must not free it; the next math error on the same thread
    // overwrites the text.
    throw static_cast<const char*>(buffer);
}

// The classification follows C99 Annex F: NaN arguments propagate quietly.

double CheckedFmod(double x, double y)
{
    // fmod(5, 0) throws, while fmod(5, infinity) is a valid 5 and passes.
    if (!std::isnan(x) && !std::isnan(y) && (std::isinf(x) || y == 0.0)) ThrowMathError(mathDomain, "fmod", x);
    return std::fmod(x, y);
}

double CheckedPow(double x, double y)
{
    if (std::isfinite(x) && std::isfinite(y)) {
        // A negative base needs a whole exponent: pow(-2, 3) gives -8, but pow(-8, 0.5) throws
        // since trunc(0.5) is 0.
        if (x < 0.0 && std::trunc(y) != y) ThrowMathError(mathDomain, "pow", x);
        // Tested before the call, as the infinity of a pole would otherwise be reported as an
        // overflow.
        if (x == 0.0 && y < 0.0) ThrowMathError(mathSingularity, "pow", x);
        double result = std::pow(x, y);
        if (std::isinf(result)) ThrowMathError(mathOverflow, "pow", x);
        return result;
    }
    return std::pow(x, y);
}

double CheckedSinh(double x)
{
    double result = std::sinh(x);
    // An infinite x gives an infinite result rightly; only a finite one, such as 1000, has
    // overflowed.
    if (std::isinf(result) && std::isfinite(x)) ThrowMathError(mathOverflow, "sinh", x);
    return result;
}

double CheckedCosh(double x)
{
    double result = std::cosh(x);
    if (std::isinf(result) && std::isfinite(x)) ThrowMathError(mathOverflow, "cosh", x);
    return result;
}

// tanh has no domain, pole or overflow error.
double CheckedTanh(double x) { return std::tanh(x); }

}  // namespace kernel
