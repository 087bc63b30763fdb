#include "kernel/tables/tablefile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>

#include "kernel/engineoutput.h"
#include "kernel/instruction.h"
#include "kernel/simulator.h"
#include "platform/cnumbers.h"
#include "platform/numberfield.h"
#include "platform/paths.h"
#include "platform/roundtripnumbers.h"

namespace {

// fscanf reads numbers by the thread's locale; table files always use '.'.
using platform::CLocaleScope;

// Longer words are no numbers of ours.
constexpr std::size_t maxNumberWord = 128;

std::string Shortest(double v) { return platform::StringFormatC("%.17g", v); }

// A number of a refusal: the shortest text that reads back to it.
std::string NumberText(double v) { return platform::RoundTripText(v); }

bool StartsNumber(int c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// How many values a read-ahead reads between two looks for a stop (a few
// thousand rows of a few columns).
constexpr std::int64_t valuesBetweenStopLooks = 1 << 14;

// At most this many steps of a knot grid are counted before the argument is
// taken as out of reach.
constexpr double maxGridSteps = 1e15;

// The smallest m >= 0 with from - m*h <= x (downward) or from + m*h >= x
// (upward), h > 0; -1 when x cannot be reached.
double GridSteps(double from, double h, double x, bool upward)
{
    double m = upward ? std::ceil((x - from) / h) : std::ceil((from - x) / h);
    if (!(m < maxGridSteps)) return -1.0;  // also NaN and infinity
    if (m < 0.0) m = 0.0;
    auto reached = [&](double steps) { return upward ? from + steps * h >= x : from - steps * h <= x; };
    for (int i = 0; i < 8 && !reached(m); ++i) m += 1.0;
    for (int i = 0; i < 8 && m > 0.0 && reached(m - 1.0); ++i) m -= 1.0;
    return reached(m) ? m : -1.0;
}

// Linear between rows a and b (xa < xb), at each row exactly its value: the
// formula alone can miss yb by a unit in the last place at x = xb.
double Between(double x, double xa, double xb, double ya, double yb)
{
    if (x == xa) return ya;
    if (x == xb) return yb;
    return ya + (x - xa) / (xb - xa) * (yb - ya);
}

}  // namespace

// ---- tableFile ----

tableFile::tableFile(const char* name, Simulator* owner) : fileName(name), simulator(owner) {}

tableFile::~tableFile() { Reset(); }

void tableFile::ReportError(const char* text) const
{
    if (simulator) kernel::ErrorOutput(text);
}

void tableFile::ReportWarning(const char* text) const
{
    if (simulator) kernel::WarningOutput(text);
}

void tableFile::Refuse(long at, const std::string& reason)
{
    if (!refusal.empty()) return;
    refusal = at > 0 ? platform::StringFormatC("line %ld: ", at) + reason : reason;
}

bool tableFile::RefuseNonRisingRows(int from, int to, bool repeatsOnly)
{
    for (int row = std::max(from, 0) + 1; row <= to && row < BufferedRowCount(); ++row) {
        const double x = X(row), previous = X(row - 1);
        if (x > previous || (repeatsOnly && x != previous)) continue;
        Refuse(BufferedRowLine(row),
               x == previous
                   ? "x " + NumberText(x) + " repeats the previous x"
                   : "x " + NumberText(x) + " falls below the previous x " + NumberText(previous) + " (line " +
                         std::to_string(BufferedRowLine(row - 1)) + ")");
        return true;
    }
    return false;
}

tableFile::ReadResult tableFile::ReadNumber(double* value, bool rowStart)
{
    int c = std::getc(file);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        if (c == '\n') ++line;
        c = std::getc(file);
    }
    if (c == EOF) return readEnd;
    std::string word;
    while (c != EOF && !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')) {
        if (word.size() <= maxNumberWord) word.push_back(static_cast<char>(c));
        c = std::getc(file);
    }
    if (c != EOF) std::ungetc(c, file);
    if (word.size() <= maxNumberWord && word.find('\0') == std::string::npos &&
        platform::ReadDoubleField(word, *value) == platform::FieldResult::FieldRead)
        return readNumber;
    const bool tooLong = word.size() > maxNumberWord;
    if (tooLong) word = word.substr(0, maxNumberWord) + "...";
    for (char& ch : word)
        if (ch == '\0') ch = '?';
    const std::string reason =
        "\"" + word + "\"" +
        (tooLong ? platform::StringFormatC(" is longer than %d characters, more than a number takes",
                                           static_cast<int>(maxNumberWord))
                 : std::string(" is not a finite decimal number")) +
        (rowStart ? " (the x of a row)" : " (a value of a row)");
    ReportError(platform::StringFormatC("Error reading value from file. \"%s\" line %ld: %s",
                                        static_cast<const char*>(fileName), line, reason.c_str())
                    .c_str());
    Refuse(line, reason);
    return readNoNumber;
}

