#pragma once
// The header of a data file: 't', a count and one name a line (text), or
// 'b', an int32 little-endian count and the quoted names back to back
// (binary). Bounded: a count above kMaxColumns, a name longer than
// kMaxNameLength or holding control characters is refused.

#include <cstdio>
#include <string>
#include <vector>

namespace datafiles {

constexpr long kMaxColumns = 100000;
constexpr std::size_t kMaxNameLength = 2047;

enum class HeaderKind { None, Text, Binary };

// Opens a data file for reading: null when it cannot be opened or is not a
// regular file (a device or a pipe under the name could give values
// without end or block for ever); `notRegular` tells which.
std::FILE* OpenDataFileForReading(const std::string& path, bool& notRegular);

// What a header read says beyond its names: where the header is malformed
// and what was expected there, the lines it read leniently (as the format
// reads them) with their places, and where the rows begin.
struct HeaderReading {
    std::string refused;
    std::vector<std::string> warnings;
    long rowsLine = 1;    // text: the line of the first row
    long rowsOffset = 0;  // binary: the byte of the first row
    // Where each name stands: "line N" (text) or "byte N" (binary).
    std::vector<std::string> namePlaces;
};

// Reads the header at the start of the file. Without one (the first byte
// is neither 't' nor 'b') the file is rewound and kind is None. 0 when the
// header is malformed. A text header is "t", a count alone on its line and
// one name a line between double quotes; a name line without its quotes,
// or with more after them, is read as the format reads it and said.
int ReadDataFileHeader(std::FILE* file, HeaderKind& kind, std::vector<std::string>& names,
                       HeaderReading* reading = nullptr);

// A name line: the text after a leading double quote up to the last one
// (or to the end), else the whole line.
std::string NameOfLine(const std::string& line);

// What the data-file dialog shows for a file: its header names, or for a
// file without a header "DataVar[i]" for each word of its first non-empty
// line. 0 when the file cannot be opened or its header is malformed (the
// names read so far are kept).
int PreviewDataFileHeader(const std::string& path, HeaderKind& kind, std::vector<std::string>& names);

}  // namespace datafiles
