// The experiment sections of the analysis settings inside a whole
// experiment file: the frequency-response records and the data-file
// settings are read by their owners, written back unchanged, described,
// refused when malformed, and the records go with their model.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "simulator/datafiles/datafilemanager.h"
#include "simulator/experiment/experimentdescription.h"
#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/linearisation/linearizationinfo.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulatortest.h"

namespace {

namespace fs = std::filesystem;

// Two records: the first as the current version writes it, the second as
// an older file without the range keys (and an unknown key) has it.
const char kResponses[] =
    "2\n"
    "Input\t\"u\"\nOutput\t\"y\"\nNumeric\t1\nAbsoluteTolerance\t1e-08\nRelativeTolerance\t0.001\n"
    "LinearSystemTolerance\t0\nSimulateToTime\t1\nUseAbsTolIfNecessary\t0\nOutputAsLinearSystem\t0\n"
    "AutoFrequencyRange\t0\nFrequencyInHz\t0\nFreqRangeMin\t0.5\nFreqRangeMax\t2000\nEndFrequencyResponseInfo\n"
    "Input\t\"y\"\nOutput\t\"u\"\nNumeric\t0\nLinearizationTime\t3\nEndFrequencyResponseInfo\n";

// The settings end in two lists, each led by its count: the columns to write, "time" and "y", and
// then the column to read, "u".
const char kExportData[] =
    "WriteAsText\t0\nReadAsText\t1\nWriteHeader\t1\nReadHeader\t0\nReadFilename\t\"in/r.n\"\n"
    "WriteFilename\t\"w.n\"\nDoWrite\t1\n2\n\"time\"\n\"y\"\n1\n\"u\"\n";

// Returns the body of a section, from behind its header line up to the next header, including the
// empty line between them; a missing section gives an empty string. The 3 skips the two brackets
// and the line end. For the last section find returns npos, npos + 1 wraps to 0, and the resulting
// huge length makes substr run to the end of the text.
std::string Section(const std::string& text, const std::string& name)
{
    const std::size_t at = text.find("[" + name + "]\n");
    if (at == std::string::npos) return {};
    const std::size_t from = at + name.size() + 3;
    return text.substr(from, text.find("\n[", from) + 1 - from);
}

// Gives the model two variables, "u" and "y", which the records and column lists of the test data
// name, and a directory for the experiment files.
class AnalysisSectionsTest : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        // The base creates the model, so it must run before the variables are added.
        EulerModelTest::SetUp();
        // The process id keeps test processes running side by side from sharing files.
        dir = fs::path(::testing::TempDir()) / ("analysissections_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The model is handed the addresses of cells, so the array is a member of the fixture and
        // not a local of this function.
        for (int i = 0; i < 2; ++i) AddVariable(model, kNames[i], 'V', 0, &cells[i], 0, nullptr, nullptr);
    }
    void TearDown() override
    {
        EulerModelTest::TearDown();
        fs::remove_all(dir);
    }
    Model& M() { return *ModelFromIndex(model); }
    std::string Text()
    {
        std::ostringstream out;
        EXPECT_EQ(WriteExperimentText(M(), out, kExperimentVersion), 1);
        return out.str();
    }
    // The model's own text with the two sections replaced.
    std::string WithSections(const std::string& responses, const std::string& exportData)
    {
        // Starting from the model's own output keeps all the other sections valid, so a failed
        // load can only come from the two replaced ones.
        std::string text = Text();
        const std::string oldResponses = Section(text, "Frequency Responses");
        // The search for the old body starts at its header, because a body as short as "0" and an
        // empty line could also occur earlier in the text.
        text.replace(text.find(oldResponses, text.find("[Frequency Responses]")), oldResponses.size(),
                     responses + "\n");
        // Looked up in the changed text, since the first replacement has shifted what follows it.
        // The added line end in both replacements supplies the empty line that closes a section.
        const std::string oldExport = Section(text, "Export Data");
        text.replace(text.find(oldExport, text.find("[Export Data]")), oldExport.size(), exportData + "\n");
        return text;
    }
    int Load(const std::string& text)
    {
        const fs::path file = dir / "model.exp";
        // Binary mode writes the line ends exactly as given, which the CRLF test depends on. The
        // temporary stream is closed at the end of this statement, before the file is loaded.
        std::ofstream(file, std::ios::binary) << text;
        return LoadExperimentFile(M(), file.string(), ExperimentAll);
    }