void tableFile::Close()
{
    if (file) std::fclose(file);
    file = nullptr;
}

void tableFile::Reset()
{
    Close();
    std::free(rows);
    rows = nullptr;
    rowCount = 0;
    headerLineCount = 0;
    columnCount = 0;
    lastInterval = 0;
    startsAtFileStart = false;
    scratchRow.clear();
    rowLines.clear();
}

int tableFile::Scan()
{
    headerLineCount = 0;
    separatorError = 0;
    if (fileName.GetLength() > maxFileNameLength) {
        Refuse(0, platform::StringFormatC("the name is longer than %d characters", maxFileNameLength));
        return 0;
    }
    std::FILE* scan = std::fopen(platform::ToNativePath(fileName).c_str(), "r");
    if (!scan) {
        Refuse(0, std::string("the file cannot be opened (") + std::strerror(errno) + ")");
        return 0;
    }
    CLocaleScope locale;
    int c = std::getc(scan);
    if (c == 'b') {
        ReportError(platform::StringFormatC("Data File \"%s\" contains binary data, this is not supported",
                                            static_cast<const char*>(fileName))
                        .c_str());
        Refuse(1, "the file begins with \"b\", the mark of binary data, which is not supported");
        std::fclose(scan);
        return 0;
    }
    if (c == 't') {
        long n = 0;
        int read = std::fscanf(scan, "%ld", &n);
        std::fclose(scan);
        // A header without a usable count has no rows to offer.
        if (read != 1 || n < 1 || n > maxColumnCount) {
            ReportError(platform::StringFormatC("Data File \"%s\" line 2: the number of columns after \"t\" is not a "
                                                "whole number from 1 to %d",
                                                static_cast<const char*>(fileName), maxColumnCount)
                            .c_str());
            Refuse(2, platform::StringFormatC("the number of columns after \"t\" is not a whole number from 1 to %d",
                                              maxColumnCount));
            return 0;
        }
        columnCount = static_cast<int>(n);
        headerLineCount = columnCount + 2;
        return 1;
    }

    // A plain file: the numbers on the first line give the column count.
    const bool emptyFile = c == EOF;
    int count = 0;
    bool seenNumber = false;
    bool inNumber = false;
    int offending = 0;
    int firstCharacter = 0;  // of the line, white space aside
    for (; c != EOF && c != '\n'; c = std::getc(scan)) {
        if (!seenNumber) {
            if (c == ' ' || c == '\t') continue;
            if (!firstCharacter) firstCharacter = c;
            if (StartsNumber(c)) {
                seenNumber = inNumber = true;
                count = 1;
            } else {
                separatorError = 1;
                offending = c;
            }
        } else if (inNumber) {
            if (!StartsNumber(c) && c != 'E' && c != 'e') inNumber = false;
        } else if (StartsNumber(c)) {
            inNumber = true;
            if (count < INT_MAX) ++count;
        }
    }
    if (!seenNumber && c == '\n') {
        separatorError = 1;
        offending = '\n';
    }
    std::fclose(scan);
    if (separatorError) {
        ReportError(platform::StringFormatC("Data File \"%s\" contains '%c' as a separation character (line 1, which "
                                            "gives the column count by its numbers)",
                                            static_cast<const char*>(fileName), offending)
                        .c_str());
        Refuse(1, firstCharacter == 0 || firstCharacter == '\r'
                      ? std::string("the line that gives the column count by its numbers is empty")
                      : platform::StringFormatC("the line that gives the column count by its numbers begins with "
                                                "'%c', where a number is due",
                                                firstCharacter));
        return 0;
    }
    if (count < 1) {
        ReportError(platform::StringFormatC("Data File \"%s\" holds no numbers (line 1, which gives the column count "
                                            "by its numbers)",
                                            static_cast<const char*>(fileName))
                        .c_str());
        Refuse(1, emptyFile ? "the file is empty"
                            : "no numbers on the line that gives the column count by its numbers");
        return 0;
    }
    if (count > maxColumnCount) {
        ReportError(platform::StringFormatC("Data File \"%s\" line 1 holds more than %d numbers, the most columns a "
                                            "table may have",
                                            static_cast<const char*>(fileName), maxColumnCount)
                        .c_str());
        Refuse(1, platform::StringFormatC("more than %d numbers, the most columns a table may have", maxColumnCount));
        return 0;
    }
    columnCount = count;
    return 1;
}

