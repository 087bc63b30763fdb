#include "tools/korvex/csvstream.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

CsvStream::CsvStream(std::string file, std::string header, std::vector<VariableData*> columns, int blockRows)
    : file_(std::move(file)), header_(std::move(header)), columns_(std::move(columns)),
      blockRows_(blockRows > 0 ? blockRows : DefaultCsvBlockRows(columns_.size())),
      room_(CsvRowsRoom(columns_.size(), blockRows_)), samples_(columns_.size())
{
    try {
        writer_ = std::thread([this] { Write(); });
    } catch (const std::system_error&) {
        // Without its thread the stream takes nothing: all is written after
        // the run.
        broken_ = true;
    }
}

CsvStream::~CsvStream()
{
    if (writer_.joinable()) Finish();
    if (outcome_.out) std::fclose(outcome_.out);
}

void CsvStream::RunsChanged()
{
    // Before the first block a change only means new runs to look up.
    runsKnown_ = false;
    if (formatted_ > 0) broken_ = true;
}

void CsvStream::PointRecorded(int settledRows)
{
    if (broken_ || settledRows - formatted_ < blockRows_) return;
    try {
        FormatBlocks(settledRows);
    } catch (const std::exception&) {
        // No memory for a block: the stream stops, and the file is written
        // anew after the run.
        broken_ = true;
    }
}

void CsvStream::FormatBlocks(int settledRows)
{
    if (!runsKnown_) {
        runs_.clear();
        for (VariableData* column : columns_) runs_.push_back(column ? column->GetRun(0) : nullptr);
        runsKnown_ = true;
    }
    // Where the buffers are now, and the rows the file will have: a run
    // whose columns all stopped settles every row.
    int rows = 0;
    for (std::size_t c = 0; c < runs_.size(); ++c) {
        const SampleArray* run = runs_[c];
        samples_[c] = run ? CsvColumn{run->GetData(), run->GetSize()} : CsvColumn{};
        rows = std::max(rows, samples_[c].size);
    }
    const int available = std::min(settledRows, rows);
    while (available - formatted_ >= blockRows_) {
        Slot& slot = slots_[nextSlot_];
        {
            std::unique_lock<std::mutex> lock(mutex_);
            readyChanged_.wait(lock, [&] { return !slot.ready || failed_; });
            if (failed_) {
                broken_ = true;
                return;
            }
        }
        if (!slot.text) slot.text.reset(new char[room_]);
        slot.size = static_cast<std::size_t>(
            FormatCsvRows(slot.text.get(), samples_, formatted_, blockRows_, scratch_) - slot.text.get());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slot.ready = true;
        }
        readyChanged_.notify_one();
        formatted_ += blockRows_;
        nextSlot_ = (nextSlot_ + 1) % 3;
    }
}

bool CsvStream::OpenFile()
{
    errno = 0;
    outcome_.out = std::fopen(file_.c_str(), "w");
    if (!outcome_.out) return false;
    // The writer gathers its own large pieces: the stream's buffer would
    // only split them.
    std::setvbuf(outcome_.out, nullptr, _IONBF, 0);
    outcome_.csv = std::make_unique<CsvWriter>(outcome_.out);
    return outcome_.csv->Text(header_);
}

void CsvStream::Write()
{
    for (int next = 0;; next = (next + 1) % 3) {
        Slot& slot = slots_[next];
        {
            std::unique_lock<std::mutex> lock(mutex_);
            readyChanged_.wait(lock, [&] { return slot.ready || stop_; });
            // Blocks come in order: the next one not ready means none is left.
            if (!slot.ready) return;
        }
        const bool ok = (outcome_.out || OpenFile()) &&
                        outcome_.csv->Text(std::string_view(slot.text.get(), slot.size));
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ok) {
            outcome_.error = errno ? errno : EIO;
            failed_ = true;
            readyChanged_.notify_one();
            return;
        }
        outcome_.rows += blockRows_;
        slot.ready = false;
        readyChanged_.notify_one();
    }
}

CsvStream::Outcome CsvStream::Finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    readyChanged_.notify_one();
    if (writer_.joinable()) writer_.join();
    Outcome outcome = std::move(outcome_);
    outcome_ = Outcome{};
    outcome.broken = broken_ && outcome.rows > 0;
    return outcome;
}
