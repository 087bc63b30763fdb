#pragma once
// CSV rows written while the run records them. The recording thread formats
// a block of rows as soon as every column is final there, reading samples
// it has just written and that are still in its cache (formatting them all
// after the run reads every sample back from memory), and hands the text to
// one thread that writes it for the whole run. The file is opened, and the
// header written, with the first block: a run that records less than a block
// leaves the whole file to the writing after the run, as before.
//
// Rows that were written may not change any more: when the runs change
// otherwise than by appending after the first block (an endless run halving
// its runs), the stream stops and says so; the file is then written again
// from the start after the run.

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simulator/plots/variabledata.h"
#include "tools/korvex/csvwriter.h"

class CsvStream final : public VariableDataList::Listener {
public:
    CsvStream(std::string file, std::string header, std::vector<VariableData*> columns, int blockRows = 0);
    ~CsvStream() override;
    CsvStream(const CsvStream&) = delete;
    CsvStream& operator=(const CsvStream&) = delete;

    void PointRecorded(int settledRows) override;
    void RunsChanged() override;

    // What the stream left once its thread has ended.
    struct Outcome {
        std::FILE* out = nullptr;         // open, unbuffered; null when no block came
        std::unique_ptr<CsvWriter> csv;   // writes to out
        int rows = 0;                     // the rows written after the header
        bool broken = false;              // rows written may be stale: write anew
        int error = 0;                    // errno of a failed open or write
    };
    // Ends the writing thread after the blocks handed to it; called once,
    // after the run, on the thread that made the stream.
    Outcome Finish();

private:
    struct Slot {
        std::unique_ptr<char[]> text;
        std::size_t size = 0;
        bool ready = false;
    };

    void Write();
    bool OpenFile();
    void FormatBlocks(int settledRows);

    const std::string file_;
    const std::string header_;
    const std::vector<VariableData*> columns_;
    const int blockRows_;
    const std::size_t room_;

    // The recording thread's own.
    std::vector<const SampleArray*> runs_;  // the columns' newest runs
    bool runsKnown_ = false;
    bool broken_ = false;
    int formatted_ = 0;
    int nextSlot_ = 0;
    std::vector<CsvColumn> samples_;
    std::vector<double> scratch_;

    // The writing thread's own until Finish.
    Outcome outcome_;

    std::mutex mutex_;
    std::condition_variable readyChanged_;  // a slot filled or emptied, a failure, or stop
    Slot slots_[3];
    bool stop_ = false;
    bool failed_ = false;
    std::thread writer_;
};
