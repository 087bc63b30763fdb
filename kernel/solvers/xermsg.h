#pragma once
// The error-message handler of the DDASSL package: a reduced form of the
// SLATEC error package. Every call prints in full (no message counts, no
// print-once level, no summary) through the line writer to the units of the
// unit table, whose single entry 0 stands for the error-message unit
// I1MACH(4) = 6, standard output.
//
// A fatal message (level 2) and an invalid call end the package: the
// process is never ended; XERMSG reports the halt to its caller, which
// returns to the driver.

#include <string_view>

namespace solvers {

// Writes one message of routine subrou in library librar with error number
// nerr at level (-1 or 0 informative, 1 recoverable, 2 fatal). Returns true
// when the package halts (level 2, or nerr/level out of range).
bool XERMSG(std::string_view librar, std::string_view subrou, std::string_view messg, int nerr, int level);

// The line writer: messg in lines of at most nwrap characters (bounded to
// 16..132) behind the prefix (its own length when npref < 0, else npref, at
// most 16); "$$" starts a new line.
void XERPRN(std::string_view prefix, int npref, std::string_view messg, int nwrap);

}  // namespace solvers
