#include "tools/korvex/csvwriter.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include <sched.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // A text that fills the buffer, or a large block of rows, goes out as it
    // is rather than copied.
    constexpr std::size_t kLarge = std::size_t(64) << 10;
    if (text.size() >= std::min(size_, kLarge)) return Drain() && Write(text.data(), text.size());
    if (size_ - used_ < text.size() && !Drain()) return false;
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
    return !failed_;
}

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

namespace {

// Room for the longest number ("-2.2250738585072014e-308") and a separator
// per cell.
constexpr std::size_t kCellRoom = 25;

// The rows laid out at a time in a thread's cache: reading every column's
// samples across a row touches a page a column.
constexpr int kTileRows = 64;

// One spelling of NaN, whatever its sign bit: a reader takes "-nan" for a
// negative number or for text.
inline char* FormatCell(char* at, double value)
{
    if (value != value) {
        std::memcpy(at, "nan", 3);
        return at + 3;
    }
    return std::to_chars(at, at + kCellRoom, value).ptr;
}

}  // namespace

std::size_t CsvRowsRoom(std::size_t width, int count) { return static_cast<std::size_t>(count) * (width * kCellRoom + 1); }

int DefaultCsvBlockRows(std::size_t width) { return std::max(1, 32768 / static_cast<int>(std::max<std::size_t>(width, 1))); }

namespace {

// Copies `n` doubles past the caches where the machine can: the copy is
// read by another thread, and ordinary stores would first fetch every line
// back from the cache of the thread that read the last block there.
void CopyPastCaches(double* to, const double* from, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i < n && reinterpret_cast<std::uintptr_t>(to + i) % 16 != 0; ++i) to[i] = from[i];
    for (; i + 2 <= n; i += 2) _mm_stream_pd(to + i, _mm_loadu_pd(from + i));
#endif
    for (; i < n; ++i) to[i] = from[i];
}

}  // namespace

void GatherCsvRows(const std::vector<CsvColumn>& columns, int first, int count, CsvGatheredRows& rows,
                   CsvGatheredRows* handOverTile)
{
    const std::size_t width = columns.size();
    rows.width = width;
    rows.count = count;
    rows.values.resize(static_cast<std::size_t>(count) * width);
    rows.have.resize(width);
    rows.fullRows = count;
    for (std::size_t c = 0; c < width; ++c) {
        rows.have[c] = columns[c].samples ? std::clamp(columns[c].size - first, 0, count) : 0;
        rows.fullRows = std::min(rows.fullRows, rows.have[c]);
    }
    if (!handOverTile) {
        for (std::size_t c = 0; c < width; ++c) {
            const int have = rows.have[c];
            const double* samples = columns[c].samples + (have ? first : 0);
            double* cell = rows.values.data() + c;
            for (int k = 0; k < have; ++k, cell += width) *cell = samples[k];
        }
        return;
    }
    // Laid out row by row a few rows at a time where the caches keep them,
    // then copied on whole.
    for (int done = 0; done < count; done += kTileRows) {
        GatherCsvRows(columns, first + done, std::min(kTileRows, count - done), *handOverTile);
        CopyPastCaches(rows.values.data() + static_cast<std::size_t>(done) * width, handOverTile->values.data(),
                       handOverTile->values.size());
    }
#if defined(__SSE2__)
    // Those stores are ordered apart from the others: all of them are done
    // before the block is handed over.
    _mm_sfence();
#endif
}

char* FormatGatheredRows(char* at, const CsvGatheredRows& rows)
{
    const std::size_t width = rows.width;
    if (width == 0) {
        std::memset(at, '\n', static_cast<std::size_t>(rows.count));
        return at + rows.count;
    }
    for (int k = 0; k < rows.count; ++k) {
        const double* row = rows.values.data() + k * width;
        if (k < rows.fullRows) {
            for (std::size_t c = 0; c < width; ++c) {
                at = FormatCell(at, row[c]);
                *at++ = ',';
            }
            at[-1] = '\n';
            continue;
        }
        // Past the end of a shorter column its cells stay empty.
        for (std::size_t c = 0; c < width; ++c) {
            if (c) *at++ = ',';
            if (k < rows.have[c]) at = FormatCell(at, row[c]);
        }
        *at++ = '\n';
    }
    return at;
}

char* FormatCsvRows(char* at, const std::vector<CsvColumn>& columns, int first, int count, CsvGatheredRows& scratch)
{
    // The rows are copied out a few at a time and laid out row by row.
    for (int done = 0; done < count; done += kTileRows) {
        GatherCsvRows(columns, first + done, std::min(kTileRows, count - done), scratch);
        at = FormatGatheredRows(at, scratch);
    }
    return at;
}

void AppendCsvRows(std::string& text, const std::vector<CsvColumn>& columns, int first, int count)
{
    const std::size_t start = text.size();
    text.resize(start + CsvRowsRoom(columns.size(), count));
    CsvGatheredRows scratch;
    char* end = FormatCsvRows(text.data() + start, columns, first, count, scratch);
    text.resize(static_cast<std::size_t>(end - text.data()));
}