int tableFile::Open()
{
    Close();
    if (fileName.GetLength() > maxFileNameLength) return 0;
    file = std::fopen(platform::ToNativePath(fileName).c_str(), "r");
    if (!file) {
        Refuse(0, std::string("the file cannot be opened again (") + std::strerror(errno) + ")");
        return 0;
    }
    line = 1;
    haveLastX = false;
    for (int lines = 0; lines < headerLineCount;) {
        int c = std::getc(file);
        if (c == EOF) break;
        if (c == '\n') ++lines;
    }
    line = headerLineCount + 1;
    return 1;
}

int tableFile::Restart(double x)
{
    Close();
    rowCount = 0;
    startsAtFileStart = true;
    if (!Open()) {
        ReportReopenFailure();
        return 0;
    }
    return ReadAhead(x);
}

int tableFile::StoreRow(double x)
{
    scratchRow.resize(static_cast<std::size_t>(columnCount));
    scratchRow[0] = x;
    const long rowLine = line;
    for (int column = 1; column < columnCount; ++column) {
        ReadResult result = ReadNumber(&scratchRow[static_cast<std::size_t>(column)], false);
        if (result == readEnd) {
            // The row is read as the format says (not at all), but not
            // without a word: a row cut short is a file cut short.
            if (!warnedCut) {
                warnedCut = true;
                ReportWarning(platform::StringFormatC("the last row of the table file \"%s\" (line %ld) is cut "
                                                      "short: %d of its %d numbers; it is not read",
                                                      static_cast<const char*>(fileName), rowLine, column,
                                                      columnCount)
                                  .c_str());
            }
            Close();
            return -1;
        }
        if (result == readNoNumber) return 0;
    }
    // A row is the next n numbers: a value missing or one too many shifts
    // every later row, which shows as an x that falls.
    if (haveLastX && x < lastX && !warnedFalling) {
        warnedFalling = true;
        ReportWarning(platform::StringFormatC("the x column of the table file \"%s\" falls at line %ld (%s after "
                                              "%s), where it must rise from row to row: a row before it has a value "
                                              "missing or one too many (%d numbers a row)",
                                              static_cast<const char*>(fileName), rowLine, Shortest(x).c_str(),
                                              Shortest(lastX).c_str(), columnCount)
                          .c_str());
    }
    haveLastX = true;
    lastX = x;
    std::int64_t slot = rowCount % ringRows;
    std::memcpy(rows + slot * columnCount, scratchRow.data(), sizeof(double) * static_cast<std::size_t>(columnCount));
    rowLines[static_cast<std::size_t>(slot)] = rowLine;
    ++rowCount;
    return 1;
}

int tableFile::FinishReading()
{
    if (rowCount > ringRows) {
        // Oldest row first, so that the buffer is in file order.
        std::int64_t oldest = rowCount % ringRows;
        std::rotate(rows, rows + oldest * columnCount, rows + static_cast<std::int64_t>(ringRows) * columnCount);
        std::rotate(rowLines.begin(), rowLines.begin() + oldest, rowLines.end());
        rowCount = ringRows;
        startsAtFileStart = false;
    }
    return rowCount > 0 ? 1 : 0;
}

bool tableFile::StopWaits() const
{
    return simulator && simulator->stopWaiters.load(std::memory_order_relaxed) > 0;
}