    const char* kNames[2] = {"u", "y"};
    double cells[2] = {};
    fs::path dir;
};

TEST_F(AnalysisSectionsTest, SectionsReadByTheirOwnersAndWrittenBackUnchanged)
{
    // A model without records writes a count of zero and the closing empty line.
    EXPECT_EQ(Section(Text(), "Frequency Responses"), "0\n\n");
    std::string text = WithSections(kResponses, kExportData);
    ASSERT_EQ(Load(text), 1);
    const auto records = LinearizationInfosOfModel(model);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->Inputs(), std::vector<std::string>{"u"});
    // The record carries SimulateToTime 1, and atStart is expected to be 0 for it.
    EXPECT_EQ(records[0]->data.atStart, 0);
    EXPECT_EQ(records[0]->data.absoluteTolerance, 1e-8);
    EXPECT_EQ(records[0]->data.freqRangeMax, 2000);
    EXPECT_EQ(records[1]->data.freqRangeMax, 100000);  // the older record keeps the default range
    DataFileManager& files = *M().GetDataFiles();
    EXPECT_EQ(files.WriteColumnNames(), (std::vector<std::string>{"time", "y"}));
    EXPECT_EQ(files.ReadColumnNames(), std::vector<std::string>{"u"});
    EXPECT_EQ(files.readHeader, 0);
    EXPECT_EQ(files.writeAsText, 0);
    // Written again: the older record gains its range and loses the key
    // that carries nothing; everything else is as read.
    std::string expected = text;
    const std::string older = "Numeric\t0\nLinearizationTime\t3\n";
    // The inserted lines are the defaults that the older record took for its absent keys, written
    // out in the order of a full record.
    expected.replace(expected.find(older), older.size(),
                     "Numeric\t0\nAbsoluteTolerance\t1e-06\nRelativeTolerance\t0.001\nLinearSystemTolerance\t0\n"
                     "SimulateToTime\t0\nUseAbsTolIfNecessary\t1\nOutputAsLinearSystem\t1\nAutoFrequencyRange\t1\n"
                     "FrequencyInHz\t1\nFreqRangeMin\t0.1\nFreqRangeMax\t100000\n");
    const std::string once = Text();
    EXPECT_EQ(once, expected);
    // Loading what was written and writing it again must change nothing, so saving repeatedly
    // cannot make the file drift.
    ASSERT_EQ(Load(once), 1);
    EXPECT_EQ(Text(), once);
    EXPECT_EQ(LinearizationInfosOfModel(model).size(), 2u);  // replaced, not added
}

// The same text with both kinds of line end must leave the model in the same state, judged by what
// it writes afterwards.
TEST_F(AnalysisSectionsTest, WindowsLineEndsLoadAlike)
{
    std::string text = WithSections(kResponses, kExportData), crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_EQ(Load(crlf), 1);
    EXPECT_EQ(Load(text), 1);
    const std::string fromLf = Text();
    // CRLF is loaded last, so the text compared below comes from that load and is not left over
    // from the LF one.
    ASSERT_EQ(Load(crlf), 1);
    EXPECT_EQ(Text(), fromLf);
}

