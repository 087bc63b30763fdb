#pragma once
// CSV text of recorded columns: numbers in their shortest exact form (the
// same in every locale), gathered in large buffers and handed to the stream
// in big writes, every write checked. Long outputs are formatted by a pool
// of threads, started once per output, a block of rows each, and written in
// order.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CsvWriter {
public:
    explicit CsvWriter(std::FILE* out, std::size_t bufferSize = std::size_t(1) << 20);
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    // Each returns false (errno set) once a write to the stream has failed.
    bool Text(std::string_view text);
    bool Char(char c)
    {
        if (used_ == size_ && !Drain()) return false;
        buffer_[used_++] = c;
        return true;
    }
    // Hands everything gathered to the stream (not flushing the stream).
    bool Drain();

private:
    bool Write(const char* data, std::size_t size);

    std::FILE* out_;
    std::unique_ptr<char[]> buffer_;
    std::size_t size_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

// One column: its samples; rows past its size stay empty.
struct CsvColumn {
    const double* samples = nullptr;
    int size = 0;
};

// Appends rows [first, first + count) of the columns to text, each ended by
// a line break.
void AppendCsvRows(std::string& text, const std::vector<CsvColumn>& columns, int first, int count);

// The room that FormatCsvRows needs for `count` rows of `width` columns.
std::size_t CsvRowsRoom(std::size_t width, int count);
// Formats rows [first, first + count) at `at`, which has CsvRowsRoom of
// them, using `block` as scratch; the end of the text.
char* FormatCsvRows(char* at, const std::vector<CsvColumn>& columns, int first, int count, std::vector<double>& block);
// The rows of a block when none is asked for: about 32k numbers.
int DefaultCsvBlockRows(std::size_t width);

// Writes rows [first, rows) through the writer, formatted by up to
// `threads` threads in blocks of blockRows rows (0: DefaultCsvBlockRows);
// false (errno set) when a write failed.
bool WriteCsvRows(CsvWriter& csv, const std::vector<CsvColumn>& columns, int rows, int threads, int blockRows = 0,
                  int first = 0);
