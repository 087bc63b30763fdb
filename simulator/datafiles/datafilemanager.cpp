#include "simulator/datafiles/datafilemanager.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_set>

#include <sys/stat.h>

#include "platform/atomicfile.h"
#include "platform/cnumbers.h"
#include "simulator/app/messagelog.h"
#include "simulator/datafiles/datafileheader.h"
#include "simulator/datafiles/datafilerows.h"
#include "simulator/datafiles/datafilepath.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/plots/plotmanager.h"

// Binary data files hold little-endian doubles and counts; they are written
// and read as they lie in memory.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(double) == 8);

namespace {

constexpr const char* kTimeName = "time";

std::string Quoted(const char* format, const std::string& name)
{
    char text[2200];
    std::snprintf(text, sizeof text, format, name.c_str());
    return text;
}

}  // namespace

DataFileManager::DataFileManager(Model* m) : model(m)
{
    // The independent variable: bound when the first file is opened, as
    // the model's variables do not exist yet.
    writeColumns.push_back(std::make_unique<DataFileColumn>(kTimeName, model));
}

DataFileManager::~DataFileManager()
{
    // A file still open is given up: the old one stays.
    if (replacing)
        replacing->Discard();
    else if (writeFile)
        std::fclose(writeFile);
    for (auto* list : {&writeColumns, &readColumns})
        for (auto& c : *list) c->KeepModelVariable();
}

// ---- Settings ----

void DataFileManager::Reset()
{
    CloseWriteFile();
    ClearColumns();
    readFileName.clear();
    writeFileName.clear();
    runFileName.clear();
    doWrite = 0;
    writeAsText = readAsText = writeHeader = readHeader = 1;
}

void DataFileManager::BindColumns()
{
    for (auto* list : {&writeColumns, &readColumns})
        for (auto& c : *list) c->Bind();
}

void DataFileManager::AddColumn(ColumnList& list, const std::string& name, Model* model, bool output)
{
    for (const auto& c : list)
        if (c->GetName() == name) return;
    list.push_back(std::make_unique<DataFileColumn>(name, model, output));
    list.back()->Bind();
}

void DataFileManager::AddColumns(ColumnList& list, const std::vector<std::string>& names)
{
    // Many names at once (an experiment may list kMaxColumns): the names
    // taken are looked up in a set and the model's names through one index.
    std::unordered_set<std::string> taken;
    for (const auto& c : list) taken.insert(c->GetName());
    std::optional<Model::ManyLookups> lookups;
    if (model) lookups.emplace(*model);
    for (const std::string& name : names) {
        if (!taken.insert(name).second) continue;
        list.push_back(std::make_unique<DataFileColumn>(name, model, &list == &writeColumns));
        list.back()->Bind();
    }
}

void DataFileManager::AddWriteColumn(const std::string& name) { AddColumn(writeColumns, name, model, true); }
void DataFileManager::AddReadColumn(const std::string& name) { AddColumn(readColumns, name, model, false); }

void DataFileManager::ClearColumns()
{
    writeColumns.clear();
    readColumns.clear();
}

std::vector<std::string> DataFileManager::WriteColumnNames() const
{
    std::vector<std::string> names;
    for (const auto& c : writeColumns) names.push_back(c->GetName());
    return names;
}

std::vector<std::string> DataFileManager::ReadColumnNames() const
{
    std::vector<std::string> names;
    for (const auto& c : readColumns) names.push_back(c->GetName());
    return names;
}

std::string DataFileManager::Reference() const
{
    if (!referencePath.empty() || !model) return referencePath;
    std::string file;
    model->GetExperimentFileName(file);
    return file;
}

std::string DataFileManager::ResolvePath(const std::string& name) const
{
    return datafiles::ResolvePath(name, Reference());
}

std::string DataFileManager::MakeRelativePath(const std::string& name) const
{
    return datafiles::MakeRelativePath(name, Reference());
}

// ---- Writing ----

namespace {

// The system's reason at the end of an AtomicFile message ("cannot write
// \"x\": No space left on device").
std::string ReasonOf(const std::string& error)
{
    const std::size_t colon = error.rfind(": ");
    return colon == std::string::npos ? error : error.substr(colon + 2);
}

// A file that exists and is no regular file: a device, a FIFO, a pipe
// (standard output by another name), written as it is.
bool IsThereButNotRegular(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// The old file's contents at the start of a file that goes on from it.
bool CopyOldContents(const std::string& path, std::FILE* to)
{
    std::FILE* from = std::fopen(path.c_str(), "rb");
    if (!from) return errno == ENOENT;
    char buffer[1 << 16];
    bool ok = true;
    for (std::size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, from)) > 0;)
        ok = std::fwrite(buffer, 1, n, to) == n;
    ok = ok && !std::ferror(from);
    std::fclose(from);
    return ok;
}

}  // namespace