int tableFile::ReadAhead(double x)
{
    if (!file || columnCount < 1) return 0;
    // A stop gives up here with the rows read so far in file order and the
    // file where it was, so that a continued run reads on from there.
    std::int64_t read = 0, nextLook = valuesBetweenStopLooks;
    auto stopNow = [this, &read, &nextLook] {
        read += columnCount;
        if (read < nextLook) return false;
        nextLook = read + valuesBetweenStopLooks;
        if (!StopWaits()) return false;
        FinishReading();
        stopped = true;
        return true;
    };
    CLocaleScope locale;
    double v = 0.0;
    ReadResult result = ReadNumber(&v, true);
    if (result == readEnd) {
        Close();
        if (rowCount == 0 && startsAtFileStart) {
            ReportError(platform::StringFormatC("Data File \"%s\" holds no rows (it ends at line %ld)",
                                                static_cast<const char*>(fileName), line)
                            .c_str());
            Refuse(line, "the file ends before its first row");
        }
        return FinishReading();
    }
    if (result == readNoNumber) return 0;
    if (!rows) {
        std::size_t doubles = static_cast<std::size_t>(ringRows) * static_cast<std::size_t>(columnCount);
        rows = static_cast<double*>(std::malloc(doubles * sizeof(double)));
        if (!rows) {
            Refuse(line, "no memory for the rows");
            return 0;
        }
        rowLines.assign(static_cast<std::size_t>(ringRows), 0);
        firstX = v;
    }
    // Skip forward to the row that reaches x; the ring keeps the latest rows.
    while (v < x) {
        int stored = StoreRow(v);
        if (stored < 0) return FinishReading();
        if (stored == 0) return 0;
        // Between two rows, so that reading on starts with a row's x.
        if (stopNow()) return 0;
        result = ReadNumber(&v, true);
        if (result == readEnd) {
            Close();
            return FinishReading();
        }
        if (result == readNoNumber) return 0;
    }
    int stored = StoreRow(v);
    if (stored < 0) return FinishReading();
    if (stored == 0) return 0;
    // Read on: fill the ring, or half of it past the row that reached x.
    std::int64_t further = rowCount < ringRows - 1 ? ringRows - rowCount : ringRows / 2;
    for (std::int64_t k = 0; k < further; ++k) {
        result = ReadNumber(&v, true);
        if (result == readEnd) {
            Close();
            break;
        }
        if (result == readNoNumber) return 0;
        stored = StoreRow(v);
        if (stored < 0) break;
        if (stored == 0) return 0;
    }
    return FinishReading();
}

int tableFile::SeekWithMargin(double x, int margin)
{
    if (!rows || rowCount == 0) {
        if (!rows && !Scan()) return 0;
        return Restart(x);
    }
    int n = BufferedRowCount();
    if (file && x > X(std::max(n - 1 - margin, 0))) {
        if (!ReadAhead(x)) return 0;
        n = BufferedRowCount();
    }
    if (x > X(std::min(margin, n - 1)) || startsAtFileStart) return 1;
    return Restart(x);
}

int tableFile::Seek(double x) { return SeekWithMargin(x, 0); }

