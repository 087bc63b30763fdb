// The data-file dialog driven through the user-interface layer: the
// default file names, the enabling of Write Now, adding, moving and
// matching variables, the header preview and saving on OK; a recorded run
// sent to the MATLAB link under a name; the export that opens the dialog.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

#include "platform/ui/controls.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/datafiles/datafilepath.h"
#include "simulator/dialogs/exportdatadialog.h"
#include "simulator/dialogs/getnamedialog.h"
#include "simulator/matlab/matlabexports.h"
#include "simulator/matlab/matlablink.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "simulatortest.h"

namespace {

namespace fs = std::filesystem;
using D = CExportDataDialog;

// The extension is what follows the last dot of the final path component. It is replaced by ".n",
// and a name without one just gains ".n".
TEST(DataFileNamesTest, DefaultWriteFileName)
{
    EXPECT_EQ(datafiles::DefaultWriteFileName("C:\\work\\model.exp"), "C:\\work\\model.n");
    // The dot in "my.dir" belongs to a directory, so nothing is cut off. Cutting at the last dot
    // of the whole string would give "/w/my.n".
    EXPECT_EQ(datafiles::DefaultWriteFileName("/w/my.dir/model"), "/w/my.dir/model.n");
    EXPECT_EQ(datafiles::DefaultWriteFileName("model"), "model.n");
    // Only the last extension goes: "a.b.exp" loses ".exp" and keeps "a.b".
    EXPECT_EQ(datafiles::DefaultWriteFileName("a.b.exp"), "a.b.n");
}

// Gives each test a model "m" with one state, the variables x and dx bound to that state and its
// rate, and an experiment name inside a temporary directory of its own.
class ExportDataDialogTest : public simtest::TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        // The process id keeps test processes running side by side out of each other's files.
        dir = fs::path(::testing::TempDir()) / ("exportdialog_" + std::to_string(::getpid()));
        fs::create_directories(dir / "my.dir");
        sim = CreateSimulator();
        model = CreateModelWithSimulator("m", sim);
        // The state must be allocated before the variables are added, because they are bound to
        // the addresses of the state and rate arrays.
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
        // The name has no extension but its directory has a dot, so the dialog's default must come
        // out as my.dir/model.n.
        M()->SetExperimentName((dir / "my.dir" / "model").string().c_str());
    }
    void TearDown() override
    {
        // The model goes before the base fixture is torn down, and the directory goes last.
        ClearModel(model);
        TablesTest::TearDown();
        fs::remove_all(dir);
    }
    Model* M() { return ModelFromIndex(model); }
    fs::path dir;
    int sim = -1, model = -1;
};

