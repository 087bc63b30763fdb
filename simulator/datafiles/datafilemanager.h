#pragma once
// DataFileManager: the data files of a model (extension .n). During a run
// it writes chosen variables, one row per output point; on request it
// writes the recorded results of the last run; and it reads a data file
// back into the recorded results as a new run. Its settings form the
// experiment file's [Export Data] section.
//
// File format: an optional header ('t', the column count, one quoted name
// a line; or 'b', an int32 little-endian count, the quoted names back to
// back), then the rows: text values "%.13g" separated by tabs with CR LF
// line ends, or raw little-endian doubles. A regular file is replaced
// whole when the run ends (platform/atomicfile.h). An unbound column writes NaN so
// that later columns keep their place.

#include <cstdio>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "simulator/datafiles/datafilecolumn.h"
#include "simulator/datafiles/datafileheader.h"
#include "simulator/model/runrecorder.h"

class Model;
namespace platform {
class AtomicFile;
}

class DataFileManager final : public RunRecorder {
public:
    explicit DataFileManager(Model* model);
    ~DataFileManager() override;
    DataFileManager(const DataFileManager&) = delete;
    DataFileManager& operator=(const DataFileManager&) = delete;

    // ---- Settings ----
    void Reset();
    void BindColumns();
    void AddWriteColumn(const std::string& name);
    void AddReadColumn(const std::string& name);
    void ClearColumns();
    std::vector<std::string> WriteColumnNames() const;
    std::vector<std::string> ReadColumnNames() const;
    // The file the names are relative to, instead of the model's experiment
    // (empty: the experiment's; a model given an experiment's name empties
    // it).
    void SetReferencePath(const std::string& path) { referencePath = path; }
    std::string ResolvePath(const std::string& name) const;
    std::string MakeRelativePath(const std::string& name) const;

    std::string readFileName, writeFileName;
    // The file runs write instead of writeFileName (which the experiment
    // keeps), when set: a driver's name for its standard output.
    void SetRunFileName(const std::string& file) { runFileName = file; }
    // The file a run writes: the run's name, else writeFileName resolved.
    std::string FileToWrite() const { return runFileName.empty() ? ResolvePath(writeFileName) : runFileName; }
    int doWrite = 0, writeAsText = 1, readAsText = 1, writeHeader = 1, readHeader = 1;

    // ---- Writing during a run (model thread) ----
    int OpenWriteFile(int append);
    void WriteRow();
    // Puts the file in place (a file without a row keeps the old one); 0
    // after logging why it could not be written.
    int CloseWriteFile();
    int IsWriteFileOpen() const { return writeFile != nullptr; }
    // Why the last data file could not be opened or written; empty when it
    // was (or none was asked for).
    const std::string& WriteError() const { return writeError; }
    // As one of the model's recorders: a row per output point, the file
    // closed when the run ends.
    void RecordPoint() override { WriteRow(); }
    void EndRun() override { CloseWriteFile(); }

    // ---- On request ----
    int ExportRecordedData();
    int ReadDataFile();

    // ---- Experiment file ----
    int WriteExperimentData(std::ostream& out);
    // Given the number of the section's header line, the errors name the
    // line they are about.
    int ReadExperimentData(std::istream& in, long headerLine = 0);
    void WriteDescription(std::vector<std::string>& lines) const;
    void AppendFileNames(std::vector<std::string>& names) const;

    // ---- The run loop's names ----
    int OpenWriteStream() { return OpenWriteFile(0); }
    int ReopenWriteStream() { return OpenWriteFile(1); }
    void CloseWriteStream() { CloseWriteFile(); }
    int GetWriteFlag() const { return doWrite; }
    void SetWriteFlag(int on) { doWrite = on; }
    void RebindColumns() { BindColumns(); }
    int ReadInputDataFile() { return ReadDataFile(); }

private:
    using ColumnList = std::vector<std::unique_ptr<DataFileColumn>>;

    void Fail(const std::string& text);
    void DiscardWriteFile();
    void NoteWriteError();
    void WriteHeader();
    // Before the first row: empties a file written in place that kept its
    // old text until now, and writes the header when one is due; false
    // (writeErrno set) when the file cannot be emptied.
    bool BeginRows();
    void WriteValues(const std::vector<double>& values);
    std::FILE* OpenReadFile(int asText, bool& notRegular);
    int ReadHeaderNames(std::FILE*& file, std::vector<std::string>& names, bool& haveHeader,
                        datafiles::HeaderReading& reading);
    int ReadRows(std::FILE* file, const datafiles::HeaderReading& header);
    // namePlaces: where each read column's name stands in the file's
    // header, when the columns come from it.
    void HandOverReadValues(const std::vector<std::string>& namePlaces);
    std::string Reference() const;
    // `output`: a column the data file writes (DataFileColumn).
    static void AddColumn(ColumnList& list, const std::string& name, Model* model, bool output);
    void AddColumns(ColumnList& list, const std::vector<std::string>& names);

    Model* model;
    ColumnList writeColumns, readColumns;
    std::FILE* writeFile = nullptr;
    // A regular file is written into this temporary, put in place at the
    // end of the run; null for a device or pipe written as it is.
    std::unique_ptr<platform::AtomicFile> replacing;
    long long rowsWritten = 0;
    bool headerDue = false;
    int writeErrno = 0;  // the first failed write's reason
    bool appending = false;
    std::string writePath;  // the open write file, for messages
    std::string writeError;
    std::string referencePath;
    std::string runFileName;
};