int tableFile::GetValue(double x, double column, double* out)
{
    stopped = false;
    if (!Seek(x)) {
        if (!stopped) {
            // Every other failure of the read noted its reason: left is a
            // file whose first row is cut short.
            Refuse(line, "the file ends inside its first row");
            Reset();
        }
        return -1;
    }
    // A column beyond the 32-bit range is named as given, not as a wrapped
    // number.
    const bool fits = SelectorFits(column);
    const int c = fits ? static_cast<int>(column) : -1;
    if (!fits || c < 0 || c >= columnCount) {
        const std::string asked = SelectorText(column);
        ReportError(platform::StringFormatC("Row size of table is smaller than desired: \"%s\" has %d column%s (the "
                                            "numbers of line %d), where column %s is asked for",
                                            static_cast<const char*>(fileName), columnCount,
                                            columnCount == 1 ? "" : "s", headerLineCount ? 2 : 1, asked.c_str())
                        .c_str());
        Refuse(headerLineCount ? 2 : 1, platform::StringFormatC("the table has %d column%s (the numbers of this "
                                                                "line), where column %s is asked for",
                                                                columnCount, columnCount == 1 ? "" : "s",
                                                                asked.c_str()));
        Reset();
        return -1;
    }
    const int n = BufferedRowCount();
    if (std::isnan(x)) {
        // No interval holds NaN; it passes on like any other NaN.
        *out = x;
        return 0;
    }
    if (n == 1) {
        *out = BufferedValue(0, c);
        return 0;
    }
    const double x0 = X(0), x1 = X(1);
    const double y0 = BufferedValue(0, c), y1 = BufferedValue(1, c);
    if (x < x0) {
        if (x1 == x0) {
            if (y1 != y0) {
                ReportError(platform::StringFormatC("Error: First entries in table equal but columns are different. "
                                                    "(\"%s\", its first two rows)",
                                                    static_cast<const char*>(fileName))
                                .c_str());
                Refuse(BufferedRowLine(1), "x " + NumberText(x1) + " repeats the previous x with another value, and the "
                                           "argument " + NumberText(x) + " lies before them");
                Reset();
                return -1;
            }
            *out = y0;
            return 0;
        }
        *out = y0 - (x0 - x) / (x1 - x0) * (y1 - y0);
        return 0;
    }
    const double xl = X(n - 1), xp = X(n - 2);
    const double yl = BufferedValue(n - 1, c), yp = BufferedValue(n - 2, c);
    if (x > xl) {
        if (xl == xp) {
            if (yl != yp) {
                ReportError(platform::StringFormatC("Error: Last entries in table equal but columns are different. "
                                                    "(\"%s\", its last two rows)",
                                                    static_cast<const char*>(fileName))
                                .c_str());
                Refuse(BufferedRowLine(n - 1), "x " + NumberText(xl) + " repeats the previous x with another value, and "
                                               "the argument " + NumberText(x) + " lies after them");
                Reset();
                return -1;
            }
            *out = yl;
            return n - 1;
        }
        *out = yl + (x - xl) / (xl - xp) * (yl - yp);
        return n - 1;
    }
    if (x0 <= x && x < x1) {
        *out = Between(x, x0, x1, y0, y1);
        return 0;
    }
    // The search starts at row 1 at the earliest, so it never ends before
    // the first row; the row x_(n-1) >= x bounds it.
    int i = lastInterval >= 1 && lastInterval < n && X(lastInterval) <= x ? lastInterval : 1;
    while (i < n - 1 && X(i) < x) ++i;
    const double xa = X(i - 1), xb = X(i);
    if (xa == xb) {
        // x is the x of two rows or more (the search began at one of them):
        // the first of them gives the value, as when the search comes from
        // below, so the answer does not hang on the look-ups before.
        int first = i - 1;
        while (first > 0 && X(first - 1) == xa) --first;
        *out = BufferedValue(first, c);
        lastInterval = first > 0 ? first - 1 : 0;
        return lastInterval;
    }
    const double ya = BufferedValue(i - 1, c), yb = BufferedValue(i, c);
    *out = Between(x, xa, xb, ya, yb);
    lastInterval = i - 1;
    return i - 1;
}

// ---- SecondOrderTableFile ----

int SecondOrderTableFile::Seek(double x) { return SeekWithMargin(x, 2); }

void SecondOrderTableFile::ReportReopenFailure()
{
    ReportError(platform::StringFormatC("Error opening file %s", static_cast<const char*>(fileName)).c_str());
}

