#pragma once
// FortranUnits: where the solvers' diagnostic lines go. The solvers write
// whole lines to Fortran-style unit numbers (6 for standard output, 0 for
// standard error, as their sources have them); every line goes to the
// process's standard error: never to standard output, which may carry a
// program's results, and never to the message log or a message box (the
// lines are the solver's own diagnostics, not the user's messages). Tests
// install a sink to capture the lines. Process-wide, as the output units of
// a Fortran run time are.

#include <string>
#include <string_view>

namespace solvers {

class FortranUnits {
public:
    // Receives one line without its line end.
    using Sink = void (*)(int unit, std::string_view line, void* context);

    static constexpr int standardOutput = 6;
    static constexpr int standardError = 0;

    // Writes one line to the unit.
    static void WriteLine(int unit, std::string_view line);
    // Null restores the default (standard error).
    static void SetSink(Sink sink, void* context = nullptr);
};

// Fortran edit descriptors the solvers' messages use.
// I8: the integer right-aligned in 8 characters (asterisks when too wide).
std::string FormatI8(long long value);
// 1PE15.6: one digit before the point, six after, E, the exponent's sign
// and two digits (three digits replace the E beyond 99), right-aligned in
// 15 characters.
std::string FormatE15_6(double value);

}  // namespace solvers
