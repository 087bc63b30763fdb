/*
 * Reads the rows behind a data file's header, as text or binary, and hands each row to the sink as
 * soon as it is full, so rows before a stop have already been delivered. Both readers pass full
 * rows through TimeCheck first and gather their remarks in one RowsReading. The file must already
 * stand at the first row, because firstLine and firstOffset only say how that place is numbered.
 * Neither reader closes the file.
 */
#include "simulator/datafiles/datafilerows.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/numberfield.h"

namespace datafiles {
namespace {

// A value as the writer writes it: a decimal number, or the spellings of
// NaN and the infinities that a run's values may take.
bool ReadValue(const std::string& word, double& value)
{
    // These spellings match exactly, in lower case, and the sign of a NaN is dropped. Other words
    // go to the strict field reader.
    if (word == "nan" || word == "-nan") {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (word == "inf" || word == "-inf") {
        value = word[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    return platform::ReadDoubleField(word, value) == platform::FieldResult::FieldRead;
}

// Says, once a reading, that the time column does not rise.
class TimeCheck {
public:
    // Keeps a reference to the caller's result and adds its warning there, so that result must
    // outlive the check.
    TimeCheck(int column, RowsReading& r) : column(column), r(r) {}
    void Row(const std::vector<double>& row, const std::string& place)
    {
        if (column < 0 || said) return;
        const double t = row[static_cast<std::size_t>(column)];
        // Written as not greater, so equal times count: 0, 1, 1 warns at the third row. A NaN on
        // either side makes no comparison, so the row after a NaN time passes too.
        if (seen && !(t > last) && !std::isnan(t) && !std::isnan(last)) {
            r.warnings.push_back(place + ": the time " + Text(t) + " does not rise above the time " + Text(last) +
                                 " of the row before it (a row given twice, or rows out of order)");
            said = true;
        }
        seen = true;
        last = t;
    }

private:
    static std::string Text(double v)
    {
        // The "%.13g" form takes about twenty characters at most, so 40 is ample.
        char text[40];
        std::snprintf(text, sizeof text, "%.13g", v);
        return text;
    }
    int column;
    RowsReading& r;
    bool seen = false, said = false;
    double last = 0.0;
};

}  // namespace

RowsReading ReadTextRows(std::FILE* file, std::size_t columns, long firstLine, int timeColumn, const RowSink& add)
{
    RowsReading r;
    if (columns == 0) {
        // Nothing can be read without a column: said when something stands there.
        char* buffer = nullptr;
        std::size_t capacity = 0;
        for (long number = firstLine; ::getline(&buffer, &capacity, file) >= 0; ++number)
            if (std::string(buffer).find_first_not_of(" \t\r\n\v\f") != std::string::npos) {
                r.warnings.push_back("line " + std::to_string(number) +
                                     ": the file has no columns to read; the lines from here on are not read");
                break;
            }
        std::free(buffer);
        return r;
    }
    TimeCheck time(timeColumn, r);
    std::vector<double> row;
    row.reserve(columns);
    long rowLine = 0;       // the line the row being read began on
    bool layoutSaid = false;
    // getline allocates this buffer and enlarges it for longer lines, so each return below has to
    // free it first.
    char* buffer = nullptr;
    std::size_t capacity = 0;
    // One less than the first line, because the loop counts up before it uses the number.
    long number = firstLine - 1;
    for (ssize_t length; (length = ::getline(&buffer, &capacity, file)) >= 0;) {
        ++number;
        const std::string line(buffer, static_cast<std::size_t>(length));
        std::size_t at = 0, valuesOnLine = 0;
        // Noted before the line's values are taken. With 3 columns, lines of 2 and 4 values still
        // give two rows, but the first line already warns because its row stays open.
        const bool rowBeganHere = row.empty();
        for (;;) {
            at = line.find_first_not_of(" \t\r\n\v\f", at);
            if (at == std::string::npos) break;
            // A last line without a line end has no blank after its final word. The search then
            // gives npos, which min brings back to the line's length.
            const std::size_t end = std::min(line.find_first_of(" \t\r\n\v\f", at), line.size());
            const std::string word = line.substr(at, end - at);
            at = end;
            double value = 0.0;
            if (!ReadValue(word, value)) {
                // The column is counted from 1: with two values already in the row, the bad word
                // is in column 3. The begun row is dropped without a warning of its own, and a
                // long word is cut to 200 characters for the message.
                r.stopped = "line " + std::to_string(number) + ": \"" + word.substr(0, 200) +
                            "\" stands where a value of column " + std::to_string(row.size() + 1) + " of " +
                            std::to_string(columns) + " (a finite decimal number, nan, inf or -inf) is expected; "
                            "the rows from there on are not read";
                std::free(buffer);
                return r;
            }
            // A row may spread over several lines, and its messages name the one it began on.
            if (row.empty()) rowLine = number;
            row.push_back(value);
            ++valuesOnLine;
            if (row.size() == columns) {
                const std::string place = "line " + std::to_string(rowLine);
                time.Row(row, place);
                // The sink sees the same vector that is cleared and refilled for the next row, so
                // it must copy what it wants to keep.
                add(row);
                row.clear();
            }
        }
        // As written, each row stands alone on its line.
        if (!layoutSaid && valuesOnLine > 0 && (!rowBeganHere || !row.empty() || valuesOnLine != columns)) {
            r.warnings.push_back("line " + std::to_string(number) + " holds " + std::to_string(valuesOnLine) +
                                 (valuesOnLine == 1 ? " value" : " values") + " where a row of " + std::to_string(columns) +
                                 " is expected; the rows are read as the next " + std::to_string(columns) +
                                 " numbers");
            layoutSaid = true;
        }
    }
    std::free(buffer);
    if (!row.empty())
        r.warnings.push_back("line " + std::to_string(rowLine) + ": the last row holds " + std::to_string(row.size()) +
                             " of " + std::to_string(columns) + " values where the file ends; it is not read");
    return r;
}

RowsReading ReadBinaryRows(std::FILE* file, std::size_t columns, long firstOffset, int timeColumn, const RowSink& add)
{
    RowsReading r;
    if (columns == 0) {
        // One byte is enough to tell whether anything follows the header.
        if (std::fgetc(file) != EOF)
            r.warnings.push_back("byte " + std::to_string(firstOffset) +
                                 ": the file has no columns to read; the bytes from here on are not read");
        return r;
    }
    TimeCheck time(timeColumn, r);
    std::vector<double> row(columns);
    long offset = firstOffset;
    const long rowBytes = static_cast<long>(columns * sizeof(double));
    for (;;) {
        // Asking for single bytes makes fread return the byte count, so a cut row can be
        // described: 3 columns need 24 bytes, and a rest of 20 is reported as 20 of 24. The bytes
        // land in the doubles unconverted, which suits the little-endian format on a little-endian
        // machine.
        const std::size_t got = std::fread(row.data(), 1, static_cast<std::size_t>(rowBytes), file);
        if (got < static_cast<std::size_t>(rowBytes)) {
            // Nothing read at all means that the file ended between rows, which needs no warning.
            if (got > 0)
                r.warnings.push_back("byte " + std::to_string(offset) + ": the last row holds " + std::to_string(got) +
                                     " of its " + std::to_string(rowBytes) + " bytes where the file ends; it is not read");
            break;
        }
        time.Row(row, "byte " + std::to_string(offset));
        add(row);
        // Moved on only after the row's check, so its warning names the byte where the row starts.
        offset += rowBytes;
    }
    return r;
}

}  // namespace datafiles
