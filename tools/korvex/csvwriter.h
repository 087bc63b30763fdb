#pragma once
// CSV text of recorded columns: numbers in their shortest exact form (the
// same in every locale; inf, -inf and nan), gathered in large buffers and handed to the stream
// in big writes, every write checked. Long outputs are formatted by a pool
// of threads, started once per output, a block of rows each, and written in
// order.

#include <cstddef>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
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

// A text as one CSV field: as it is, or, when it holds a comma, a double
// quote or a line break, in double quotes with each quote doubled.
std::string CsvField(std::string_view text);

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

// Rows copied out of the columns and laid out row by row, with how many of
// them each column has: a block that can be formatted without its columns,
// on any thread, while they grow, move or are cleared.
struct CsvGatheredRows {
    std::vector<double> values;  // count rows of width cells
    std::vector<int> have;       // the rows each column has, from the first
    std::size_t width = 0;
    int count = 0;
    int fullRows = 0;  // the rows every column has
};
// Copies rows [first, first + count) of the columns into `rows`; rows that
// another thread formats are gathered through `handOverTile`, scratch that
// keeps a few rows in this thread's cache while they are laid out.
void GatherCsvRows(const std::vector<CsvColumn>& columns, int first, int count, CsvGatheredRows& rows,
                   CsvGatheredRows* handOverTile = nullptr);
// Formats the gathered rows at `at`, which has CsvRowsRoom of them; the end
// of the text.
char* FormatGatheredRows(char* at, const CsvGatheredRows& rows);

// Formats rows [first, first + count) at `at`, which has CsvRowsRoom of
// them, using `scratch`; the end of the text.
char* FormatCsvRows(char* at, const std::vector<CsvColumn>& columns, int first, int count, CsvGatheredRows& scratch);
// The rows of a block when none is asked for: about 32k numbers.
int DefaultCsvBlockRows(std::size_t width);

// Blocks of rows formatted by a pool of threads and written in order by
// WriteAll, whose thread formats too rather than wait. The blocks come
// either from columns, all at once, or gathered one by one by a producing
// thread (NextBlock, Publish) until End.
class CsvPipeline {
public:
    // Rows [first, rows) of the columns, which must not change meanwhile.
    CsvPipeline(const std::vector<CsvColumn>& columns, int first, int rows, int blockRows, int threads);
    // Gathered blocks of `width` columns.
    CsvPipeline(std::size_t width, int threads);
    ~CsvPipeline();
    CsvPipeline(const CsvPipeline&) = delete;
    CsvPipeline& operator=(const CsvPipeline&) = delete;

    // Writes every block in order until the last (gathered: until End);
    // false (errno set) when a write failed, and rethrows what a formatting
    // thread threw.
    bool WriteAll(CsvWriter& csv);
    // Gathered blocks, on one producing thread: where the next block goes
    // once a slot is free (null once the writing has failed or been
    // abandoned), handed on by Publish.
    CsvGatheredRows* NextBlock();
    void Publish();
    // No block comes after those published.
    void End();
    // The writing will not happen: NextBlock gives null from now on.
    void Abandon();
    // The blocks WriteAll has written.
    int Written();

private:
    struct Slot {
        std::unique_ptr<char[]> text;  // not cleared: written before it is read
        std::size_t room = 0;
        std::size_t size = 0;
        CsvGatheredRows rows;  // gathered, or scratch for the columns'
        bool ready = false;
    };

    void StartHelpers(int threads, int blocks);
    Slot& SlotOf(int block) { return ring_[static_cast<std::size_t>(block) % ring_.size()]; }
    bool CanClaim() const { return next_ < available_ && next_ < written_ + static_cast<int>(ring_.size()); }
    void Format(int block);
    void Work();
    void WakeAll();

    const std::vector<CsvColumn>* const columns_;  // null: gathered
    const std::size_t width_;
    const int first_ = 0;
    const int rows_ = 0;
    const int blockRows_ = 0;
    std::vector<Slot> ring_;
    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    // Each waiting thread is woken only by what it waits for; a failure, the
    // end or stop wakes them all.
    std::condition_variable writerWakes_;    // a block published or formatted
    std::condition_variable helperWakes_;    // a block published, or one written (a slot came free)
    std::condition_variable producerWakes_;  // a block written (a slot came free)
    int available_ = 0;                // the blocks that can be formatted
    int next_ = 0;                     // the next block to claim
    int written_ = 0;                  // blocks handed to the writer
    bool ended_ = false;
    bool abandoned_ = false;  // a write failed, or will not happen
    bool stop_ = false;
    std::exception_ptr failure_;
};

// The processors the process may run on, for the count of the threads.
int UsableProcessors();

// Writes rows [first, rows) through the writer, formatted by up to
// `threads` threads in blocks of blockRows rows (0: DefaultCsvBlockRows);
// false (errno set) when a write failed.
bool WriteCsvRows(CsvWriter& csv, const std::vector<CsvColumn>& columns, int rows, int threads, int blockRows = 0,
                  int first = 0);
