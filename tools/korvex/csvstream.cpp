#include "tools/korvex/csvstream.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>

namespace {

// The writing thread and its helpers: the recording thread keeps a core of
// its own.
int DefaultThreads()
{
    return std::clamp(UsableProcessors() - 1, 1, 3);
}

}  // namespace

CsvStream::CsvStream(std::string file, std::string header, std::vector<VariableData*> columns, int blockRows,
                     int threads)
    : file_(std::move(file)), header_(std::move(header)), columns_(std::move(columns)),
      blockRows_(blockRows > 0 ? blockRows : DefaultCsvBlockRows(columns_.size())),
      threads_(threads > 0 ? threads : DefaultThreads()), samples_(columns_.size())
{
}

CsvStream::~CsvStream()
{
    Outcome left = Finish();
    if (left.out) std::fclose(left.out);
}

void CsvStream::RunsChanged()
{
    // Before the first block a change only means new runs to look up.
    runsKnown_ = false;
    if (gathered_ > 0) broken_ = true;
}

void CsvStream::PointRecorded(int settledRows)
{
    if (broken_ || settledRows - gathered_ < blockRows_) return;
    try {
        GatherBlocks(settledRows);
    } catch (const std::exception&) {
        // No memory for a block: the stream stops, and the file is written
        // anew after the run.
        broken_ = true;
    }
}

void CsvStream::Start()
{
    pipeline_ = std::make_unique<CsvPipeline>(columns_.size(), threads_);
    try {
        writer_ = std::thread([this] { Write(); });
    } catch (const std::exception&) {
        // Without its thread, for want of a thread or of the memory to hold
        // it, the stream takes nothing and lets the helpers go: all is
        // written after the run.
        pipeline_.reset();
        broken_ = true;
    }
}

void CsvStream::GatherBlocks(int settledRows)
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
    if (available - gathered_ < blockRows_) return;
    if (!pipeline_) Start();
    while (!broken_ && available - gathered_ >= blockRows_) {
        CsvGatheredRows* block = pipeline_->NextBlock();
        if (!block) {
            // The writing failed: Finish says why.
            broken_ = true;
            return;
        }
        GatherCsvRows(samples_, gathered_, blockRows_, *block, &tile_);
        pipeline_->Publish();
        gathered_ += blockRows_;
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
    bool ok = false;
    try {
        ok = OpenFile() && pipeline_->WriteAll(*outcome_.csv);
    } catch (const std::exception&) {
        // No memory to format a block: what was written is written anew
        // after the run.
        formatFailed_ = true;
        ok = true;
    }
    if (!ok) outcome_.error = errno ? errno : EIO;
    pipeline_->Abandon();
    outcome_.rows = pipeline_->Written() * blockRows_;
}

CsvStream::Outcome CsvStream::Finish()
{
    if (!pipeline_) return Outcome{};
    pipeline_->End();
    if (writer_.joinable()) writer_.join();
    pipeline_.reset();
    Outcome outcome = std::move(outcome_);
    outcome_ = Outcome{};
    outcome.broken = (broken_ || formatFailed_) && outcome.rows > 0;
    return outcome;
}
