/*
 * Prints error messages as prefixed, wrapped lines and tells the caller whether the package must
 * halt. XERMSG checks its arguments, then passes the header, the text and the error number one
 * after another to XERPRN, which splits each into lines for WriteToUnits. Nothing is remembered
 * between calls. A halt is no more than the returned true, so a caller that ignores it runs on.
 */
#include "kernel/solvers/xermsg.h"

#include <algorithm>
#include <string>

#include "kernel/solvers/fortranunits.h"
#include "kernel/solvers/linpack.h"

namespace solvers {

namespace {

// The unit table of the line writer; 0 is the error-message unit.
constexpr int unitTable[] = {0};

void WriteToUnits(const std::string& line)
{
    for (int unit : unitTable) FortranUnits::WriteLine(unit == 0 ? I1MACH(4) : unit, line);
}

}  // namespace

void XERPRN(std::string_view prefix, int npref, std::string_view messg, int nwrap)
{
    // A count beyond the prefix is cut to its size, so the head is not padded; a count of 0 gives
    // an empty head.
    int prefixLength = npref < 0 ? static_cast<int>(prefix.size()) : npref;
    prefixLength = std::min({prefixLength, 16, static_cast<int>(prefix.size())});
    const std::string head(prefix.substr(0, prefixLength));
    const int width = std::clamp(nwrap, 16, 132);

    // Trailing blanks are dropped; a message of blanks alone still writes the head and one blank,
    // which XERMSG uses for its spacer lines.
    std::size_t end = messg.find_last_not_of(' ');
    if (end == std::string_view::npos) {
        WriteToUnits(head + " ");
        return;
    }
    const std::string_view text = messg.substr(0, end + 1);
    const int length = static_cast<int>(text.size());
    int next = 0;  // 0-based position of the next character
    while (next < length) {
        const std::string_view rest = text.substr(next);
        const std::size_t mark = rest.find("$$");
        int piece = 0;
        int skip = 0;
        // Two marks in a row make one line break and no empty line: in "a$$$$b" the first ends
        // "a", the second is skipped here and "b" follows.
        if (mark == 0) {
            // A mark at the current position: skip it, write nothing.
            next += 2;
            continue;
        }
        if (mark == std::string_view::npos || static_cast<int>(mark) > width + 1) {
            piece = std::min(width, length - next);
            // The blank may sit just past the width: at width 16, one at offset 16 leaves a whole
            // 16-character line and is dropped through skip. Without a blank the line is cut at
            // the width. A blank at offset 0 is not tried, as it would give an empty piece.
            if (piece < length - next) {
                // Break at the last blank among the first width + 1 characters.
                for (int i = piece + 1; i >= 2; --i) {
                    if (text[next + i - 1] == ' ') {
                        piece = i - 1;
                        skip = 1;
                        break;
                    }
                }
            }
        } else {
            piece = static_cast<int>(mark);
            skip = 2;
        }
        WriteToUnits(head + std::string(text.substr(next, piece)));
        next += piece + skip;
    }
}

bool XERMSG(std::string_view librar, std::string_view subrou, std::string_view messg, int nerr, int level)
{
    // An error number of 0 is refused too, and the caller's own text is then not printed.
    if (nerr < -9999999 || nerr > 99999999 || nerr == 0 || level < -1 || level > 2) {
        XERPRN(" ***", -1,
               "FATAL ERROR IN...$$ XERMSG -- INVALID ERROR NUMBER OR LEVEL$$ JOB ABORT DUE TO FATAL ERROR.", 72);
        return true;
    }
    XERPRN(" ***", -1,
           "MESSAGE FROM ROUTINE " + std::string(subrou.substr(0, 16)) + " IN LIBRARY " +
               std::string(librar.substr(0, 16)) + ".",
           72);
    const char* levelText = level <= 0   ? "INFORMATIVE MESSAGE,"
                            : level == 1 ? "POTENTIALLY RECOVERABLE ERROR,"
                                         : "FATAL ERROR,";
    XERPRN(" ***", -1, std::string(levelText) + (level == 2 ? " PROGRAM ABORTED." : " PROGRAM CONTINUES."), 72);
    XERPRN(" *  ", -1, messg, 72);
    XERPRN(" *  ", -1, "ERROR NUMBER = " + std::to_string(nerr), 72);
    XERPRN(" *  ", -1, " ", 72);
    XERPRN(" ***", -1, "END OF MESSAGE", 72);
    XERPRN("    ", 0, " ", 72);
    if (level != 2) return false;
    XERPRN(" ***", -1, "JOB ABORT DUE TO FATAL ERROR.", 72);
    return true;
}

}  // namespace solvers