int DataFileManager::OpenWriteFile(int append)
{
    if (writeFile && !CloseWriteFile()) return 0;
    writeError.clear();
    if (!doWrite || writeColumns.empty()) return 1;
    const std::string path = FileToWrite();
    // The file is named by an experiment, beside it: say which one could
    // not be written, and why.
    if (path.empty()) {
        Fail("Cannot write the data file: the experiment names none (WriteFilename of [Export Data])");
        return 0;
    }
    if (!datafiles::CreateParentFolder(path)) {
        Fail(Quoted("Cannot write the data file \"%s\": ", path) + std::strerror(errno));
        return 0;
    }
    // A regular file (or a new name) is written into a temporary file that
    // replaces it only when the run ends with rows in it: a failed write,
    // a second run at the same time or a stop before the first row leaves
    // the old file whole. A device or FIFO is written as it is, and a name
    // of an open descriptor (/dev/fd/N) through that descriptor.
    rowsWritten = 0;
    writeErrno = 0;
    if (IsThereButNotRegular(path) && platform::DescriptorNamedBy(path) < 0) {
        writeFile = std::fopen(path.c_str(), append ? "ab" : "wb");
        if (!writeFile) {
            Fail(Quoted("Cannot write the data file \"%s\": ", path) + std::strerror(errno));
            return 0;
        }
    } else {
        auto file = std::make_unique<platform::AtomicFile>();
        std::string why;
        // A file written in place (its folder takes no new file) keeps its
        // old text until the first row.
        if (!file->Open(path, why, 0666, true, !append)) {
            Fail(Quoted("Cannot write the data file \"%s\": ", path) + ReasonOf(why));
            return 0;
        }
        // (A file written in place, a descriptor among them, goes on
        // where it is.)
        if (append && !file->WritesInPlace() && !CopyOldContents(path, file->Stream())) {
            Fail(Quoted("Cannot write the data file \"%s\": ", path) + std::strerror(errno ? errno : EIO));
            return 0;
        }
        writeFile = file->Stream();
        replacing = std::move(file);
    }
    appending = append != 0;
    writePath = path;
    // The target comes from an experiment file: say which file is written.
    PostLogInfo(Quoted("Writing data file \"%s\"", path).c_str());
    for (auto& c : writeColumns) {
        if (!c->Bind()) {
            // The model was loaded again after the experiment was read.
            Fail(Quoted("Cannot write the data file \"%s\": ", path) + Quoted("the output variable \"%s\"", c->GetName()) +
                 " of the experiment's export data is no variable of the model");
            DiscardWriteFile();
            return 0;
        }
    }
    headerDue = !append && writeHeader;
    if (!(replacing && replacing->KeptUntilWritten())) BeginRows();
    return 1;
}

bool DataFileManager::BeginRows()
{
    if (replacing && replacing->KeptUntilWritten()) {
        std::string why;
        if (!replacing->BeginWriting(why)) {
            writeErrno = errno ? errno : EIO;
            return false;
        }
    }
    if (headerDue) WriteHeader();
    headerDue = false;
    return true;
}

void DataFileManager::Fail(const std::string& text)
{
    writeError = text;
    PostLogError(text.c_str());
}

void DataFileManager::DiscardWriteFile()
{
    if (replacing)
        replacing->Discard();
    else if (writeFile)
        std::fclose(writeFile);
    replacing.reset();
    writeFile = nullptr;
    for (auto& c : writeColumns) c->Unbind();
}

void DataFileManager::NoteWriteError()
{
    if (!writeErrno && std::ferror(writeFile)) writeErrno = errno ? errno : EIO;
}

void DataFileManager::WriteHeader()
{
    errno = 0;
    const auto n = static_cast<std::int32_t>(writeColumns.size());
    if (writeAsText) {
        std::fprintf(writeFile, "t\r\n%d\r\n", static_cast<int>(n));
        for (const auto& c : writeColumns) std::fprintf(writeFile, "\"%s\"\r\n", c->GetName().c_str());
    } else {
        std::fputc('b', writeFile);
        std::fwrite(&n, sizeof n, 1, writeFile);
        for (const auto& c : writeColumns) std::fprintf(writeFile, "\"%s\"", c->GetName().c_str());
    }
    if (!replacing) std::fflush(writeFile);
    NoteWriteError();
}

