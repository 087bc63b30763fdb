#include "tools/korvex/csvwriter.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

// Room for the longest shortest-form double ("-2.2250738585072014e-308").
constexpr std::size_t kNumberRoom = 32;

}  // namespace

CsvWriter::CsvWriter(std::FILE* out, std::size_t bufferSize)
    : out_(out), buffer_(new char[std::max(bufferSize, 2 * kNumberRoom)]), size_(std::max(bufferSize, 2 * kNumberRoom))
{
}

bool CsvWriter::Drain()
{
    if (failed_) return false;
    if (used_ > 0 && std::fwrite(buffer_.get(), 1, used_, out_) != used_) {
        if (errno == 0) errno = EIO;
        failed_ = true;
        return false;
    }
    used_ = 0;
    return true;
}

bool CsvWriter::Text(std::string_view text)
{
    while (!text.empty()) {
        if (used_ == size_ && !Drain()) return false;
        const std::size_t n = std::min(text.size(), size_ - used_);
        std::memcpy(buffer_.get() + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
    }
    return !failed_;
}

bool CsvWriter::Number(double value)
{
    if (size_ - used_ < kNumberRoom && !Drain()) return false;
    char* at = buffer_.get() + used_;
    used_ += static_cast<std::size_t>(std::to_chars(at, at + kNumberRoom, value).ptr - at);
    return true;
}
