#include "tools/korvex/csvwriter.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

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

namespace {

// Room for the longest number ("-2.2250738585072014e-308") and a separator
// per cell.
constexpr std::size_t kCellRoom = 25;

}  // namespace

std::size_t CsvRowsRoom(std::size_t width, int count) { return static_cast<std::size_t>(count) * (width * kCellRoom + 1); }

int DefaultCsvBlockRows(std::size_t width) { return std::max(1, 32768 / static_cast<int>(std::max<std::size_t>(width, 1))); }

char* FormatCsvRows(char* at, const std::vector<CsvColumn>& columns, int first, int count, std::vector<double>& block)
{
    const std::size_t width = columns.size();
    if (width == 0) {
        std::memset(at, '\n', static_cast<std::size_t>(count));
        return at + count;
    }
    // The rows are copied out a block at a time and laid out row by row:
    // reading every column's samples across a row touches a page a column.
    constexpr int kBlockRows = 64;
    block.resize(kBlockRows * width);
    for (int done = 0; done < count; done += kBlockRows) {
        const int n = std::min(kBlockRows, count - done);
        const int row0 = first + done;
        // The rows of this block that column c has.
        auto rowsOf = [&](std::size_t c) { return columns[c].samples ? std::clamp(columns[c].size - row0, 0, n) : 0; };
        int fullRows = n;  // rows every column has
        for (std::size_t c = 0; c < width; ++c) {
            const int have = rowsOf(c);
            const double* samples = columns[c].samples + (have ? row0 : 0);
            for (int k = 0; k < have; ++k) block[k * width + c] = samples[k];
            fullRows = std::min(fullRows, have);
        }
        for (int k = 0; k < n; ++k) {
            const double* row = block.data() + k * width;
            if (k < fullRows) {
                for (std::size_t c = 0; c < width; ++c) {
                    at = std::to_chars(at, at + kCellRoom, row[c]).ptr;
                    *at++ = ',';
                }
                at[-1] = '\n';
                continue;
            }
            // Past the end of a shorter column its cells stay empty.
            for (std::size_t c = 0; c < width; ++c) {
                if (c) *at++ = ',';
                if (k < rowsOf(c)) at = std::to_chars(at, at + kCellRoom, row[c]).ptr;
            }
            *at++ = '\n';
        }
    }
    return at;
}

void AppendCsvRows(std::string& text, const std::vector<CsvColumn>& columns, int first, int count)
{
    const std::size_t start = text.size();
    text.resize(start + CsvRowsRoom(columns.size(), count));
    std::vector<double> block;
    char* end = FormatCsvRows(text.data() + start, columns, first, count, block);
    text.resize(static_cast<std::size_t>(end - text.data()));
}

namespace {

// The blocks of one WriteCsvRows call: formatted by a pool of threads that
// lives for the whole call, into a ring of slots that the calling thread
// empties in order. Block i uses slot i % ring.size(), so a block is only
// claimed once the one before it in that slot has been written.
class BlockPipeline {
public:
    BlockPipeline(const std::vector<CsvColumn>& columns, int first, int rows, int blockRows, int threads)
        : columns_(columns), first_(first), rows_(rows), blockRows_(blockRows),
          blocks_(static_cast<int>((static_cast<long long>(rows) - first + blockRows - 1) / blockRows)),
          ring_(static_cast<std::size_t>(2 * threads))
    {
        // A thread that cannot be started leaves its share to the others
        // and to the calling thread.
        for (int t = 1; t < threads && t < blocks_; ++t) {
            try {
                workers_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    ~BlockPipeline()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        claimable_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    bool WriteAll(CsvWriter& csv)
    {
        for (int block = 0; block < blocks_; ++block) {
            Slot& slot = SlotOf(block);
            std::unique_lock<std::mutex> lock(mutex_);
            while (!slot.ready) {
                if (failure_) std::rethrow_exception(failure_);
                // Rather than wait, format whatever is next.
                if (CanClaim()) {
                    const int mine = next_++;
                    lock.unlock();
                    Format(mine);
                    lock.lock();
                    continue;
                }
                ready_.wait(lock);
            }
            lock.unlock();
            if (!csv.Text(std::string_view(slot.text.get(), slot.size))) return false;
            lock.lock();
            slot.ready = false;
            ++written_;
            lock.unlock();
            // One slot came free: one more block can be claimed.
            claimable_.notify_one();
        }
        return true;
    }

private:
    struct Slot {
        std::unique_ptr<char[]> text;  // not cleared: written before it is read
        std::size_t room = 0;
        std::size_t size = 0;
        std::vector<double> rows;  // a block of rows copied out of the columns
        bool ready = false;
    };

    Slot& SlotOf(int block) { return ring_[static_cast<std::size_t>(block) % ring_.size()]; }
    bool CanClaim() const { return next_ < blocks_ && next_ < written_ + static_cast<int>(ring_.size()); }

    // Formats block i into its slot; marks it ready, or records the failure.
    void Format(int block)
    {
        Slot& slot = SlotOf(block);
        std::exception_ptr failure;
        try {
            const int first = first_ + block * blockRows_;
            const int count = std::min(blockRows_, rows_ - first);
            const std::size_t room = CsvRowsRoom(columns_.size(), count);
            if (slot.room < room) {
                slot.text.reset();
                slot.text.reset(new char[room]);
                slot.room = room;
            }
            slot.size = static_cast<std::size_t>(FormatCsvRows(slot.text.get(), columns_, first, count, slot.rows) -
                                                 slot.text.get());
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
        ready_.notify_one();  // only the writing thread waits for it
    }

    void Work()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            claimable_.wait(lock, [this] { return stop_ || failure_ || CanClaim() || next_ >= blocks_; });
            if (stop_ || failure_ || next_ >= blocks_) return;
            const int mine = next_++;
            lock.unlock();
            Format(mine);
            lock.lock();
        }
    }

    const std::vector<CsvColumn>& columns_;
    const int first_;
    const int rows_;
    const int blockRows_;
    const int blocks_;
    std::vector<Slot> ring_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable claimable_;  // a slot was written, or stop
    std::condition_variable ready_;      // a block was formatted, or failed
    int next_ = 0;                       // the next block to claim
    int written_ = 0;                    // blocks handed to the writer
    bool stop_ = false;
    std::exception_ptr failure_;
};

}  // namespace

bool WriteCsvRows(CsvWriter& csv, const std::vector<CsvColumn>& columns, int rows, int threads, int blockRows, int first)
{
    if (blockRows <= 0) blockRows = DefaultCsvBlockRows(columns.size());
    first = std::max(first, 0);
    if (rows > first) {
        BlockPipeline pipeline(columns, first, rows, blockRows, std::max(threads, 1));
        if (!pipeline.WriteAll(csv)) return false;
    }
    return csv.Drain();
}