TEST_F(ExportDataDialogTest, WalkAddsMovesAndSaves)
{
    const std::string defaultName = (dir / "my.dir" / "model.n").string();
    ui::ScriptedUi person;
    // This only registers the script. It runs inside DoModal() below, by which time chooseVariable
    // has been set.
    person.OnModal("Export and Import Variables", [&](ui::DialogDriver& d) {
        EXPECT_EQ(d.Text(D::kWriteFileId), defaultName);
        EXPECT_EQ(d.Text(D::kReadFileId), defaultName);
        EXPECT_TRUE(d.Visible(D::kWriteListId));
        EXPECT_FALSE(d.Visible(D::kReadListId));
        EXPECT_EQ(d.Count(D::kWriteListId), 1);  // time
        EXPECT_FALSE(d.Enabled(D::kWriteNowId));  // nothing recorded
        // Add asks chooseVariable for a name and inserts it at the selected row, so the list
        // becomes x, time. With x selected at the top, Up has nowhere to move it.
        ASSERT_TRUE(d.Click(D::kAddId));          // before the selected "time"
        EXPECT_EQ(d.ItemText(D::kWriteListId, 0), "x");
        EXPECT_FALSE(d.Enabled(D::kUpId));
        // The selection moves along with the row, so a further Up or Down would still act on x.
        ASSERT_TRUE(d.Click(D::kDownId));
        EXPECT_EQ(d.ItemText(D::kWriteListId, 1), "x");
        EXPECT_EQ(d.Selection(D::kWriteListId), 1);
        ASSERT_TRUE(d.Check(D::kDoWriteId, true));
        ASSERT_TRUE(d.Click(D::kWriteBinaryId));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D dialog(*M(), *M()->GetDataFiles());
    // Replaces the interactive choice of a variable. It is handed the name in the selected row and
    // returns true to accept what it put in chosen.
    dialog.chooseVariable = [](const std::string& current, std::string& chosen) {
        EXPECT_EQ(current, "time");
        chosen = "x";
        return true;
    };
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    DataFileManager& files = *M()->GetDataFiles();
    // OK stores the rows in list order, so the Down click decides the column order: time, x.
    EXPECT_EQ(files.WriteColumnNames(), (std::vector<std::string>{"time", "x"}));
    EXPECT_EQ(files.writeFileName, defaultName);
    EXPECT_EQ(files.writeAsText, 0);
    EXPECT_EQ(files.doWrite, 1);
}

TEST_F(ExportDataDialogTest, WriteNowFollowsTheRecordedRunsAndPreviewReadsHeaders)
{
    const int pm = M()->GetPlotManager();
    // The variable is acquired before the run is created so that the run includes it. No value is
    // recorded, yet the run alone is enough to enable Write Now.
    PlotManagerAcquireVariableData(pm, "time", nullptr);
    PlotManagerCreateNewRun(pm);
    const std::string plain = (dir / "plain.n").string();
    // No header here: a blank line, then numbers parted by tabs and spaces. The first row holds
    // 1.5, 2 and 3, so the preview must find three columns.
    std::ofstream(plain) << "\n  1.5\t2 3  \n4 5 6\n";
    const std::string headed = (dir / "headed.n").string();
    // The names follow a line "t" and their count, 2. Binary mode writes the \r\n ends exactly as
    // given, so the preview has to strip the \r from the names.
    std::ofstream(headed, std::ios::binary) << "t\r\n2\r\n\"a\"\r\n\"b\"\r\n1 2\r\n";
    ui::ScriptedUi person;
    person.OnModal("Export and Import Variables", [&](ui::DialogDriver& d) {
        EXPECT_TRUE(d.Enabled(D::kWriteNowId));  // "time" has a run
        ASSERT_TRUE(d.Choose(D::kTabId, 1));
        EXPECT_TRUE(d.Visible(D::kReadListId));
        ASSERT_TRUE(d.Enter(D::kReadFileId, plain));
        ASSERT_TRUE(d.Click(D::kPreviewId));
        auto* view = d.Dialog().Control<ui::CListCtrl>(D::kReadListId);
        ASSERT_EQ(view->GetItemCount(), 3);
        // The row label counts from 1 while the made-up name counts from 0, so the third column
        // shows "3" beside "DataVar[2]".
        EXPECT_EQ(view->GetItemText(2, 0), "3");
        EXPECT_EQ(view->GetItemText(2, 1), "DataVar[2]");
        EXPECT_EQ(d.Checked(D::kReadHeaderId), 0);
        ASSERT_TRUE(d.Enter(D::kReadFileId, headed));
        ASSERT_TRUE(d.Click(D::kPreviewId));
        // A new preview replaces the old rows. Were they appended, there would be 5.
        ASSERT_EQ(view->GetItemCount(), 2);
        EXPECT_EQ(view->GetItemText(1, 1), "b");
        EXPECT_EQ(d.Checked(D::kReadHeaderId), 1);
        EXPECT_EQ(d.Checked(D::kReadTextId), 1);
        ASSERT_TRUE(d.ClickListItem(D::kReadListId, 1));
        // Match puts the chosen variable in place of the selected name, b. The list then differs
        // from the file's own header, and the header box is cleared.
        ASSERT_TRUE(d.Click(D::kMatchId));
        EXPECT_EQ(view->GetItemText(1, 1), "x");
        EXPECT_EQ(d.Checked(D::kReadHeaderId), 0);
        // Moves x above a, which gives the order x, a that OK stores.
        ASSERT_TRUE(d.Click(D::kUpId));
        EXPECT_EQ(view->GetItemText(0, 1), "x");
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D dialog(*M(), *M()->GetDataFiles());
    dialog.chooseVariable = [](const std::string&, std::string& chosen) {
        chosen = "x";
        return true;
    };
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    DataFileManager& files = *M()->GetDataFiles();
    EXPECT_EQ(files.ReadColumnNames(), (std::vector<std::string>{"x", "a"}));
    EXPECT_EQ(files.readHeader, 0);
    EXPECT_EQ(files.readFileName, headed);
}

TEST_F(ExportDataDialogTest, MatlabButtonSendsTheSelectedRunUnderTheNameAsked)
{
    // The fake engine link, emptied.
    void* fake = ::dlopen(KVX_MATLINK_FAKE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(fake, nullptr) << ::dlerror();
    reinterpret_cast<void (*)(int)>(::dlsym(fake, "FakeMatlinkReset"))(0);
    const std::string saved = MatlabLink::DefaultLibrary();
    // DefaultLibrary() returns a reference, so this redirects the link for the whole process. The
    // earlier path was copied first and is put back at the end.
    MatlabLink::DefaultLibrary() = KVX_MATLINK_FAKE;
    const int pm = M()->GetPlotManager();
    VariableData* time = PlotManagerAcquireVariableData(pm, "time", nullptr);
    PlotManagerCreateNewRun(pm);
    // Three samples in one run, which must arrive as a matrix of 3 rows and 1 column.
    for (double t : {0.0, 0.5, 1.5}) time->Record(t);
    ui::ScriptedUi person;
    // Two answers wait under the same caption and are used in order: "tv" for the first click, an
    // empty name for the second. The name is captured by value because the scripts run after this
    // loop has ended.
    for (const char* name : {"tv", ""})
        person.OnModal("Get Name", [name](ui::DialogDriver& d) {
            EXPECT_EQ(d.Text(CGetNameDialog::kLabelId), "Matlab variable name");
            ASSERT_TRUE(d.Enter(CGetNameDialog::kNameId, name));
            ASSERT_TRUE(d.Click(ui::IDOK));
        });
    person.OnModal("Export and Import Variables", [&](ui::DialogDriver& d) {
        EXPECT_TRUE(d.Enabled(D::kMatlabId));
        ASSERT_TRUE(d.Click(D::kMatlabId));
        // Get Name opens and closes within the click, so the send is over by now. Success shows no
        // message.
        EXPECT_TRUE(person.Messages().empty());
        ASSERT_TRUE(d.Click(D::kMatlabId));  // an empty name
        ASSERT_EQ(person.Messages().size(), 1u);
        EXPECT_EQ(person.Messages()[0].text, "No valid name");
        EXPECT_EQ(person.Messages()[0].caption, "Error");
        // Cancelling does not undo the send: "tv" is read back after the dialog has closed.
        ASSERT_TRUE(d.Click(ui::IDCANCEL));
    });
    D dialog(*M(), *M()->GetDataFiles());
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    int rows = 0, columns = 0;
    ASSERT_EQ(MatlabGetRowsColumnsFromMatlab("tv", &rows, &columns), 1);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 1);
    double values[3] = {};
    ASSERT_EQ(MatlabGetMatrixFromMatlab("tv", values, &rows, &columns), 1);
    EXPECT_EQ(values[2], 1.5);
    MatlabLink::DefaultLibrary() = saved;
    ::dlclose(fake);
}

TEST_F(ExportDataDialogTest, ExportOpensTheDialogAndOkMarksTheExperimentChanged)
{
    ui::ScriptedUi person;
    // The first opening is cancelled and the second confirmed, with the same box ticked both
    // times, so only the button makes the difference.
    for (const int button : {ui::IDCANCEL, ui::IDOK})
        person.OnModal("Export and Import Variables", [button](ui::DialogDriver& d) {
            EXPECT_TRUE(d.Dialog().GetExStyle() & ui::WS_EX_TOPMOST);
            ASSERT_TRUE(d.Check(D::kDoWriteId, true));
            ASSERT_TRUE(d.Click(button));
        });
    // Cleared here so that a 1 further down can come only from the OK.
    M()->SetExperimentChanged(0);
    ExportDataDialog(model);
    EXPECT_EQ(M()->GetDataFiles()->doWrite, 0);
    EXPECT_EQ(M()->GetExperimentChanged(), 0);
    ExportDataDialog(model);
    EXPECT_EQ(M()->GetDataFiles()->doWrite, 1);
    EXPECT_EQ(M()->GetExperimentChanged(), 1);
    // Neither handle names a model, so no dialog may open. Both scripts are used up, and a dialog
    // opened here would show among the unanswered captions.
    ExportDataDialog(-1);  // nothing
    ExportDataDialog(9999);
    EXPECT_TRUE(person.UnansweredCaptions().empty());
}

}  // namespace
