#include "tools/korvex/csvwriter.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <future>

CsvWriter::CsvWriter(std::FILE* out, std::size_t bufferSize)
    : out_(out), buffer_(new char[std::max<std::size_t>(bufferSize, 1)]), size_(std::max<std::size_t>(bufferSize, 1))
{
}

bool CsvWriter::Write(const char* data, std::size_t size)
{
    if (failed_) return false;
    if (size > 0 && std::fwrite(data, 1, size, out_) != size) {
        if (errno == 0) errno = EIO;
        failed_ = true;
        return false;
    }
    return true;
}

bool CsvWriter::Drain()
{
    if (!Write(buffer_.get(), used_)) return false;
    used_ = 0;
    return true;
}

bool CsvWriter::Text(std::string_view text)
{
    // A text that fills the buffer goes out as it is.
    if (text.size() >= size_) return Drain() && Write(text.data(), text.size());
    if (size_ - used_ < text.size() && !Drain()) return false;
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
    return !failed_;
}

void AppendCsvRows(std::string& text, const std::vector<CsvColumn>& columns, int first, int count)
{
    // Room for the longest number ("-2.2250738585072014e-308") and a
    // separator per cell.
    constexpr std::size_t kCellRoom = 25;
    const std::size_t width = columns.size();
    const std::size_t start = text.size();
    text.resize(start + static_cast<std::size_t>(count) * (width * kCellRoom + 1));
    char* at = text.data() + start;
    // The rows are copied out a block at a time and laid out row by row:
    // reading every column's samples across a row touches a page a column.
    constexpr int kBlockRows = 64;
    std::vector<double> block(kBlockRows * width);
    std::vector<int> filled(width);
    for (int done = 0; done < count; done += kBlockRows) {
        const int n = std::min(kBlockRows, count - done);
        const int row0 = first + done;
        for (std::size_t c = 0; c < width; ++c) {
            const int have = columns[c].samples ? std::clamp(columns[c].size - row0, 0, n) : 0;
            const double* samples = columns[c].samples + (have ? row0 : 0);
            for (int k = 0; k < have; ++k) block[k * width + c] = samples[k];
            filled[c] = have;
        }
        for (int k = 0; k < n; ++k) {
            const double* row = block.data() + k * width;
            for (std::size_t c = 0; c < width; ++c) {
                if (c) *at++ = ',';
                if (k < filled[c]) at = std::to_chars(at, at + kCellRoom, row[c]).ptr;
            }
            *at++ = '\n';
        }
    }
    text.resize(static_cast<std::size_t>(at - text.data()));
}

bool WriteCsvRows(CsvWriter& csv, const std::vector<CsvColumn>& columns, int rows, int threads, int blockRows)
{
    if (blockRows <= 0) blockRows = std::max(1, 65536 / static_cast<int>(std::max<std::size_t>(columns.size(), 1)));
    threads = std::max(threads, 1);
    std::vector<std::string> texts(static_cast<std::size_t>(threads));
    for (int first = 0; first < rows;) {
        // One block per thread, the first on this one; a thread that cannot
        // be started leaves its block to this one (deferred).
        std::vector<std::future<void>> others;
        const int firstOfRound = first;
        int used = 0;
        for (; used < threads && first < rows; ++used, first += blockRows) {
            std::string& text = texts[static_cast<std::size_t>(used)];
            text.clear();
            const int count = std::min(blockRows, rows - first);
            if (used == 0) continue;
            others.push_back(std::async(std::launch::async | std::launch::deferred,
                                        [&columns, &text, first, count] { AppendCsvRows(text, columns, first, count); }));
        }
        AppendCsvRows(texts[0], columns, firstOfRound, std::min(blockRows, rows - firstOfRound));
        for (std::future<void>& f : others) f.get();
        for (int t = 0; t < used; ++t)
            if (!csv.Text(texts[static_cast<std::size_t>(t)])) return false;
    }
    return csv.Drain();
}