int SecondOrderTableFile::GetValue(double x, double c, double* out)
{
    double linear = 0.0;
    const int i = tableFile::GetValue(x, c, &linear);
    if (i < 0) return -1;
    const int n = BufferedRowCount();
    if (n < 4) {
        Refuse(BufferedRowLine(n - 1), platform::StringFormatC("the table ends after %d row%s, where a second-order "
                                                               "look-up needs 4 at least",
                                                               n, n == 1 ? "" : "s"));
        return -1;
    }
    if (std::isnan(x)) {
        *out = linear;
        return i;
    }
    auto X = [this](int row) { return BufferedValue(row, 0); };
    // Rows that do not rise about the argument, or an argument the grid
    // cannot reach.
    auto notRising = [this, x](int from, int to) {
        if (!RefuseNonRisingRows(from, to))
            Refuse(BufferedRowLine(std::min(to, BufferedRowCount() - 1)),
                   "the rows about the argument " + NumberText(x) + " do not rise");
        return -1;
    };
    auto outOfReach = [this, x](int row, const char* side) {
        Refuse(BufferedRowLine(row), platform::StringFormatC("the argument %s lies more than 1e15 spacings of the "
                                                             "rows %s them",
                                                             NumberText(x).c_str(), side));
        return -1;
    };

    // Four knots t0 < t1 <= x <= t2 < t3; beyond the table the grid goes on
    // with the first or last spacing.
    double t0, t1, t2, t3;
    if (i == 0 && x <= X(0)) {
        const double h = X(1) - X(0);
        if (!(h > 0.0)) return notRising(0, 1);
        const double m = GridSteps(X(0), h, x, false);
        if (m < 0.0) return outOfReach(0, "before");
        t1 = X(0) - m * h;
        t0 = t1 - h;
        t2 = m == 1.0 ? X(0) : t1 + h;
        t3 = m == 1.0 ? X(1) : (m == 2.0 ? X(0) : t1 + 2.0 * h);
    } else if (i == 0) {
        if (x > X(1) || RefuseNonRisingRows(0, 2, true)) return notRising(0, 2);
        t0 = X(0) - (X(1) - X(0));
        t1 = X(0);
        t2 = X(1);
        t3 = X(2);
    } else if (i >= n - 1) {
        if (!(X(n - 2) <= x)) return notRising(n - 2, n - 1);
        const double h = X(n - 1) - X(n - 2);
        if (!(h > 0.0)) return notRising(n - 2, n - 1);
        const double m = GridSteps(X(n - 1), h, x, true);
        if (m < 0.0) return outOfReach(n - 1, "after");
        t2 = X(n - 1) + m * h;
        t0 = t2 - 2.0 * h;
        t1 = t2 - h;
        t3 = t2 + h;
    } else {
        // The spline of rows with one x (a step in the table) would take
        // only the first of their values: refused. Falling rows are read
        // as they stand (warned about), unless they leave no spline below.
        if (RefuseNonRisingRows(i - 1, std::min(i + 2, n - 1), true)) return -1;
        t0 = X(i - 1);
        t1 = X(i);
        t2 = X(i + 1);
        // In the last interval of an ended file the grid goes on with the
        // last spacing.
        t3 = i + 2 < n ? X(i + 2) : X(n - 1) + (X(n - 1) - X(n - 2));
    }
    const double d21 = t2 - t1, d20 = t2 - t0, d31 = t3 - t1;
    // A zero-width interval has no spline.
    if (!(d21 > 0.0 && d20 > 0.0 && d31 > 0.0)) return notRising(i - 1, std::min(i + 2, n - 1));

    double v[4];
    const double knots[4] = {t0, t1, t2, t3};
    for (int k = 0; k < 4; ++k)
        if (tableFile::GetValue(knots[k], c, &v[k]) < 0) return -1;

    const double b0 = (t2 - x) * (t2 - x) / (d21 * d20);
    const double b1 = (t2 - x) * (x - t0) / (d21 * d20) + (x - t1) * (t3 - x) / (d21 * d31);
    const double b2 = (x - t1) * (x - t1) / (d21 * d31);
    *out = 0.5 * (b0 * (v[0] + v[1]) + b1 * (v[1] + v[2]) + b2 * (v[2] + v[3]));
    return i;
}

// ---- Registry ----

TableFileRegistry& TableFileRegistry::Instance()
{
    static TableFileRegistry registry;
    return registry;
}

TableFileRegistry::~TableFileRegistry() { FreeAll(); }

tableFile* TableFileRegistry::Find(const char* fileName, int kind) const
{
    for (tableFile* reader : readers)
        if (std::strcmp(reader->fileName, fileName) == 0 && reader->GetKind() == kind) return reader;
    return nullptr;
}

void TableFileRegistry::Add(tableFile* reader) { readers.push_back(reader); }

void TableFileRegistry::FreeAll()
{
    for (tableFile* reader : readers) delete reader;
    readers.clear();
}

tableFile* GetTableFile(const char* fileName, int kind, Simulator* simulator)
{
    if (!fileName || kind < 1 || kind > 3) return nullptr;
    TableFileRegistry& registry = TableFileRegistry::Instance();
    if (tableFile* reader = registry.Find(fileName, kind)) return reader;
    tableFile* reader = nullptr;
    switch (kind) {
    case 1: reader = new tableFile(fileName, simulator); break;
    case 2: reader = new SecondOrderTableFile(fileName, simulator); break;
    default: reader = new SinOverXTableFile(fileName, simulator); break;
    }
    registry.Add(reader);
    return reader;
}

int ReadTableValue(const char* fileName, double column, double x, double* out, int kind, Simulator* simulator,
                   std::string* why)
{
    if (why) why->clear();
    tableFile* reader = GetTableFile(fileName, kind, simulator);
    if (!reader || !out) return 0;
    reader->refusal.clear();
    if (reader->GetValue(x, column, out) >= 0) return 1;
    if (reader->stopped) return -1;
    if (why) *why = reader->refusal;
    return 0;
}

void FreeTableFiles() { TableFileRegistry::Instance().FreeAll(); }
