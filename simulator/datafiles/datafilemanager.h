#pragma once
// DataFileManager: the data files of a model: the output file written during
// a run (one row per output point) and the input file read into the
// recorded results. No output file is configured until the data-file
// settings exist, so a run writes none; reading an input file is refused.

class Model;

class DataFileManager {
public:
    explicit DataFileManager(Model* model) : model_(model) {}

    // 1 when the output stream is ready (or there is none to write).
    int OpenWriteStream() { return 1; }
    int ReopenWriteStream() { return 1; }
    void WriteRow() {}
    void CloseWriteStream() {}
    int GetWriteFlag() const { return writeFlag_; }
    void SetWriteFlag(int on) { writeFlag_ = on; }
    void RebindColumns() {}
    void Reset() {}
    // Reads the input data file into the recorded results; 0 (and a log
    // line) while input data files are not supported.
    int ReadInputDataFile();

private:
    Model* model_;
    int writeFlag_ = 0;
};