// A malformed section is reported in the log while the load as a whole still returns 1. Records
// completed before the error are kept: in the first case the count says 2, the second record stops
// at the empty line, and one remains.
TEST_F(AnalysisSectionsTest, MalformedResponsesRefusedOthersStillRead)
{
    const struct {
        const char* name;
        std::string responses;
        bool refused;
        std::size_t kept;
    } cases[] = {
        {"record runs into an empty line", "2\nInput\t\"u\"\nEndFrequencyResponseInfo\nInput\t\"y\"\n", true, 1},
        {"record runs into the next section", "1\nInput\t\"u\"", true, 0},
        {"no count", "many\n", true, 0},
        {"negative count", "-1\n", true, 0},
        // A key past the line limit is cut and, unknown, passed over.
        {"overlong line", "1\nInput\t\"u\"\n" + std::string(20000, 'N') + "\t1\nEndFrequencyResponseInfo\n", false, 1},
    };
    for (const auto& c : cases) {
        // Puts a known line last in the log, so that an error from the previous case cannot be
        // taken for one from this case.
        PostLogText("before");
        ASSERT_EQ(Load(WithSections(c.responses, kExportData)), 1) << c.name;
        EXPECT_EQ(simtest::LastLogLine().rfind("Error: Error reading the frequency responses of the experiment", 0) == 0,
                  c.refused)
            << c.name;
        // The cases share one model, so this also shows that every load drops the records of the
        // one before: the second case expects 0 after the first left 1.
        EXPECT_EQ(LinearizationInfosOfModel(model).size(), c.kept) << c.name;
        // The sections after it are read all the same.
        EXPECT_EQ(M().GetDataFiles()->ReadColumnNames(), std::vector<std::string>{"u"}) << c.name;
    }
}

TEST_F(AnalysisSectionsTest, DescriptionListsEveryRecord)
{
    ASSERT_EQ(Load(WithSections(kResponses, kExportData)), 1);
    DescriptionOptions only;
    // Turns off the other parts of the description, leaving the frequency analysis at its default.
    only.parameters = only.initialValues = only.plots = only.runSettings = only.multipleRun = only.exportData =
        only.breakPoints = false;
    // An empty time keeps the output independent of the clock.
    const auto lines = DescribeExperiment(M(), only, std::tm{});
    const auto from = std::find(lines.begin(), lines.end(), "Frequency Analysis Settings:");
    ASSERT_NE(from, lines.end());
    // Takes the 23 lines that the two records need: 3 for the heading, 11 for the first record and
    // 9 for the second. The second is two lines shorter because the range limits are listed only
    // when the automatic range is off.
    const std::vector<std::string> section(from, from + 23);
    // Some values are worded rather than printed: a tolerance of 0 reads Automatic, Numeric 0
    // reads Symbolic, and OutputAsLinearSystem chooses between the two output types.
    const std::vector<std::string> expected = {
        "Frequency Analysis Settings:", "============================", "", "Frequency Response:",
        "\tInput: u", "\tOutput: y", "\tCalculation Type: Numeric", "\tAbsolute Tolerance: 1e-08",
        "\tRelative Tolerance: 0.001", "\tLinearSystem Tolerance: Automatic", "\tAuto Frequency Range: False",
        "\tFrequency Range min: 0.5 {rad/s}", "\tFrequency Range max: 2000 {rad/s}", "\tOutput Type: Bode Plot",
        "Frequency Response:", "\tInput: y", "\tOutput: u", "\tCalculation Type: Symbolic",
        "\tAbsolute Tolerance: 1e-06", "\tRelative Tolerance: 0.001", "\tLinearSystem Tolerance: Automatic",
        "\tAuto Frequency Range: True", "\tOutput Type: In Linear System Editor"};
    EXPECT_EQ(section, expected);
}

TEST_F(AnalysisSectionsTest, RecordsGoWithTheirModel)
{
    ASSERT_EQ(Load(WithSections(kResponses, kExportData)), 1);
    // The handle is copied out first, since the record itself must not be touched once its model
    // has been cleared.
    const int handle = LinearizationInfosOfModel(model)[0]->data.handle;
    ClearModel(model);
    EXPECT_EQ(GetLinearizationInfo(handle), nullptr);
    EXPECT_EQ(GetNthLinearizationInfoWithModel(0, model), nullptr);
    // The fixture's handle no longer names a model, so it is reset before TearDown sees it.
    model = -1;
}

}  // namespace