void DataFileManager::WriteValues(const std::vector<double>& values)
{
    if (replacing && replacing->KeptUntilWritten() && !BeginRows()) {
        // The row is lost with the file, which the end reports.
        ++rowsWritten;
        return;
    }
    errno = 0;
    if (writeAsText) {
        const platform::CLocaleScope numbers;
        // One spelling of NaN, whatever its sign bit, as in the driver's CSV.
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) std::fputc('\t', writeFile);
            if (values[i] != values[i])
                std::fputs("nan", writeFile);
            else
                std::fprintf(writeFile, "%.13g", values[i]);
        }
        std::fputs("\r\n", writeFile);
        // A device or pipe shows each row as it comes; a temporary file is
        // seen only whole.
        if (!replacing) std::fflush(writeFile);
    } else {
        std::fwrite(values.data(), sizeof(double), values.size(), writeFile);
    }
    ++rowsWritten;
    NoteWriteError();
}

void DataFileManager::WriteRow()
{
    if (!doWrite || !writeFile) return;
    std::vector<double> values;
    values.reserve(writeColumns.size());
    for (const auto& c : writeColumns) values.push_back(c->CurrentValue());
    WriteValues(values);
}

int DataFileManager::CloseWriteFile()
{
    if (!writeFile) return 0;
    // A fresh file without a row (a run stopped or failed in its set-up)
    // does not replace the old one.
    if (replacing && rowsWritten == 0 && !appending) {
        DiscardWriteFile();
        return 1;
    }
    int closed = 1;
    if (replacing) {
        std::string why;
        if (std::ferror(writeFile) || writeErrno) {
            why = std::strerror(writeErrno ? writeErrno : EIO);
            replacing->Discard();
            closed = 0;
        } else if (!replacing->Commit(why)) {
            why = ReasonOf(why);
            closed = 0;
        }
        if (!closed) Fail(Quoted("Cannot write the data file \"%s\": ", writePath) + why);
        replacing.reset();
    } else {
        const bool failed = std::ferror(writeFile) != 0;
        errno = 0;
        closed = std::fclose(writeFile) == 0 && !failed;
        if (!closed) Fail(Quoted("Cannot write the data file \"%s\": ", writePath) + std::strerror(errno ? errno : EIO));
    }
    writeFile = nullptr;
    for (auto& c : writeColumns) c->Unbind();
    return closed;
}

int DataFileManager::ExportRecordedData()
{
    const int savedDoWrite = doWrite;
    doWrite = 1;
    if (!OpenWriteFile(0) || !writeFile) {
        PostLogError("Error Initialiazing Writedata or Cannot Open File");
        doWrite = savedDoWrite;
        return 0;
    }
    for (auto& c : writeColumns) {
        if (!c->BindRecordedRun()) {
            PostLogError(Quoted("Cannot get data array for \"%s\"", c->GetName()).c_str());
            CloseWriteFile();
            doWrite = savedDoWrite;
            return 0;
        }
    }
    bool firstMissing = false;
    std::vector<double> values(writeColumns.size());
    for (int row = 0;; ++row) {
        std::size_t i = 0;
        for (; i < writeColumns.size(); ++i)
            if (!writeColumns[i]->RecordedValue(row, values[i])) break;
        if (i < writeColumns.size()) {
            if (row == 0 && i == 0) {
                firstMissing = true;
                PostLogError(Quoted("Error writing variable \"%s\"", writeColumns[0]->GetName()).c_str());
            }
            break;
        }
        WriteValues(values);
    }
    if (writeAsText) std::fputs("\r\n", writeFile);
    PostLogText(Quoted(firstMissing ? "There was an error writing the File \"%s\"" : "File \"%s\" sucessfully written",
                       writeFileName)
                    .c_str());
    doWrite = savedDoWrite;
    const int closed = CloseWriteFile();
    return firstMissing ? 0 : closed;
}

// ---- Reading ----

std::FILE* DataFileManager::OpenReadFile(int /*asText*/, bool& notRegular)
{
    // Text and binary files are opened alike: text lines end with CR LF
    // whatever system wrote them, and the reader skips the CR.
    notRegular = false;
    const std::string path = ResolvePath(readFileName);
    return path.empty() ? nullptr : datafiles::OpenDataFileForReading(path, notRegular);
}

