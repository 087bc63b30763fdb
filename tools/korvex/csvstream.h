#pragma once
// CSV rows written while the run records them. The recording thread copies
// a block of rows out of the columns as soon as every column is final
// there, reading samples it has just written and that are still in its
// cache (formatting them all after the run reads every sample back from
// memory), and hands the copy to a writing thread and a few helpers that
// format the blocks and write them in order. The columns themselves are
// only ever read on the recording thread, so they may grow, move or be
// cleared at any time. The threads are started, the file opened and the
// header written with the first block: a run that records less than a
// block leaves the whole file to the writing after the run, as before.
//
// Rows that were written may not change any more: when the runs change
// otherwise than by appending after the first block (an endless run halving
// its runs), the stream stops and says so; the file is then written again
// from the start after the run.

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "simulator/plots/variabledata.h"
#include "tools/korvex/csvwriter.h"

class CsvStream final : public VariableDataList::Listener {
public:
    // Up to `threads` threads format the blocks (0: as many as suit the
    // machine).
    CsvStream(std::string file, std::string header, std::vector<VariableData*> columns, int blockRows = 0,
              int threads = 0);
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
    void Write();
    bool OpenFile();
    void Start();
    void GatherBlocks(int settledRows);

    const std::string file_;
    const std::string header_;
    const std::vector<VariableData*> columns_;
    const int blockRows_;
    const int threads_;

    // The recording thread's own.
    std::vector<const SampleArray*> runs_;  // the columns' newest runs
    bool runsKnown_ = false;
    bool broken_ = false;
    int gathered_ = 0;
    std::vector<CsvColumn> samples_;
    CsvGatheredRows tile_;

    // The writing thread's own until Finish.
    Outcome outcome_;
    bool formatFailed_ = false;

    std::unique_ptr<CsvPipeline> pipeline_;  // from the first block on
    std::thread writer_;
};
