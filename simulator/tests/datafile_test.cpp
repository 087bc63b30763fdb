// Data files: the path rules, writing during a run, the export of recorded
// results, reading back into a new run, malformed files, and the
// [Export Data] section. The fixtures in testdata/datafiles were built byte
// by byte with Python's struct module (make_fixtures.py); files a run writes
// are read back by an independent reader (read_datafile.py).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include "platform/tests/childprocess.h"
#include "platform/tests/waitfor.h"
#include "platform/texttable.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/datafiles/datafileheader.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/datafiles/datafilepath.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/runend.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "datafilemodeltest.h"
#include "testfiles.h"
#include "kernel/tests/testdata.h"

namespace {

namespace fs = std::filesystem;

std::string Fixture(const char* name) { return (testdata::Folder("datafiles") / name).string(); }

using testfiles::ReadAll;

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(DataFilePathTest, Rules)
{
    const struct {
        const char* name;
        const char* reference;
        const char* resolved;
        const char* relative;
    } cases[] = {
        {"", "/w/model.exp", "", ""},
        {"out\\data.n", "C:\\work\\model.exp", "/work/out/data.n", "out\\data.n"},
        {"C:\\work\\data.n", "C:\\work\\model.exp", "/work/data.n", "data.n"},
        {"/w/sub/data.n", "/w/model.exp", "/w/sub/data.n", "/w/sub/data.n"},
        {"/w/data.n", "/w/model.exp", "/w/data.n", "data.n"},
        {"data.n", "/w/model.exp", "/w/data.n", "data.n"},
        {"\\abs\\data.n", "/w/model.exp", "/abs/data.n", "\\abs\\data.n"},
        {"data.n", "", "data.n", "data.n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(datafiles::ResolvePath(c.name, c.reference), c.resolved) << c.name;
        EXPECT_EQ(datafiles::MakeRelativePath(c.name, c.reference), c.relative) << c.name;
    }
}

std::atomic<int> done{0};
void Done() { ++done; }

class DataFileTest : public simtest::DataFileModelTest {
protected:
    DataFileTest() : DataFileModelTest("datafiles") {}
    void SetUpSimulator() override { InitializeSimulatorTime(sim, 0.0, 0.02); }
    void DeclareVariables() override
    {
        *AddVariable(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr) = 1.0;
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
        AddDynamicInstruction(sim, "inv", GetIndepRates(sim), GetIndepStates(sim), nullptr);
    }
    void Run()
    {
        done = 0;
        StartSimulation(model, &Done);
        platform::WaitFor([this] { return done.load() != 0 && M()->GetRunState() != RunRunning; });
        ASSERT_EQ(done.load(), 1);
    }
    // Recorded runs of time and x holding the fixtures' rows.
    void RecordFixtureRows()
    {
        PlotManagerCreateNewRun(M()->GetPlotManager());
        for (auto [t, x] : {std::pair{0.0, 1.0}, {0.01, 0.99}, {0.02, 0.9801}}) {
            Recorded("time")->Record(t);
            Recorded("x")->Record(x);
        }
    }
    int ReadLocked()
    {
        platform::SingleLock lock(GlobalSimulationMutex());
        EXPECT_TRUE(lock.Lock(kCommandLockWaitMs));
        return files->ReadDataFile();
    }
};

TEST_F(DataFileTest, RunWritesTextRowsWithHeaderIntoCreatedFolder)
{
    files->AddWriteColumn("x");
    files->doWrite = 1;
    files->writeFileName = "out\\decay.n";  // an older experiment's separator
    Run();
    const std::string text = ReadAll((dir / "out" / "decay.n").string());
    ASSERT_EQ(text.rfind("t\r\n2\r\n\"time\"\r\n\"x\"\r\n", 0), 0u) << text;
    std::istringstream rows(text.substr(text.find("\"x\"\r\n") + 5));
    double t, x;
    int n = 0;
    while (rows >> t >> x) {
        EXPECT_NEAR(t, 0.01 * n, 1e-12);
        EXPECT_NEAR(x, std::pow(0.99, n), 1e-12);
        ++n;
    }
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(files->IsWriteFileOpen());
}

TEST_F(DataFileTest, RunWritesBinaryRowsAndNothingWhenOff)
{
    files->AddWriteColumn("x");
    files->writeFileName = "decay.n";
    Run();
    EXPECT_FALSE(fs::exists(dir / "decay.n"));
    files->doWrite = 1;
    files->writeAsText = 0;
    files->writeHeader = 0;
    Run();
    const std::string bytes = ReadAll((dir / "decay.n").string());
    ASSERT_EQ(bytes.size(), 3 * 2 * sizeof(double));
    double v[6];
    std::memcpy(v, bytes.data(), sizeof v);
    EXPECT_NEAR(v[2], 0.01, 1e-12);
    EXPECT_NEAR(v[5], 0.9801, 1e-12);
}

// The names and rows of a data file as the independent reader prints them.
bool ReadIndependently(const std::string& file, std::vector<std::string>& names,
                       std::vector<std::vector<double>>& rows)
{
    const testchild::Result r = testchild::Run({"python3", Fixture("read_datafile.py"), file}, 60);
    EXPECT_TRUE(r.finished && r.exitCode == 0) << r.output;
    std::istringstream out(r.output);
    std::string line, word;
    if (!std::getline(out, line)) return false;
    std::istringstream header(line);
    header >> word;
    if (word != "names") return false;
    names.clear();
    while (header >> word) names.push_back(word);
    rows.clear();
    while (std::getline(out, line)) {
        std::istringstream values(line);
        rows.emplace_back();
        for (double v; values >> v;) rows.back().push_back(v);
    }
    return true;
}

TEST_F(DataFileTest, RunFilesReadByAnIndependentReaderAndBackIntoANewRun)
{
    if (std::system("command -v python3 > /dev/null 2>&1") != 0) GTEST_FAIL() << "python3 is not installed: install the Debian package python3";
    files->AddWriteColumn("x");
    files->doWrite = 1;
    for (const int asText : {1, 0}) {
        SCOPED_TRACE(asText ? "text" : "binary");
        files->writeAsText = asText;
        files->writeFileName = asText ? "run_text.n" : "run_binary.n";
        Run();
        const SampleArray& t = *Recorded("time")->GetRun(0);
        const SampleArray& x = *Recorded("x")->GetRun(0);
        ASSERT_EQ(t.GetSize(), 3);
        std::vector<std::string> names;
        std::vector<std::vector<double>> rows;
        ASSERT_TRUE(ReadIndependently((dir / files->writeFileName).string(), names, rows));
        EXPECT_EQ(names, (std::vector<std::string>{"time", "x"}));
        ASSERT_EQ(rows.size(), 3u);
        // Text holds 13 significant digits, binary the doubles themselves.
        const double tolerance = asText ? 1e-12 : 0.0;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(rows[i].size(), 2u);
            EXPECT_NEAR(rows[i][0], t[i], tolerance);
            EXPECT_NEAR(rows[i][1], x[i], tolerance);
        }
        // Read back, the file is a new run beside the simulated one.
        files->readFileName = files->writeFileName;
        files->readAsText = 1 - asText;  // the header corrects it
        const int runs = Recorded("x")->GetRunCount();
        const std::string marker = std::string("reading the run's ") + (asText ? "text" : "binary") + " file";
        PostLogInfo(marker.c_str());
        ASSERT_EQ(ReadLocked(), 1);
        ASSERT_EQ(Recorded("x")->GetRunCount(), runs + 1);
        // A file the system wrote reads without a word.
        LogSnapshot log;
        ASSERT_TRUE(GetLogSnapshot(log));
        const std::string said = log.text.substr(log.text.rfind(marker));
        EXPECT_EQ(said.find("Warning: "), std::string::npos) << said;
        EXPECT_EQ(said.find("Error: "), std::string::npos) << said;
        const SampleArray& read = *Recorded("x")->GetRun(0);
        const SampleArray& simulated = *Recorded("x")->GetRun(1);
        ASSERT_EQ(read.GetSize(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(read[i], simulated[i], tolerance);
        EXPECT_EQ(files->readAsText, asText);
    }
}

TEST_F(DataFileTest, ExportMatchesByteFixtures)
{
    files->AddWriteColumn("x");
    RecordFixtureRows();
    files->writeFileName = "export.n";
    ASSERT_EQ(files->ExportRecordedData(), 1);
    EXPECT_EQ(ReadAll((dir / "export.n").string()), ReadAll(Fixture("decay_text.n")) + "\r\n");
    files->writeAsText = 0;
    ASSERT_EQ(files->ExportRecordedData(), 1);
    EXPECT_EQ(ReadAll((dir / "export.n").string()), ReadAll(Fixture("decay_binary.n")));
    EXPECT_EQ(files->doWrite, 0);  // restored
}

// The text data files the system writes, during a run and by an export,
// are tables that every kind of look-up ("inp", "in2", "in3") of a later
// run reads: the rows at their times, the second-order kinds near the
// curve between them, and nothing said in the log.
TEST_F(DataFileTest, TextFilesTheSystemWritesAreReadAsTables)
{
    ASSERT_EQ(InitializeSimulatorTime(sim, 0.0, 0.1), 1);
    files->AddWriteColumn("x");
    files->doWrite = 1;
    files->writeFileName = "run.n";
    ASSERT_NO_FATAL_FAILURE(Run());
    files->writeFileName = "export.n";
    ASSERT_EQ(files->ExportRecordedData(), 1);
    files->doWrite = 0;
    // The file's name and the column; the values each kind reads.
    double cells[2] = {0.0, 1.0};
    double read[3] = {};
    const char* const kinds[] = {"inp", "in2", "in3"};
    const char* const names[] = {"linear", "second", "third"};
    for (const char* name : {"run.n", "export.n"}) {
        SCOPED_TRACE(name);
        const double file = platform::StoreText((dir / name).string().c_str());
        cells[0] = file;
        for (int k = 0; k < 3; ++k) {
            // Declared once; the cells and instructions of each file anew.
            if (!M()->FindStorage(names[k])) {
                ASSERT_NE(AddVariable(model, names[k], 'V', 0, &read[k], 0, nullptr, nullptr), nullptr);
                PlotManagerAcquireVariableData(M()->GetPlotManager(), names[k], M()->FindStorage(names[k]));
            }
            AddDynamicInstruction(sim, kinds[k], M()->FindStorage(names[k]), &cells[0], &cells[1]);
        }
        ASSERT_EQ(InitializeSimulatorTime(sim, 0.0, 0.1), 1) << simtest::LastLogLine();
        ASSERT_NO_FATAL_FAILURE(Run());
        EXPECT_EQ(GetModelRunEnd(model), RunEndFinished) << simtest::LastLogLine();
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(kinds[k]);
            const VariableData* d = Recorded(names[k]);
            ASSERT_NE(d, nullptr);
            const SampleArray* values = d->GetRun(d->GetRunCount() - 1);
            ASSERT_NE(values, nullptr);
            ASSERT_EQ(values->GetSize(), 11);
            for (int n = 0; n <= 10; ++n)
                EXPECT_NEAR((*values)[n], std::pow(0.99, n), k == 0 ? 1e-12 : 1e-3) << "at " << 0.01 * n;
        }
        ClearInstructions(sim);
        AddDynamicInstruction(sim, "inv", GetIndepRates(sim), GetIndepStates(sim), nullptr);
        platform::ReleaseText(file);
    }
}

TEST_F(DataFileTest, ExportFailsWithoutRecordedData)
{
    files->AddWriteColumn("dx");  // not recorded
    RecordFixtureRows();
    files->writeFileName = "export.n";
    EXPECT_EQ(files->ExportRecordedData(), 0);
    EXPECT_EQ(simtest::LastLogLine(), "Error: Cannot get data array for \"dx\"");
    // A recorded variable without a sample fails too, not reported as written.
    files->ClearColumns();
    PlotManagerCreateNewRun(M()->GetPlotManager());
    files->AddWriteColumn("x");
    EXPECT_EQ(files->ExportRecordedData(), 0);
}

TEST_F(DataFileTest, ReadsFixturesIntoNewRunSwitchingTheForm)
{
    for (const char* fixture : {"decay_text.n", "decay_binary.n"}) {
        files->readFileName = Fixture(fixture);
        files->readAsText = std::string(fixture) == "decay_text.n" ? 0 : 1;  // the header corrects it
        const int runsBefore = Recorded("x")->GetRunCount();
        ASSERT_EQ(ReadLocked(), 1) << fixture;
        EXPECT_EQ(files->readAsText, std::string(fixture) == "decay_text.n" ? 1 : 0);
        EXPECT_EQ(files->ReadColumnNames(), (std::vector<std::string>{"time", "x"}));
        ASSERT_EQ(Recorded("x")->GetRunCount(), runsBefore + 1);
        const SampleArray& x = *Recorded("x")->GetRun(0);
        ASSERT_EQ(x.GetSize(), 3) << fixture;
        EXPECT_EQ(x[1], 0.99);
        EXPECT_EQ(x[2], 0.9801);
        EXPECT_EQ((*Recorded("time")->GetRun(0))[2], 0.02);
    }
}

TEST_F(DataFileTest, CutRowDroppedAndUnknownNameAddsVariable)
{
    files->readFileName = Fixture("cut_binary.n");
    ASSERT_EQ(ReadLocked(), 1);
    int row = 0, column = 0;
    Variable* extra = M()->FindVariable("extra", row, column, 1);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->kind, 'V');
    EXPECT_EQ((*Recorded("time")->GetRun(0)).GetSize(), 1);
    EXPECT_EQ((*Recorded("time")->GetRun(0))[0], 1.5);
    files->ClearColumns();
    EXPECT_EQ(M()->FindVariable("extra", row, column, 1), nullptr);
}

TEST_F(DataFileTest, HeaderlessFileUsesConfiguredColumnsAndStopsAtText)
{
    files->AddReadColumn("x");
    files->readFileName = "plain.n";
    WriteBytes((dir / "plain.n").string(), "-1 2\n3 oops 4 5\n");
    ASSERT_EQ(ReadLocked(), 1);
    EXPECT_EQ(files->ReadColumnNames(), std::vector<std::string>{"x"});
    const SampleArray& x = *Recorded("x")->GetRun(0);
    ASSERT_EQ(x.GetSize(), 3);  // nothing after the text that is no number
    EXPECT_EQ(x[2], 3.0);
    // No read columns: still a new, empty run.
    files->ClearColumns();
    ASSERT_EQ(ReadLocked(), 1);
    EXPECT_EQ(Recorded("x")->GetRun(0)->GetSize(), 0);
}

TEST_F(DataFileTest, MalformedHeadersRefused)
{
    const std::string huge = std::string("b") + std::string("\xff\xff\xff\x7f", 4);
    const std::string negative = std::string("b") + std::string("\xff\xff\xff\xff", 4);
    const std::string cases[] = {
        huge,
        negative,
        std::string("b\x01\x00\x00\x00\"unterminated", 18),
        std::string("b\x01\x00\x00\x00noquote\"", 13),
        "t\r\n3\r\n\"a\"\r\n",                       // fewer names than counted
        "t\r\nmany\r\n",                             // no count
        "t\r\n1\r\n\"" + std::string(5000, 'n') + "\"\r\n",  // name past the line limit
        std::string("t\r\n1\r\n\"a\x01\"\r\n"),      // control character in a name
    };
    files->AddReadColumn("x");
    files->readFileName = "bad.n";
    for (const std::string& bytes : cases) {
        WriteBytes((dir / "bad.n").string(), bytes);
        EXPECT_EQ(ReadLocked(), 0) << bytes.substr(0, 20);
    }
    files->readFileName = "missing.n";
    EXPECT_EQ(ReadLocked(), 0);
}

// A column name the look-up cannot resolve (an element past the end of a
// plain variable) gets one own variable however often the columns are
// bound, and it goes with the column: none is left holding the column's
// freed cell.
TEST_F(DataFileTest, OwnVariableOfAnUnresolvableNameAddedOnce)
{
    auto named = [this](const char* name) {
        int count = 0;
        for (const Variable* v : M()->GetList(Model::PlainVariables)) count += v->HasName(name);
        return count;
    };
    for (const char* name : {"extra[3]", "extra[0][7]"}) {
        files->AddReadColumn("extra");  // a plain variable of one cell
        files->AddReadColumn(name);
        files->BindColumns();
        files->BindColumns();
        EXPECT_EQ(named("extra"), 1) << name;
        EXPECT_EQ(named(name), 1) << name;
        files->ClearColumns();
        EXPECT_EQ(named("extra"), 0) << name;
        EXPECT_EQ(named(name), 0) << name;
    }
}

// A header as wide as allowed is bound in one pass over the model's names
// (it took hours name by name), with each name bound as a walk would bind
// it: a repeated name shares the first one's own variable, and declared
// names keep their cells.
TEST_F(DataFileTest, WidestHeaderBindsEveryColumnOnce)
{
    std::string bytes = "t\r\n" + std::to_string(datafiles::kMaxColumns) + "\r\n\"x\"\r\n\"c0\"\r\n\"c0\"\r\n";
    for (long i = 3; i < datafiles::kMaxColumns; ++i) bytes += "\"c" + std::to_string(i) + "\"\r\n";
    for (long i = 0; i < datafiles::kMaxColumns; ++i) bytes += "1 ";
    bytes += "\r\n";
    WriteBytes((dir / "wide.n").string(), bytes);
    files->readFileName = "wide.n";
    ASSERT_EQ(ReadLocked(), 1);
    const auto names = files->ReadColumnNames();
    ASSERT_EQ(names.size(), static_cast<std::size_t>(datafiles::kMaxColumns));
    int own = 0;
    for (const Variable* v : M()->GetList(Model::PlainVariables)) own += v->HasName("c0") ? 1 : 0;
    EXPECT_EQ(own, 1);
    EXPECT_EQ(M()->FindStorage("x"), GetIndepStates(sim));
    int row = 0, column = 0;
    EXPECT_NE(M()->FindVariable("c" + std::to_string(datafiles::kMaxColumns - 1), row, column, 1), nullptr);
    ASSERT_EQ(Recorded("x")->GetRun(0)->GetSize(), 1);
    files->ClearColumns();
    EXPECT_EQ(M()->FindVariable("c7", row, column, 1), nullptr);
}

// A pipe or a device under the data file's name would block the read for
// ever or give values without end: refused at once with the reason, no run
// added, and the preview gives nothing.
TEST_F(DataFileTest, NonRegularFilesRefused)
{
    const std::string fifo = (dir / "pipe.n").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    files->AddReadColumn("x");
    for (const std::string& name : {fifo, std::string("/dev/zero"), dir.string()}) {
        files->readFileName = name;
        files->readAsText = 0;
        const int runsBefore = Recorded("x")->GetRunCount();
        EXPECT_EQ(ReadLocked(), 0) << name;
        EXPECT_EQ(simtest::LastLogLine(), "Error: Data file \"" + name + "\" is not a regular file");
        EXPECT_EQ(Recorded("x")->GetRunCount(), runsBefore) << name;
        datafiles::HeaderKind kind = datafiles::HeaderKind::Text;
        std::vector<std::string> names{"stale"};
        EXPECT_EQ(datafiles::PreviewDataFileHeader(name, kind, names), 0) << name;
        EXPECT_TRUE(names.empty());
    }
}

// Names the model lacks: an output variable is refused with its line (its
// column would hold 0 in every row), an input variable is read into a
// variable of its own with a warning, and a data file's column that no
// variable takes is said with the line of its name.
TEST_F(DataFileTest, NamesTheModelLacksAreRefusedOrSaidWithTheirLine)
{
    auto logSince = [](const std::string& marker) {
        LogSnapshot log;
        EXPECT_TRUE(GetLogSnapshot(log));
        const std::size_t from = log.text.rfind(marker);
        return from == std::string::npos ? std::string() : log.text.substr(from);
    };
    PostLogInfo("names 1");
    std::istringstream output("1\n\"Tq\"\n0\n");
    EXPECT_EQ(files->ReadExperimentData(output, 20), 0);
    EXPECT_NE(logSince("names 1").find("Error: Error reading the export data of the experiment at line 22: the output "
                                       "variable \"Tq\" is no variable of the model"),
              std::string::npos)
        << logSince("names 1");
    EXPECT_TRUE(files->WriteColumnNames().empty());

    PostLogInfo("names 2");
    std::istringstream input("1\n\"x\"\n1\n\"meas\"\n");
    EXPECT_EQ(files->ReadExperimentData(input, 20), 1);
    EXPECT_NE(logSince("names 2").find("Warning: The export data of the experiment at line 24: the input variable "
                                       "\"meas\" is no variable of the model; it is read into a variable of its own"),
              std::string::npos)
        << logSince("names 2");
    EXPECT_EQ(files->ReadColumnNames(), std::vector<std::string>{"meas"});

    PostLogInfo("names 3");
    files->readFileName = "named.n";
    WriteBytes((dir / "named.n").string(), "t\n3\n\"time\"\n\"x\"\n\"nosuch\"\n0 1 2\n1 3 4\n");
    ASSERT_EQ(ReadLocked(), 1);
    EXPECT_NE(logSince("names 3").find("line 5: the column \"nosuch\" names no variable of the model; its values are "
                                       "not read"),
              std::string::npos)
        << logSince("names 3");
    EXPECT_EQ(logSince("names 3").find("\"x\" names no variable"), std::string::npos);
    EXPECT_EQ((*Recorded("x")->GetRun(0))[1], 3.0);
}

TEST_F(DataFileTest, SectionRoundTripAndDescription)
{
    files->AddWriteColumn("x");
    files->AddWriteColumn("x");  // once only
    files->AddReadColumn("time");
    files->writeFileName = (dir / "w.n").string();
    files->readFileName = "sub/r.n";
    files->writeAsText = 0;
    files->doWrite = 1;
    std::ostringstream out;
    ASSERT_EQ(files->WriteExperimentData(out), 1);
    EXPECT_EQ(out.str(),
              "WriteAsText\t0\nReadAsText\t1\nWriteHeader\t1\nReadHeader\t1\nReadFilename\t\"sub/r.n\"\n"
              "WriteFilename\t\"w.n\"\nDoWrite\t1\n2\n\"time\"\n\"x\"\n1\n\"time\"\n");
    std::istringstream in(out.str());
    files->Reset();
    ASSERT_EQ(files->ReadExperimentData(in), 1);
    std::vector<std::string> lines;
    files->WriteDescription(lines);
    const std::vector<std::string> expected = {
        "Write As Text:\tFALSE", "Read As Text:\tTRUE", "Write Header:\tTRUE", "Read Header:\tTRUE",
        "Read FileName:\t\"sub/r.n\"", "Write FileName:\t\"w.n\"", "Do Write:\tTRUE", "Output Variables:",
        "\ttime", "\tx", "Import Variables:", "\ttime"};
    EXPECT_EQ(lines, expected);
    // CR LF lines, a missing read part, and a section without a count.
    std::istringstream crlf("DoWrite 1\r\nReadFilename \"a.n\r\n1\r\n\"x\"\r\n");
    ASSERT_EQ(files->ReadExperimentData(crlf), 1);
    EXPECT_EQ(files->readFileName, "");
    EXPECT_EQ(files->WriteColumnNames(), std::vector<std::string>{"x"});
    std::istringstream broken("DoWrite\t1\nnot a count\n");
    EXPECT_EQ(files->ReadExperimentData(broken), 0);
    files->Reset();
    lines.clear();
    files->WriteDescription(lines);
    EXPECT_EQ(lines[8], "\tNo Output Variables");
    EXPECT_EQ(lines[10], "\tNo Import Variables");
}

}  // namespace