int DataFileManager::ReadHeaderNames(std::FILE*& file, std::vector<std::string>& names, bool& haveHeader,
                                     datafiles::HeaderReading& reading)
{
    datafiles::HeaderKind kind = datafiles::HeaderKind::None;
    const int ok = datafiles::ReadDataFileHeader(file, kind, names, &reading);
    haveHeader = kind != datafiles::HeaderKind::None;
    if (haveHeader) readAsText = kind == datafiles::HeaderKind::Text;
    return ok;
}

int DataFileManager::ReadRows(std::FILE* file, const datafiles::HeaderReading& header)
{
    const std::size_t n = readColumns.size();
    int timeColumn = -1;
    for (std::size_t i = 0; i < n && timeColumn < 0; ++i)
        if (readColumns[i]->GetName() == kTimeName) timeColumn = static_cast<int>(i);
    const auto add = [&](const std::vector<double>& row) {
        for (std::size_t i = 0; i < n; ++i) readColumns[i]->ReadValues().Add(row[i]);
    };
    datafiles::RowsReading rows;
    if (readAsText) {
        rows = datafiles::ReadTextRows(file, n, header.rowsLine, timeColumn, add);
    } else {
        rows = datafiles::ReadBinaryRows(file, n, header.rowsOffset, timeColumn, add);
    }
    const std::string where = Quoted("Data file \"%s\", ", readFileName);
    for (const std::string& w : rows.warnings) PostLogWarning((where + w).c_str());
    // Text that is no number ends the reading there; the rows before stay.
    if (!rows.stopped.empty())
        PostLogError((Quoted("Data file \"%s\" holds text that is no number; reading stopped there (", readFileName) +
                      rows.stopped + ")")
                         .c_str());
    return 1;
}

void DataFileManager::HandOverReadValues(const std::vector<std::string>& namePlaces)
{
    PlotManager* plots = model ? model->GetBoundPlotManager() : nullptr;
    if (!plots) return;
    // Each step on its own, as a failed one must not keep the others back.
    GuardedExport([&] { plots->CreateNewRun(); });
    VariableDataList& list = plots->GetVariableDataList();
    for (std::size_t i = 0; i < readColumns.size(); ++i) {
        const DataFileColumn& c = *readColumns[i];
        // A column of a name the model lacks, which no recorded variable
        // takes either, would be dropped without a word.
        if (c.HasOwnVariable() && !list.Find(c.GetName().c_str()))
            PostLogWarning((Quoted("Data file \"%s\", ", readFileName) +
                            (i < namePlaces.size() ? namePlaces[i] + ": " : std::string()) +
                            Quoted("the column \"%s\" names no variable of the model; its values are not read",
                                   c.GetName()))
                               .c_str());
        list.ReadData(c.GetName().c_str(), readColumns[i]->ReadValues());
    }
    GuardedExport([&] { plots->AutoScale(); });
    GuardedExport([&] { plots->Redraw(); });
}

int DataFileManager::ReadDataFile()
{
    bool notRegular = false;
    std::FILE* file = OpenReadFile(readAsText, notRegular);
    if (!file) {
        PostLogError(Quoted(notRegular ? "Data file \"%s\" is not a regular file" : "Cannot open data file \"%s\"",
                            ResolvePath(readFileName))
                         .c_str());
        return 0;
    }
    std::vector<std::string> names;
    bool haveHeader = false;
    datafiles::HeaderReading header;
    if (!ReadHeaderNames(file, names, haveHeader, header)) {
        std::fclose(file);
        PostLogError(
            (Quoted("The header of data file \"%s\" cannot be read", readFileName) + " (" + header.refused + ")").c_str());
        return 0;
    }
    for (const std::string& w : header.warnings)
        PostLogWarning((Quoted("Data file \"%s\", ", readFileName) + w).c_str());
    if (haveHeader && readHeader) {
        readColumns.clear();
        // Up to kMaxColumns names: one index keeps their binding linear.
        std::optional<Model::ManyLookups> lookups;
        if (model) lookups.emplace(*model);
        for (const std::string& name : names) {
            readColumns.push_back(std::make_unique<DataFileColumn>(name, model));
            readColumns.back()->Bind();
        }
    }
    ReadRows(file, header);
    std::fclose(file);
    HandOverReadValues(haveHeader && readHeader ? header.namePlaces : std::vector<std::string>());
    return 1;
}
