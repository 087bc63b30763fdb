#pragma once
// Table files: the reader behind the data-file and table instructions.
//
// A table file is text: either the system's own text data file ("t", the
// column count, one quoted name per column, then the rows) or plain numeric
// rows whose first line gives the column count. Column 0 is the argument x,
// expected to rise from row to row. Every value is one whole finite decimal
// number (platform/numberfield.h); one that is not fails the look-up with its
// line. A row is the next n numbers, wherever the line ends fall: an x that
// falls (a value missing or one too many in a row before it) and a last row
// that the file's end cuts short (not read) are warned about, with the line,
// once per reader. A reader keeps a window of at most 1024
// consecutive rows and follows the argument through files of any length:
// moving forward reads on from the open file, a jump back before the window
// reopens the file.
//
// A look-up that fails says why in `refusal`: the reason with the line of
// the file it concerns ("line 7: x 2.5 repeats the previous x"), which the
// instructions add to their "Error reading datafile: NAME". The reader's own
// messages (a value that is no number, a binary file, ...) are shown before.
//
// Readers are shared through a process-wide registry keyed by file name and
// interpolation kind (1 linear, 2 second order, 3 the same second-order
// scheme under its own kind). Access is serialised by the simulation lock.
//
// Reading ahead through a long file (a run that starts far into it, an
// argument that jumps) may take minutes: while a stop waits for the run
// (Simulator::stopWaiters) the reader gives up every few thousand rows,
// keeping the rows it read and its place in the file, and the look-up
// fails as stopped.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mycstring.h"

class Simulator;

class tableFile {
public:
    static constexpr int ringRows = 1024;
    // Bounds the row buffers a malformed header can ask for.
    static constexpr int maxColumnCount = 1 << 16;
    static constexpr int maxFileNameLength = 2047;

    int headerLineCount = 0;    // lines before the data; 0 until scanned
    std::int64_t rowCount = 0;  // rows read since the buffer was emptied
    int columnCount = 0;
    MyCString fileName;         // as the instruction gave it
    double* rows = nullptr;     // ringRows rows of columnCount doubles; none until the first read
    double firstX = 0.0;        // x of the file's first data row
    Simulator* simulator;       // errors are shown only when there is one
    int lastInterval = 0;       // where the next interval search starts
    int separatorError = 0;
    std::FILE* file = nullptr;  // open while rows remain to be read
    bool stopped = false;       // the last look-up gave up for a stop
    // Why the last look-up failed ("line 7: x 2.5 repeats the previous x"),
    // or empty; the first reason of a look-up stands. Cleared by ReadTableValue.
    std::string refusal;

    tableFile(const char* fileName, Simulator* simulator);
    tableFile(const tableFile&) = delete;
    tableFile& operator=(const tableFile&) = delete;
    virtual ~tableFile();

    // 1 when the rows around x are buffered, 0 on failure.
    virtual int Seek(double x);
    // Column trunc(column) at x into *out: the index of the interval's first
    // row (0 or more), or -1 on failure (the reader is reset and reads the
    // file anew on the next request). A column outside the table (NaN, an
    // infinity and every number beyond the 32-bit range among them) fails.
    virtual int GetValue(double x, double column, double* out);
    virtual int GetKind() { return 1; }

    // Rows held in the buffer, in file order.
    int BufferedRowCount() const { return rowCount < ringRows ? static_cast<int>(rowCount) : ringRows; }
    double BufferedValue(int row, int column) const { return rows[row * columnCount + column]; }
    // The line of the file on which a buffered row's x stands.
    long BufferedRowLine(int row) const { return rowLines[static_cast<std::size_t>(row)]; }
    // Back to the state before the first scan: file closed, rows released.
    void Reset();

protected:
    // Seek keeping `margin` rows on each side of x.
    int SeekWithMargin(double x, int margin);
    // Second-order kinds report a file that cannot be reopened.
    virtual void ReportReopenFailure() {}
    void ReportError(const char* text) const;
    // Notes why the look-up fails (kept when a reason is noted already);
    // `line` 0 names no line.
    void Refuse(long line, const std::string& reason);
    // Notes the first buffered row in [from, to] whose x does not rise above
    // the row before it (with `repeatsOnly`, whose x repeats it); false when
    // there is none.
    bool RefuseNonRisingRows(int from, int to, bool repeatsOnly = false);

private:
    int Scan();
    int Open();
    void Close();
    // Empties the buffer and reads from the file's start up to x.
    int Restart(double x);
    int ReadAhead(double x);
    // Whether a stop waits for the run (never without a simulator).
    bool StopWaits() const;
    // Reads the rest of the row that starts with x into the ring: 1 stored,
    // -1 the file ended first (nothing stored), 0 a value could not be read.
    int StoreRow(double x);
    enum ReadResult { readEnd = -1, readNoNumber = 0, readNumber = 1 };
    // The next number of the open file: its whole word, white space of any
    // kind around it. A word that is no finite decimal number is reported
    // with its line (`row` tells whether it begins a row).
    ReadResult ReadNumber(double* value, bool rowStart);
    // The line of the file the reader stands on.
    long line = 1;
    // The x of the row stored last since the file was opened.
    bool haveLastX = false;
    double lastX = 0.0;
    bool warnedFalling = false;
    bool warnedCut = false;
    void ReportWarning(const char* text) const;
    int FinishReading();
    double X(int row) const { return rows[row * columnCount]; }

    std::vector<double> scratchRow;
    std::vector<long> rowLines;  // the line of each row's x, slot for slot beside `rows`
    bool startsAtFileStart = false;  // the buffer begins with the file's first row
};

class SecondOrderTableFile : public tableFile {
public:
    using tableFile::tableFile;
    int Seek(double x) override;
    int GetValue(double x, double column, double* out) override;
    int GetKind() override { return 2; }

protected:
    void ReportReopenFailure() override;
};

class SinOverXTableFile : public SecondOrderTableFile {
public:
    using SecondOrderTableFile::SecondOrderTableFile;
    int GetKind() override { return 3; }
};

// The readers of the process, shared by every Simulator.
class TableFileRegistry {
public:
    static TableFileRegistry& Instance();
    // The reader of that name (compared exactly) and kind, or null.
    tableFile* Find(const char* fileName, int kind) const;
    void Add(tableFile* reader);
    void FreeAll();
    int Count() const { return static_cast<int>(readers.size()); }
    ~TableFileRegistry();

private:
    TableFileRegistry() = default;
    std::vector<tableFile*> readers;
};

// The registered reader of the name and kind, created (without touching the
// file) when there is none; null for a null name or a kind outside 1 to 3.
tableFile* GetTableFile(const char* fileName, int kind, Simulator* simulator);

// 1 when *out holds the column at x, -1 when the reader gave up for a stop
// (nothing said), 0 otherwise; then *why (when given) holds the reader's
// `refusal`, empty where it has none (no name, no reader).
int ReadTableValue(const char* fileName, double column, double x, double* out, int kind, Simulator* simulator,
                   std::string* why = nullptr);

// Deletes every reader; the next request reads its file from the start.
void FreeTableFiles();
