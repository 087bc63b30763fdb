#pragma once
// CSV text gathered in a large buffer and handed to the stream in big
// writes: numbers in their shortest exact form (the same in every locale),
// every write checked.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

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
    bool Number(double value);
    // Hands everything gathered to the stream (not flushing the stream).
    bool Drain();

private:
    std::FILE* out_;
    std::unique_ptr<char[]> buffer_;
    std::size_t size_;
    std::size_t used_ = 0;
    bool failed_ = false;
};
