#pragma once
// The rows of a data file after its header. A row is the next n values, as
// the format reads them (text: numbers separated by any white space; binary:
// n little-endian doubles). What that reading lets pass is said with its
// place: a text row that does not stand alone on its line, a last row cut
// short (not read), a time column that does not rise. Text that is no
// number ends the reading there, with its line; the rows before it stay.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace datafiles {

struct RowsReading {
    // Each with its place ("line N: ..." or "byte N: ...").
    std::vector<std::string> warnings;
    // Where the reading stopped at text that is no number; empty otherwise.
    std::string stopped;
};

using RowSink = std::function<void(const std::vector<double>&)>;

// Text rows from line `firstLine`; `timeColumn` the column whose values
// must rise (-1: none). A value is a decimal number through the strict
// field reader, or "nan", "inf", "-inf" as the writer writes them.
RowsReading ReadTextRows(std::FILE* file, std::size_t columns, long firstLine, int timeColumn, const RowSink& add);
// Binary rows from byte `firstOffset`.
RowsReading ReadBinaryRows(std::FILE* file, std::size_t columns, long firstOffset, int timeColumn, const RowSink& add);

}  // namespace datafiles