// Block i uses slot i % ring, so a block is only claimed, or gathered, once
// the one before it in that slot has been written.
CsvPipeline::CsvPipeline(const std::vector<CsvColumn>& columns, int first, int rows, int blockRows, int threads)
    : columns_(&columns), width_(columns.size()), first_(first), rows_(rows), blockRows_(blockRows),
      ring_(static_cast<std::size_t>(2 * std::max(threads, 1)))
{
    available_ = static_cast<int>((static_cast<long long>(rows) - first + blockRows - 1) / blockRows);
    ended_ = true;
    StartHelpers(threads, available_);
}

CsvPipeline::CsvPipeline(std::size_t width, int threads)
    : columns_(nullptr), width_(width), ring_(static_cast<std::size_t>(2 * std::max(threads, 1)))
{
    StartHelpers(threads, std::numeric_limits<int>::max());
}

void CsvPipeline::StartHelpers(int threads, int blocks)
{
    // A thread that cannot be started, for want of a thread or of the
    // memory to hold it, leaves its share to the others and to the writing
    // thread (were it to throw, those started would end the process).
    for (int t = 1; t < threads && t < blocks; ++t) {
        try {
            helpers_.emplace_back([this] { Work(); });
        } catch (const std::exception&) {
            break;
        }
    }
}

CsvPipeline::~CsvPipeline()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    WakeAll();
    for (std::thread& t : helpers_) t.join();
}

bool CsvPipeline::WriteAll(CsvWriter& csv)
{
    for (int block = 0;; ++block) {
        Slot& slot = SlotOf(block);
        std::unique_lock<std::mutex> lock(mutex_);
        while (block >= available_ || !slot.ready) {
            if (failure_) std::rethrow_exception(failure_);
            if (block >= available_ && ended_) return true;
            // Rather than wait, format whatever is next.
            if (CanClaim()) {
                const int mine = next_++;
                lock.unlock();
                Format(mine);
                lock.lock();
                continue;
            }
            writerWakes_.wait(lock);
        }
        lock.unlock();
        const bool ok = csv.Text(std::string_view(slot.text.get(), slot.size));
        lock.lock();
        if (!ok) {
            abandoned_ = true;
            lock.unlock();
            producerWakes_.notify_all();
            return false;
        }
        slot.ready = false;
        ++written_;
        lock.unlock();
        // A slot came free: one more block can be claimed or gathered.
        producerWakes_.notify_one();
        helperWakes_.notify_one();
    }
}

CsvGatheredRows* CsvPipeline::NextBlock()
{
    std::unique_lock<std::mutex> lock(mutex_);
    const int block = available_;
    producerWakes_.wait(lock, [&] { return abandoned_ || failure_ || block < written_ + static_cast<int>(ring_.size()); });
    return abandoned_ || failure_ ? nullptr : &SlotOf(block).rows;
}

void CsvPipeline::Publish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++available_;
    }
    writerWakes_.notify_one();
    helperWakes_.notify_one();
}

void CsvPipeline::End()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
    }
    writerWakes_.notify_all();
    helperWakes_.notify_all();
}

void CsvPipeline::Abandon()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        abandoned_ = true;
    }
    WakeAll();
}

int CsvPipeline::Written()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

void CsvPipeline::Format(int block)
{
    Slot& slot = SlotOf(block);
    std::exception_ptr failure;
    try {
        const int count = columns_ ? std::min(blockRows_, rows_ - (first_ + block * blockRows_)) : slot.rows.count;
        const std::size_t room = CsvRowsRoom(width_, count);
        if (slot.room < room) {
            slot.text.reset();
            slot.text.reset(new char[room]);
            slot.room = room;
        }
        char* end = columns_ ? FormatCsvRows(slot.text.get(), *columns_, first_ + block * blockRows_, count, slot.rows)
                             : FormatGatheredRows(slot.text.get(), slot.rows);
        slot.size = static_cast<std::size_t>(end - slot.text.get());
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure) {
            if (!failure_) failure_ = failure;
        } else {
            slot.ready = true;
        }
    }
    if (failure)
        WakeAll();
    else
        writerWakes_.notify_one();
}

void CsvPipeline::WakeAll()
{
    writerWakes_.notify_all();
    helperWakes_.notify_all();
    producerWakes_.notify_all();
}

void CsvPipeline::Work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        helperWakes_.wait(lock, [this] { return stop_ || failure_ || CanClaim() || (ended_ && next_ >= available_); });
        if (stop_ || failure_ || !CanClaim()) return;
        const int mine = next_++;
        lock.unlock();
        Format(mine);
        lock.lock();
    }
}

int UsableProcessors()
{
    // One system call, where the count of the processors online is read
    // from a file.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

bool WriteCsvRows(CsvWriter& csv, const std::vector<CsvColumn>& columns, int rows, int threads, int blockRows, int first)
{
    if (blockRows <= 0) blockRows = DefaultCsvBlockRows(columns.size());
    first = std::max(first, 0);
    if (rows > first) {
        CsvPipeline pipeline(columns, first, rows, blockRows, std::max(threads, 1));
        if (!pipeline.WriteAll(csv)) return false;
    }
    return csv.Drain();
}
