// The "Korvex General Properties" sheet driven as a person would: the values
// shown come from the profile, OK writes exactly the keys of the pages that
// were shown, Cancel writes nothing, refused values keep the sheet open on
// their page, and the models read their settings again after OK.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/help.h"
#include "platform/profile.h"
#include "platform/tests/filesizelimit.h"
#include "platform/tests/privateprofile.h"
#include "platform/tests/testenv.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/listpaint.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/scriptedui.h"
#include "simulator/dialogs/generalpropertiessheet.h"
#include "simulator/dialogs/generalpropertypages.h"
#include "simulator/dialogs/processingpage.h"
#include "simulator/model/model.h"
#include "simulator/model/modeleditor.h"
#include "simulator/model/propertysheetexports.h"
#include "simulator/model/runproperties.h"
#include "simulator/model/tables.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using ui::DialogDriver;
using Entries = std::map<std::string, std::string>;  // "section|key" -> value

// The caption is the key that ties a script to a window: OnModal registers the handler under it,
// and the unanswered and modal captions checked further down are compared with it.
constexpr char kSheet[] = "Korvex General Properties";
// The caller's page numbers.
enum Page { Editor = 0, Processing = 1, Simulator = 2, Linearization = 3, General = 4, Units = 5, CodeGeneration = 6,
            // These numbers are not tab positions. The caller opens Linearization with 3 but its
            // tab is the sixth, position 5. Open takes a number from this enum, while SelectPage
            // and ActivePage in the scripts count tabs from 0.
            Plots = 7, AutoRecovery = 8 };

// The tests share one course: Store puts values into the profile, Open shows the sheet and runs
// the script inside it, and Stored reads the file on disk afterwards. Checks placed in the script
// therefore run while the sheet is open, and checks after Open see what closing it left behind.
class GeneralProperties : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This comes before the fixture's own profile is made, which is why that profile is
        // emplaced here and not built as a plain member: a member would exist before SetUp runs.
        simtest::UsePrivateProfile();
        profile.emplace("general_properties");
    }

    // Every entry of the profile file but the dialogs' places, which the
    // message log's window writes from its own thread whenever it closes.
    Entries Stored() const
    {
        // The file is parsed here by hand instead of being asked through the profile functions, so
        // the tests see what really reached the disk. A file that does not exist yields no lines
        // and so an empty map, which the tests that expect nothing written rely on.
        Entries entries;
        std::ifstream in(profile->Path());
        std::string line, section;
        while (std::getline(in, line)) {
            if (!line.empty() && line.front() == '[' && line.back() == ']') {
                // The brackets are cut off: "[processing\warnings]" becomes "processing\warnings",
                // which stays the current section until the next header line.
                section = line.substr(1, line.size() - 2);
            } else if (const auto equals = line.find('='); equals != std::string::npos && section != "DialogProps") {
                // The split is at the first equals sign, so a value may hold more of them, and
                // "matlabPath=" gives an entry with an empty value. If a key came twice in a
                // section, the later line would win.
                entries[section + "|" + line.substr(0, equals)] = line.substr(equals + 1);
            }
        }
        return entries;
    }
    // What is stored here lands in the same file that Stored reads, so a test comparing the whole
    // map must expect these entries too. A failed ASSERT leaves only this helper; the calling test
    // goes on, marked as failed.
    static void Store(const char* section, const char* key, const char* value)
    {
        ASSERT_TRUE(platform::WriteProfileString(section, key, value));
    }
    // Opens the sheet on the page; the person acts in `act`.
    int Open(int page, std::function<void(DialogDriver&)> act)
    {
        // The script has to be registered first, because the call below is modal and comes back
        // only when the sheet has closed. Its result is 1 after OK and 0 after Escape or when no
        // script answers.
        person.OnModal(kSheet, std::move(act));
        return ShowGeneralPropertiesSheet(page);
    }
    // A file of the test's own.
    std::string TempFile(const std::string& name)
    {
        const std::string path = ::testing::TempDir() + "general_properties_" + name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before its path is handed out.
        std::ofstream(path) << "[targets]\n";
        files.push_back(path);
        return path;
    }
    // A derived fixture that overrides this must call it as well, or the files made by TempFile
    // stay behind.
    void TearDown() override
    {
        for (const std::string& f : files) std::remove(f.c_str());
    }

    // Declared first, so it is destroyed last: the private profile is still in place while the
    // scripted user interface goes away.
    std::optional<platform::ScopedPrivateProfile> profile;
    ui::ScriptedUi person;
    std::vector<std::string> files;
};

// ---- the sheet ----

TEST_F(GeneralProperties, TheNinePagesInTheirOrderAndTheFirstPageByNumber)
{
    // This is the tab order from left to right. Scripts count positions in it, so inserting or
    // moving a page shifts the numbers passed to SelectPage throughout this file.
    const std::vector<std::string> titles{"Editor", "Auto Recovery", "Processing", "Units", "Simulator",
                                          "Linearization", "Plots", "Code Generation", "General"};
    // The caller's number, the title of the page shown first.
    const std::vector<std::pair<int, const char*>> cases{
        {0, "Editor"},   {1, "Processing"},      {2, "Simulator"}, {3, "Linearization"}, {4, "General"},
        {5, "Units"},    {6, "Code Generation"}, {7, "Plots"},     {8, "Auto Recovery"}, {9, "Editor"},
        {-1, "Editor"},  {1000, "Editor"}};
    // Every case opens a fresh sheet. The last three numbers, 9, -1 and 1000, belong to no page
    // and fall back to the Editor page.
    for (const auto& [page, title] : cases) {
        // The init capture "title = title" is needed because a structured binding cannot be
        // captured by plain reference before C++20.
        EXPECT_EQ(Open(page,
                       [&, title = title](DialogDriver& d) {
                           EXPECT_EQ(d.PageTitles(), titles);
                           // ActivePage gives a tab position, which indexes the titles: the
                           // caller's 4 leads to position 8, "General".
                           EXPECT_EQ(titles[d.ActivePage()], title);
                           d.PressEscape();
                       }),
                  0);
    }
    // An empty list shows that each opening found its script; otherwise the checks inside the
    // script would have been skipped unnoticed.
    EXPECT_TRUE(person.UnansweredCaptions().empty());
    EXPECT_TRUE(Stored().empty());
}

// No script is registered, so the sheet counts as unanswered: the call returns 0 like a cancel and
// the caption is noted.
TEST_F(GeneralProperties, WithNobodyAtTheSheetNothingIsWritten)
{
    EXPECT_EQ(ShowGeneralPropertiesSheet(0), 0);
    EXPECT_EQ(person.UnansweredCaptions(), std::vector<std::string>{kSheet});
    EXPECT_TRUE(Stored().empty());
}

// OK at once on one page, from an empty profile: exactly that page's keys,
// with their defaults.
struct DefaultsCase {
    // Becomes the suffix of the test's name through the lambda at the end of the instantiation, so
    // it must be unique and may hold only letters, digits and underscores.
    const char* name;
    int page;
    // The complete expected content of the profile, not a selection: a key too many fails the test
    // just as a missing one does.
    Entries written;
};

// GeneralProperties already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in Test a second time.
class PageDefaults : public GeneralProperties, public ::testing::WithParamInterface<DefaultsCase> {};

TEST_P(PageDefaults, OkAtOnceWritesExactlyThePagesKeys)
{
    // Nothing is changed before OK. A page that was merely shown still writes its values, so the
    // defaults become explicit entries in the file.
    EXPECT_EQ(Open(GetParam().page, [](DialogDriver& d) { d.Click(ui::IDOK); }), 1);
    EXPECT_EQ(Stored(), GetParam().written);
}

// The target file's default is asked of the page class instead of being spelled out, so the
// expectation follows the class.
Entries CodeGenerationDefaults()
{
    return {{"tools\\code generation|smallIcons", "0"},
            {"tools\\code generation|targetDescriptionFile", CCCodePropertiesPage::DefaultTargetFile()}};
}

// OK on the Processing page writes both sets, although the page shows one at a time. The result
// has 58 entries: 24 reactions and 5 options, each once plain and once with the "debug_" prefix.
// For the reactions 0 is Ignore, 1 Warning and 2 Error.
Entries ProcessingDefaults()
{
    // The two tables, normal and debug defaults in row order.
    const std::vector<std::tuple<const char*, int, int>> reactions{
        {"algebraicVars", 0, 1},      {"algebraicLoops", 0, 1},       {"optimizedAlgLoop", 0, 1},
        {"constraintVars", 0, 1},     {"optimizedConstraint", 0, 1},  {"dependentStates", 0, 1},
        {"optimizedDependentState", 0, 1}, {"outputUnused", 0, 0},    {"inputUnused", 2, 2},
        {"portUnused", 2, 2},         {"parameterUnused", 0, 1},      {"sizeMatrixScalar", 0, 0},
        {"variableUnused", 0, 1},     {"variableMultipleSet", 2, 2},  {"variableNotSet", 1, 2},
        {"variableSetUnused", 0, 1},  {"unitConversionNonSI", 2, 2},  {"unitConversionSI", 0, 1},
        {"unitNonSI", 0, 1},          {"unitQuantitiesMismatch", 2, 2}, {"unitUnknown", 0, 1},
        {"typeConversionLoss", 1, 2}, {"typeConversion", 0, 1},       {"typeBoolean", 1, 2}};
    // Only "showresult" differs between the two sets here, which lets a later test tell from its
    // check box which set is on display.
    const std::vector<std::tuple<const char*, int, int>> options{{"optimizationsDependent", 1, 1},
                                                                 {"optimizationsAlgebraic", 1, 1},
                                                                 {"optimizationsMoves", 1, 1},
                                                                 {"optimizationsCategories", 1, 1},
                                                                 {"showresult", 0, 1}};
    Entries e;
    for (const auto& [key, normal, debug] : reactions) {
        // The row {"variableNotSet", 1, 2} gives "processing\warnings|variableNotSet" = "1" and
        // "processing\warnings|debug_variableNotSet" = "2".
        e[std::string("processing\\warnings|") + key] = std::to_string(normal);
        e[std::string("processing\\warnings|debug_") + key] = std::to_string(debug);
    }
    for (const auto& [key, normal, debug] : options) {
        // The options lie directly in "processing", one level above the section of the reactions.
        e[std::string("processing|") + key] = std::to_string(normal);
        e[std::string("processing|debug_") + key] = std::to_string(debug);
    }
    return e;
}

// A page is not the same as a profile section: Units writes to two sections, and Plots writes
// "DistrCurvesAtEnd" into "GenSimProps", which otherwise belongs to the Simulator page. gtest
// evaluates this list while it registers the tests, before any SetUp has run, so the functions
// called in it must not depend on the fixture.
INSTANTIATE_TEST_SUITE_P(
    EachPage, PageDefaults,
    ::testing::Values(
        DefaultsCase{"Editor",
                     Editor,
                     {{"tools\\graph editor|autoCausality", "1"},
                      {"tools\\graph editor|additionalWindowTitles", "1"},
                      {"tools\\graph editor|confirmDelete", "1"},
                      {"tools\\graph editor|showSelectionOnTop", "1"},
                      {"tools\\graph editor|synchronizeParameters", "0"},
                      {"tools\\graph editor|figurefontsize", "16"},
                      {"tools\\graph editor|figurefontname", "Arial"},
                      {"tools\\graph editor|fontsize", "16"},
                      {"tools\\graph editor|fontname", "Arial"}}},
        DefaultsCase{"AutoRecovery",
                     AutoRecovery,
                     {{"tools\\graph editor|autoSaveTime", "10"},
                      {"tools\\graph editor|autoSaveName", CAutosavePropertyPage::DefaultFileName()}}},
        DefaultsCase{"Processing", Processing, ProcessingDefaults()},
        DefaultsCase{"Units",
                     Units,
                     {{"processing|computeOnlyInSI", "1"},
                      {"processing|useNumericPrefixes", "1"},
                      {"tools\\graph editor|noUnitsInModelFile", "0"},
                      {"tools\\graph editor|drawPseudoBondsDashed", "1"}}},
        // "ClearVarsAtStart" keeps the model's own default, 1.
        DefaultsCase{"Simulator",
                     Simulator,
                     {{"GenSimProps|UpdateAfterNPoints", "15"},
                      {"GenSimProps|MaxVarsToShow", "0"},
                      {"GenSimProps|ClearVarsAtStart", "1"},
                      {"GenSimProps|BruteForceAlways", "0"},
                      {"GenSimProps|Loop3DReplay", "0"},
                      {"GenSimProps|ProgressIndicatorTimeInterval", "250"},
                      {"GenSimProps|PerformRealtimeSimulation", "0"},
                      {"GenSimProps|CatchUpInRealtimeSimulation", "0"},
                      {"GenSimProps|MaximumLagTimeInRealtimeSimulation", "0"}}},
        DefaultsCase{"Linearization",
                     Linearization,
                     {{"tools\\linearization|absoluteTolerance", "1e-06"},
                      {"tools\\linearization|relativeTolerance", "0.001"},
                      {"tools\\linearization|useStates", "1"}}},
        DefaultsCase{"Plots",
                     Plots,
                     {{"GraphPlot|CurveLineThickness", "1"},
                      {"GenSimProps|DistrCurvesAtEnd", "0"},
                      {"GraphPlot|DefaultSharedYAxis", "1"},
                      {"D3DPlot|CameraTransitionTime", "2000"}}},
        DefaultsCase{"CodeGeneration", CodeGeneration, CodeGenerationDefaults()},
        DefaultsCase{"General",
                     General,
                     {{"tools\\simulator|allowsZoomingOnMouseClick", "1"},
                      {"tools\\simulator|matlabPath", ""},
                      {"tools\\simulator|matlabArgs", ""},
                      {"tools\\graph editor|showExplorerAtStartup", "1"},
                      {"tools\\graph editor|showGrid", "1"},
                      {"tools\\graph editor|snapToGrid", "1"},
                      {"tools\\graph editor|showSubmodelNames", "1"},
                      {"tools\\graph editor|doubleClickFunction", "1"}}}),
    [](const ::testing::TestParamInfo<DefaultsCase>& info) { return std::string(info.param.name); });

TEST_F(GeneralProperties, OnlyThePagesShownWriteAtOkAndCancelWritesNothing)
{
    // The same visits and edits are used for both openings below, so the way the sheet is closed
    // is the only difference between them.
    auto act = [](DialogDriver& d) {
        // A tab position: the caller's number for this page would be 3.
        d.SelectPage(5);  // Linearization
        d.SetText(1014, "2e-5");
        d.SelectPage(6);  // Plots
        d.SetText(1056, "3");
    };
    EXPECT_EQ(Open(Units,
                   [&](DialogDriver& d) {
                       act(d);
                       d.PressEscape();
                   }),
              0);
    // This must be checked before the second opening, whose OK fills the file.
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(Open(Units,
                   [&](DialogDriver& d) {
                       act(d);
                       d.Click(ui::IDOK);
                   }),
              1);
    const Entries e = Stored();
    // The sum is Units, Linearization and Plots, in that order. Units counts although nothing was
    // changed on it, because it was the page first shown.
    EXPECT_EQ(e.size(), 4u + 3u + 4u);
    // The number is stored as the program formats it, not as typed: "2e-5" comes back as "2e-05".
    EXPECT_EQ(e.at("tools\\linearization|absoluteTolerance"), "2e-05");
    EXPECT_EQ(e.at("GraphPlot|CurveLineThickness"), "3");
    EXPECT_EQ(e.at("processing|useNumericPrefixes"), "1");
    // The Simulator page was not visited, so not even its defaults are written.
    EXPECT_EQ(e.count("GenSimProps|UpdateAfterNPoints"), 0u);
}

// ---- values from the profile, and back ----

enum class Kind { Text, Check, Radio };

// One stored value as the control shows it, a change by the person and
// the value OK writes.
struct FieldCase {
    const char* name;
    int page;
    const char* section;
    const char* key;
    // Goes into the profile before the sheet is opened; it may be a value the page itself would
    // not write, such as "abc" for a tolerance.
    const char* stored;
    Kind kind;
    // Ids are unique only within a page: 1458 is the recovery file's name on one page, the camera
    // time on another and the target file on a third. They mean something only together with the
    // page number above.
    int control;        // the edit, check box or the radio button shown
    const char* shown;  // Text: the text; Check: "0"/"1"
    // The same as the control above for edits and check boxes. For radio buttons it is a different
    // button of the group, since clicking the one already set would change nothing.
    int changeControl;  // Text: the edit; Check: the box; Radio: the button clicked
    const char* typed;  // Text only
    // May differ from the typed text, as the page formats and converts it: "1.23456789e-7" is
    // written with six significant digits as "1.23457e-07", and 2.5 seconds as 2500 milliseconds.
    const char* written;
};

class PageFields : public GeneralProperties, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(PageFields, ShowTheStoredValueAndWriteTheChange)
{
    const FieldCase& c = GetParam();
    // The value must be in the profile before the sheet opens, since the first check in the script
    // is that the control already shows it.
    Store(c.section, c.key, c.stored);
    EXPECT_EQ(Open(c.page,
                   [&](DialogDriver& d) {
                       // Each branch first checks what the stored value looks like and then
                       // changes it, so one case covers both reading and writing.
                       switch (c.kind) {
                       case Kind::Text:
                           EXPECT_EQ(d.Text(c.control), c.shown);
                           EXPECT_TRUE(d.SetText(c.changeControl, c.typed));
                           break;
                       case Kind::Check:
                           EXPECT_EQ(d.Checked(c.control), std::stoi(c.shown));
                           // Sets the opposite of what was shown: a "0" case ticks the box, a "1"
                           // case clears it.
                           EXPECT_TRUE(d.Check(c.changeControl, std::stoi(c.shown) == 0));
                           break;
                       case Kind::Radio:
                           // The expectation for radio buttons lies in the control's id, so the
                           // case's "shown" text stays unused.
                           EXPECT_EQ(d.Checked(c.control), 1);
                           EXPECT_TRUE(d.Click(c.changeControl));
                           break;
                       }
                       d.Click(ui::IDOK);
                   }),
              1);
    // Only the changed key is compared; the page's other keys are written as well and are covered
    // by PageDefaults. A missing key makes at() throw, which fails the test.
    EXPECT_EQ(Stored().at(std::string(c.section) + "|" + c.key), c.written);
}

// Several cases sit on the largest accepted value: 600, 32768, 100000 and 50. Others pin how odd
// stored values appear: a progress interval of -3 shows as 0, an unreadable tolerance as the
// default 1e-06, and an icon value of 7 selects the same button as 0. The camera time of 1001 is
// shown as 1.001 and must return as 1001; cutting off the fraction after multiplying in floating
// point could give 1000.
INSTANTIATE_TEST_SUITE_P(
    EachKind, PageFields,
    ::testing::Values(
        FieldCase{"AutoCausality", Editor, "tools\\graph editor", "autoCausality", "0", Kind::Check, 1488, "0", 1488,
                  "", "1"},
        FieldCase{"ShowSelectionOnTop", Editor, "tools\\graph editor", "showSelectionOnTop", "1", Kind::Check, 1524,
                  "1", 1524, "", "0"},
        FieldCase{"Synchronize", Editor, "tools\\graph editor", "synchronizeParameters", "2", Kind::Radio, 1597, "",
                  1596, "", "1"},
        FieldCase{"AutoSaveTime", AutoRecovery, "tools\\graph editor", "autoSaveTime", "25", Kind::Text, 1698, "25",
                  1698, "600", "600"},
        FieldCase{"AutoSaveName", AutoRecovery, "tools\\graph editor", "autoSaveName", "/var/tmp/a.kv", Kind::Text,
                  1458, "/var/tmp/a.kv", 1458, "b.kv", "b.kv"},
        FieldCase{"NoUnits", Units, "tools\\graph editor", "noUnitsInModelFile", "1", Kind::Check, 1534, "1", 1534, "",
                  "0"},
        FieldCase{"Prefixes", Units, "processing", "useNumericPrefixes", "0", Kind::Check, 1488, "0", 1488, "", "1"},
        FieldCase{"UpdateAfter", Simulator, "GenSimProps", "UpdateAfterNPoints", "40", Kind::Text, 1362, "40", 1362,
                  "32768", "32768"},
        FieldCase{"MaxVars", Simulator, "GenSimProps", "MaxVarsToShow", "7", Kind::Text, 1369, "7", 1369, "100000",
                  "100000"},
        FieldCase{"ClearVars", Simulator, "GenSimProps", "ClearVarsAtStart", "0", Kind::Check, 1365, "0", 1365, "",
                  "1"},
        FieldCase{"Progress", Simulator, "GenSimProps", "ProgressIndicatorTimeInterval", "100", Kind::Text, 1372, "100",
                  1372, "0", "0"},
        FieldCase{"NegativeProgressShownAsNone", Simulator, "GenSimProps", "ProgressIndicatorTimeInterval", "-3",
                  Kind::Text, 1372, "0", 1372, "0", "0"},
        FieldCase{"RealtimeOn", Simulator, "GenSimProps", "PerformRealtimeSimulation", "1", Kind::Radio, 1527, "", 1528,
                  "", "0"},
        FieldCase{"RealtimeOff", Simulator, "GenSimProps", "PerformRealtimeSimulation", "0", Kind::Radio, 1528, "",
                  1527, "", "1"},
        FieldCase{"Relative", Linearization, "tools\\linearization", "relativeTolerance", "1e-4", Kind::Text, 1017,
                  "0.0001", 1017, "1.23456789e-7", "1.23457e-07"},
        FieldCase{"UnreadableToleranceKeepsDefault", Linearization, "tools\\linearization", "absoluteTolerance", "abc",
                  Kind::Text, 1014, "1e-06", 1014, "0", "0"},
        FieldCase{"UseStates", Linearization, "tools\\linearization", "useStates", "0", Kind::Radio, 1494, "", 1495, "",
                  "1"},
        FieldCase{"Thickness", Plots, "GraphPlot", "CurveLineThickness", "4", Kind::Text, 1056, "4", 1056, "50", "50"},
        FieldCase{"Distribute", Plots, "GenSimProps", "DistrCurvesAtEnd", "1", Kind::Check, 1364, "1", 1364, "", "0"},
        FieldCase{"CameraShownInSeconds", Plots, "D3DPlot", "CameraTransitionTime", "1234", Kind::Text, 1458, "1.234",
                  1458, "2.5", "2500"},
        FieldCase{"CameraUntouchedKeepsItsMilliseconds", Plots, "D3DPlot", "CameraTransitionTime", "1001", Kind::Text,
                  1458, "1.001", 1458, "1.001", "1001"},
        FieldCase{"SmallIcons", CodeGeneration, "tools\\code generation", "smallIcons", "1", Kind::Radio, 1577, "",
                  1578, "", "0"},
        FieldCase{"OtherIconValueIsLarge", CodeGeneration, "tools\\code generation", "smallIcons", "7", Kind::Radio,
                  1578, "", 1577, "", "1"},
        FieldCase{"Zooming", General, "tools\\simulator", "allowsZoomingOnMouseClick", "0", Kind::Check, 1506, "0",
                  1506, "", "1"},
        FieldCase{"DoubleClick", General, "tools\\graph editor", "doubleClickFunction", "0", Kind::Radio, 1501, "", 1503,
                  "", "2"},
        FieldCase{"Grid", General, "tools\\graph editor", "showGrid", "0", Kind::Check, 1499, "0", 1499, "", "1"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST_F(GeneralProperties, TheHiddenEngineArgumentsAreCarriedUnchanged)
{
    // A value that differs from the default, which is empty, so that a page writing its default
    // instead would be noticed.
    Store("tools\\simulator", "matlabArgs", "-q --no-gui");
    EXPECT_EQ(Open(General,
                   [](DialogDriver& d) {
                       // The edit is hidden and disabled but still part of the page, and OK writes
                       // its key. What was stored must therefore pass through it, or pressing OK
                       // would lose a setting the person cannot see.
                       EXPECT_FALSE(d.Visible(1459));
                       EXPECT_FALSE(d.Enabled(1459));
                       d.Click(ui::IDOK);
                   }),
              1);
    EXPECT_EQ(Stored().at("tools\\simulator|matlabArgs"), "-q --no-gui");
}

// ---- refusals ----

// A value the page refuses: its message, the sheet open on the page, and
// nothing written; mended, OK closes the sheet.
struct RefusalCase {
    const char* name;
    int page;
    int control;
    // The text "<missing>" is a marker: the test replaces it with a path that does not exist,
    // which cannot be written down here because it depends on the temporary folder.
    const char* refused;
    // The complete message; a "%1" in it stands for the missing path and is filled in before
    // comparing.
    const char* message;
    // The captions differ: the two messages about negative tolerances come under "Korvex Message",
    // the others under "Korvex".
    const char* caption;
    // Used as it stands, without the marker being replaced. Often it is the limit itself, so the
    // case shows both sides of the boundary: 601 is refused and 600 accepted.
    const char* mended;
};

class Refusals : public GeneralProperties, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, KeepTheSheetOpenOnThePageUntilMended)
{
    const RefusalCase& c = GetParam();
    // The folder in this path is not created by the tests, so no file can lie in it.
    const std::string missing = ::testing::TempDir() + "general_properties_missing/none";
    auto text = [&](const char* t) { return std::string(t) == "<missing>" ? missing : std::string(t); };
    // The replacement is made on a copy, with the same path that is typed into the edit, so the
    // message must name exactly what the person entered.
    std::string expectedMessage = c.message;
    if (const auto at = expectedMessage.find("%1"); at != std::string::npos)
        expectedMessage.replace(at, 2, missing);
    EXPECT_EQ(Open(c.page,
                   [&](DialogDriver& d) {
                       // The tab position is taken from the sheet, since the case holds the
                       // caller's number, which counts differently. It also serves to choose some
                       // other tab for the switch attempted below.
                       const int page = d.ActivePage();
                       EXPECT_TRUE(d.SetText(c.control, text(c.refused)));
                       d.Click(ui::IDOK);
                       EXPECT_FALSE(d.Dialog().HasEnded());
                       EXPECT_EQ(d.ActivePage(), page);
                       // Another page cannot be chosen either.
                       EXPECT_FALSE(d.SelectPage(page == 0 ? 1 : 0));
                       EXPECT_EQ(d.ActivePage(), page);
                       // Read from disk while the sheet is still open: the refused OK must not
                       // have written a part of the page.
                       EXPECT_TRUE(Stored().empty());
                       // The same sheet goes on after the refusal, so this also shows that a
                       // refused page can be corrected in place without reopening.
                       d.SetText(c.control, c.mended);
                       d.Click(ui::IDOK);
                       EXPECT_TRUE(d.Dialog().HasEnded());
                   }),
              1);
    const auto messages = person.Messages();
    // Leaving the page by its tab checks the values just as OK does, so the one bad value is
    // reported twice. Only the first message is compared below.
    ASSERT_EQ(messages.size(), 2u);  // the OK and the tab click
    EXPECT_EQ(messages[0].text, expectedMessage);
    EXPECT_EQ(messages[0].caption, c.caption);
    EXPECT_FALSE(Stored().empty());
}

// Refused values lie just outside their range where there is one, such as 601 above 600 or 32769
// above 32768. A tolerance of 0 is accepted, as is 0 for the update interval, but a line thickness
// of 0 is not. The engine path accepts "/", an existing folder.
INSTANTIATE_TEST_SUITE_P(
    EachPage, Refusals,
    ::testing::Values(
        RefusalCase{"AutoSaveTime", AutoRecovery, 1698, "601", "Please enter an integer between 0 and 600.", "Korvex",
                    "600"},
        RefusalCase{"AutoSaveNotANumber", AutoRecovery, 1698, "ten", "Please enter an integer.", "Korvex", "10"},
        RefusalCase{"UpdateAfter", Simulator, 1362, "32769", "Please enter an integer between 0 and 32768.", "Korvex",
                    "0"},
        RefusalCase{"MaxVars", Simulator, 1369, "100001", "Please enter an integer between 0 and 100000.", "Korvex",
                    "1"},
        RefusalCase{"ProgressNegative", Simulator, 1372, "-1", "Please enter a positive integer.", "Korvex", "5"},
        RefusalCase{"AbsoluteNegative", Linearization, 1014, "-1e-9", "The absolute tolerance value can not be negative",
                    "Korvex Message", "1e-9"},
        RefusalCase{"RelativeNegative", Linearization, 1017, "-0.5", "The relative tolerance value can not be negative",
                    "Korvex Message", "0"},
        RefusalCase{"ToleranceNotANumber", Linearization, 1017, "x", "Please enter a number.", "Korvex", "0.01"},
        RefusalCase{"ThicknessZero", Plots, 1056, "0", "Please enter an integer between 1 and 50.", "Korvex", "2"},
        RefusalCase{"CameraTime", Plots, 1458, "10.5", "Please enter a number between 0 and 10.", "Korvex", "10"},
        RefusalCase{"TargetFile", CodeGeneration, 1458, "<missing>", kMissingTargetFileMessage, "Korvex", ""},
        RefusalCase{"MatlabPath", General, 1458, "<missing>", kMissingMatlabPathMessage, "Korvex", "/"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A profile that cannot be saved (here a file-size limit, as a full disk)
// keeps the sheet open on the page and says why, on every page; once the
// disk has room, OK saves.
TEST_F(GeneralProperties, ASettingThatCannotBeSavedKeepsTheSheetOpenAndSaysWhy)
{
    // The loop runs over the caller's numbers 0 to 8 and so relies on Editor being the first and
    // AutoRecovery the last of the enum.
    for (int page = Editor; page <= AutoRecovery; ++page) {
        // The messages of the previous page must go, since the first one in the list is compared
        // below.
        person.ClearMessages();
        // Each page starts without the entries the previous round saved. The file is deleted first
        // and the profile reloaded after it, so that the reload finds nothing.
        std::remove(profile->Path().c_str());
        platform::ReloadProfile();
        // Empty at first, so that the limit does not yet apply while the sheet opens. Declared
        // outside the script, it is also lifted at the end of the round if the script leaves
        // early.
        std::optional<platform::FileSizeLimit> full;
        EXPECT_EQ(Open(page,
                       [&](DialogDriver& d) {
                           const int shown = d.ActivePage();
                           // The limit is less than any of the pages needs for a section header
                           // and its keys, so the first OK fails whichever page is shown.
                           full.emplace(16);
                           ASSERT_TRUE(full->Active());
                           d.Click(ui::IDOK);
                           EXPECT_FALSE(d.Dialog().HasEnded()) << page;
                           EXPECT_EQ(d.ActivePage(), shown);
                           // The limit has to go before the second OK, which must succeed from the
                           // same open sheet.
                           full.reset();
                           d.Click(ui::IDOK);
                           EXPECT_TRUE(d.Dialog().HasEnded()) << page;
                       }),
                  1);
        const auto messages = person.Messages();
        ASSERT_FALSE(messages.empty()) << page;
        // The message names the profile's path and ends with the system's own text for a file over
        // the size limit.
        EXPECT_EQ(messages[0].text, "Cannot save the settings: cannot write \"" + profile->Path() + "\": File too large")
            << page;
        // Shows that the second OK really saved, and did not just close the sheet after the failed
        // attempt.
        EXPECT_FALSE(Stored().empty()) << page;
    }
}

TEST_F(GeneralProperties, ANegativeToleranceKeepsTheLinearizationPageAndWritesNoneOfItsValues)
{
    // The opposite of what the script selects, so that a write would show as a changed value.
    Store("tools\\linearization", "useStates", "0");
    EXPECT_EQ(Open(Linearization,
                   [](DialogDriver& d) {
                       // Two acceptable changes are made beside the refused one. They would reach
                       // the file if the page wrote each value as it checked it, instead of
                       // checking all before writing.
                       d.SetText(1017, "0.02");
                       d.Click(1495);
                       d.SetText(1014, "-1");
                       d.Click(ui::IDOK);
                       EXPECT_FALSE(d.Dialog().HasEnded());
                       d.PressEscape();
                   }),
              0);
    // Only the entry stored at the start is left, with its old value: neither 0.02 nor the choice
    // of the other radio button was written.
    EXPECT_EQ(Stored(), (Entries{{"tools\\linearization|useStates", "0"}}));
}

TEST_F(GeneralProperties, TheTargetFileMustBeAFileAndTheEnginePathAFileOrFolder)
{
    const std::string file = TempFile("targets.ini");
    // The folder exists, so what is refused below is its being a folder, not a missing path.
    const std::string folder = std::filesystem::path(file).parent_path().string();
    EXPECT_EQ(Open(CodeGeneration,
                   [&](DialogDriver& d) {
                       d.SetText(1458, folder);
                       d.Click(ui::IDOK);
                       EXPECT_FALSE(d.Dialog().HasEnded());
                       d.SetText(1458, file);
                       // Tab 8 is the General page. Moving there also passes the check on leaving,
                       // which the target file now satisfies. From here on 1458 means the engine
                       // path.
                       d.SelectPage(8);
                       d.SetText(1458, file);  // the engine program itself
                       d.Click(ui::IDOK);
                   }),
              1);
    // The single message is the one for the folder; the file raised none on either page.
    EXPECT_EQ(person.MessageTexts().size(), 1u);
    EXPECT_EQ(Stored().at("tools\\code generation|targetDescriptionFile"), file);
    EXPECT_EQ(Stored().at("tools\\simulator|matlabPath"), file);
}

TEST_F(GeneralProperties, BrowseOffersIniFilesAndTakesTheChosenPath)
{
    Store("tools\\code generation", "targetDescriptionFile", "");
    const std::string chosen = TempFile("chosen.ini");
    // The answer is queued before the sheet opens and is taken by the file dialog that the Browse
    // button brings up.
    person.AnswerNextFile({chosen});
    EXPECT_EQ(Open(CodeGeneration,
                   [&](DialogDriver& d) {
                       EXPECT_EQ(d.Text(1458), "");
                       d.Click(1576);
                       EXPECT_EQ(d.Text(1458), chosen);
                       d.Click(ui::IDOK);
                   }),
              1);
    const auto requests = person.FileRequests();
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].open);
    EXPECT_EQ(requests[0].title, "Choose Target File");
    EXPECT_EQ(requests[0].defaultExtension, "ini");
    EXPECT_EQ(requests[0].fileName, "");
    EXPECT_EQ(requests[0].filters,
              (std::vector<std::pair<std::string, std::string>>{{"Initialization Files (*.ini)", "*.ini"},
                                                                {"All Files (*.*)", "*.*"}}));
    // Each flag is tested by itself, so the dialog may be given further flags without failing the
    // test.
    EXPECT_TRUE(requests[0].flags & ui::OFN_HIDEREADONLY);
    EXPECT_TRUE(requests[0].flags & ui::OFN_OVERWRITEPROMPT);
    EXPECT_EQ(Stored().at("tools\\code generation|targetDescriptionFile"), chosen);
}

// ---- page behaviour ----

TEST_F(GeneralProperties, TheRealtimeOptionsFollowOnAndOff)
{
    // Larger than the other numeric limits on this page, to show that the lag time is not held to
    // them.
    Store("GenSimProps", "MaximumLagTimeInRealtimeSimulation", "70000");
    EXPECT_EQ(Open(Simulator,
                   [](DialogDriver& d) {
                       // An empty profile has real-time simulation off, so the dependent controls
                       // start disabled. The stored lag time is shown all the same.
                       for (int id : {1371, 1375, 1458, 1374}) EXPECT_FALSE(d.Enabled(id)) << id;
                       EXPECT_EQ(d.Text(1458), "70000");
                       d.Click(1527);
                       for (int id : {1371, 1375, 1458, 1374}) EXPECT_TRUE(d.Enabled(id)) << id;
                       // The largest 32-bit signed integer, accepted and written back without
                       // loss.
                       d.SetText(1458, "2147483647");
                       d.Check(1371);
                       // Switching off again after the edits is the point of the test: the values
                       // entered while the options were enabled must still be saved.
                       d.Click(1528);
                       EXPECT_FALSE(d.Enabled(1371));
                       d.Click(ui::IDOK);
                   }),
              1);
    // A disabled option keeps its value.
    EXPECT_EQ(Stored().at("GenSimProps|CatchUpInRealtimeSimulation"), "1");
    EXPECT_EQ(Stored().at("GenSimProps|MaximumLagTimeInRealtimeSimulation"), "2147483647");
    EXPECT_EQ(Stored().at("GenSimProps|PerformRealtimeSimulation"), "0");
}

TEST_F(GeneralProperties, SpinsStepFromTheTypedNumberWithinTheirRange)
{
    EXPECT_EQ(Open(AutoRecovery,
                   [](DialogDriver& d) {
                       // Typed rather than reached with the spin, so the step must start from the
                       // edit's text: 599 goes to 600, and the next step up stays there.
                       d.SetText(1698, "599");
                       d.Spin(1699, 1);
                       EXPECT_EQ(d.Text(1698), "600");
                       d.Spin(1699, 1);
                       EXPECT_EQ(d.Text(1698), "600");
                       d.SelectPage(6);  // Plots
                       // One step down from the default 1. The spin's range begins at 0, while the
                       // page accepts only 1 to 50.
                       d.Spin(1057, -1);
                       EXPECT_EQ(d.Text(1056), "0");
                       // 0 is reached with the spin but refused on leaving.
                       d.Click(ui::IDOK);
                       EXPECT_FALSE(d.Dialog().HasEnded());
                       // The text is 0 at this point, so two steps up give the 2 that is stored.
                       d.Spin(1057, 1);
                       d.Spin(1057, 1);
                       d.Click(ui::IDOK);
                   }),
              1);
    EXPECT_EQ(Stored().at("tools\\graph editor|autoSaveTime"), "600");
    EXPECT_EQ(Stored().at("GraphPlot|CurveLineThickness"), "2");
}

TEST_F(GeneralProperties, RestoreDefaultResetsOnlyThePageShown)
{
    // All stored values differ from the defaults, spread over three pages, so that a control left
    // alone can be told from one that was reset.
    Store("tools\\graph editor", "drawPseudoBondsDashed", "0");
    Store("tools\\graph editor", "noUnitsInModelFile", "1");
    Store("processing", "useNumericPrefixes", "0");
    Store("GenSimProps", "UpdateAfterNPoints", "99");
    Store("tools\\linearization", "absoluteTolerance", "0.5");
    EXPECT_EQ(Open(Units,
                   [](DialogDriver& d) {
                       // The button has the same id on every page where it is used here and acts
                       // on the active one.
                       d.Click(1515);
                       EXPECT_EQ(d.Checked(1488), 1);
                       EXPECT_EQ(d.Checked(1534), 0);
                       EXPECT_EQ(d.Checked(1489), 0);  // left as it was
                       d.SelectPage(5);                // Linearization
                       d.Click(1515);
                       EXPECT_EQ(d.Text(1014), "1e-06");
                       EXPECT_EQ(d.Checked(1495), 1);
                       d.SelectPage(4);  // Simulator: not restored
                       EXPECT_EQ(d.Text(1362), "99");
                       // Turning real time on first shows that the restore also sets the radio
                       // buttons back and disables the options that depend on them.
                       d.Click(1527);
                       d.Click(1515);
                       EXPECT_EQ(d.Text(1362), "15");
                       EXPECT_EQ(d.Checked(1528), 1);
                       EXPECT_FALSE(d.Enabled(1458));
                       d.PressEscape();
                   }),
              0);
    // Restoring changes the controls only. The sheet was cancelled, so the stored 99 remains
    // although the edit had shown 15.
    EXPECT_EQ(Stored().at("GenSimProps|UpdateAfterNPoints"), "99");
}

// The recovery file lies in the user's state folder, as the profile lies
// in the configuration folder; a name the person stored stays as it is.
TEST_F(GeneralProperties, TheRecoveryFileDefaultsToTheStateFolderAndAStoredNameStays)
{
    struct Case {
        const char* state;  // XDG_STATE_HOME, null: unset
        const char* shown;
    };
    // An absolute XDG_STATE_HOME is used as it is. When it is unset or relative, the path is built
    // from HOME with ".local/state" instead.
    const Case cases[] = {{"/x/state", "/x/state/korvex/autorecovery.kv"},
                          {nullptr, "/home/someone/.local/state/korvex/autorecovery.kv"},
                          {"relative/state", "/home/someone/.local/state/korvex/autorecovery.kv"}};
    // Held for the whole test, because the two fallback cases take their folder from it; the state
    // variable changes with every round.
    platform::ScopedEnv home("HOME", "/home/someone");
    for (const Case& c : cases) {
        platform::ScopedEnv state("XDG_STATE_HOME", c.state);
        // The environment changes between the rounds, so the name has to be worked out afresh at
        // each call and not kept from the first.
        EXPECT_EQ(CAutosavePropertyPage::DefaultFileName(), c.shown);
        EXPECT_EQ(Open(AutoRecovery,
                       [&c](DialogDriver& d) {
                           EXPECT_EQ(d.Text(1458), c.shown);
                           // Replaced first, so that Restore Default has something to undo.
                           d.SetText(1458, "elsewhere.kv");
                           d.Click(1515);  // Restore Default
                           EXPECT_EQ(d.Text(1458), c.shown);
                           d.PressEscape();
                       }),
                  0);
    }
    platform::ScopedEnv state("XDG_STATE_HOME", "/x/state");
    // A path in another system's style, which must be neither translated nor replaced by the
    // default.
    Store("tools\\graph editor", "autoSaveName", "c:\\temp\\autorecovery.kv");
    EXPECT_EQ(Open(AutoRecovery,
                   [](DialogDriver& d) {
                       EXPECT_EQ(d.Text(1458), "c:\\temp\\autorecovery.kv");
                       d.Click(ui::IDOK);
                   }),
              1);
    EXPECT_EQ(Stored().at("tools\\graph editor|autoSaveName"), "c:\\temp\\autorecovery.kv");
}

TEST_F(GeneralProperties, EveryPageOpensItsHelpTopicInTheEditorBook)
{
    // The requests are kept outside the fixture, so those of earlier tests have to be dropped
    // before counting.
    platform::ClearHelpRequests();
    EXPECT_EQ(Open(Editor,
                   [](DialogDriver& d) {
                       for (int page = 0; page < 9; ++page) {
                           d.SelectPage(page);
                           d.Click(1023);
                       }
                       d.PressEscape();
                   }),
              0);
    const auto requests = platform::HelpRequests();
    ASSERT_EQ(requests.size(), 9u);
    // In tab order, with "Editor" twice because the Auto Recovery page opens the Editor page's
    // topic. Code Generation's topic is "CCode", giving
    // "GeneralProperties/GeneralPropertiesCCode.htm".
    const std::vector<std::string> topics{"Editor", "Editor", "Processing", "Units", "Simulator", "Linearization",
                                          "Plots", "CCode", "General"};
    for (std::size_t i = 0; i < topics.size(); ++i) {
        EXPECT_EQ(requests[i].topic, "GeneralProperties/GeneralProperties" + topics[i] + ".htm");
        EXPECT_NE(requests[i].book.find("Editor.chm"), std::string::npos) << requests[i].book;
    }
}

// ---- fonts ----

TEST_F(GeneralProperties, FontsComeFromTheProfileAndTheFontDialogInWholePoints)
{
    Store("tools\\graph editor", "figurefontsize", "12");
    Store("tools\\graph editor", "figurefontname", "Liberation Serif");
    ui::LOGFONT chosen;
    // A negative height gives the character height in pixels: 14 pixels * 72 / 96 = 10.5 points.
    // The half point is chosen to show what rounding to whole points does.
    chosen.lfHeight = -14;  // 10.5 points at 96 dpi
    chosen.SetFaceName("Liberation Mono");
    // One answer for two font dialogs: the first takes it, and the second finds none and counts as
    // cancelled.
    person.AnswerNextFont(chosen);
    EXPECT_EQ(Open(Editor,
                   [](DialogDriver& d) {
                       EXPECT_EQ(d.Text(1458), "Liberation Serif 12");
                       EXPECT_EQ(d.Text(1459), "Arial 16");
                       // The font members have no control of their own to read, so the page object
                       // itself is fetched. The casts are to references and throw if the active
                       // page is of another class.
                       auto& page = dynamic_cast<CGraphEditorPropertyPage&>(
                           *dynamic_cast<ui::CPropertySheet&>(d.Dialog()).GetActivePage());
                       EXPECT_EQ(page.graphFont.lfHeight, -16);  // 12 points: 16 pixels
                       EXPECT_EQ(page.graphFont.lfWeight, ui::FW_NORMAL);
                       EXPECT_EQ(page.graphFont.lfPitchAndFamily, ui::VARIABLE_PITCH | ui::FF_SWISS);
                       d.Click(1491);
                       // The 10.5 points are shown and stored as 10, while the page keeps the size
                       // in tenths of a point, 105.
                       EXPECT_EQ(d.Text(1458), "Liberation Mono 10");
                       EXPECT_EQ(page.graphFontSize, 105);
                       d.Click(1490);  // cancelled: unchanged
                       EXPECT_EQ(d.Text(1459), "Arial 16");
                       d.Click(ui::IDOK);
                   }),
              1);
    const auto requests = person.FontRequests();
    // The cancelled dialog is recorded too, hence two requests. The first must have started from
    // the stored font, not from the default one.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].font.FaceName(), "Liberation Serif");
    EXPECT_EQ(requests[0].font.lfHeight, -16);
    EXPECT_EQ(requests[0].flags & (ui::CF_SCREENFONTS | ui::CF_EFFECTS), ui::CF_SCREENFONTS | ui::CF_EFFECTS);
    EXPECT_EQ(Stored().at("tools\\graph editor|figurefontsize"), "10");
    EXPECT_EQ(Stored().at("tools\\graph editor|figurefontname"), "Liberation Mono");
    EXPECT_EQ(Stored().at("tools\\graph editor|fontsize"), "16");
    EXPECT_EQ(Stored().at("tools\\graph editor|fontname"), "Arial");
}

TEST_F(GeneralProperties, AFontThatCannotBeMadeIsReportedAndLosesItsFace)
{
    // A size far too large for a usable font, chosen to make creating it fail.
    Store("tools\\graph editor", "fontsize", "200000");
    Store("tools\\graph editor", "fontname", "Liberation Sans");
    EXPECT_EQ(Open(Editor, [](DialogDriver& d) { d.Click(ui::IDOK); }), 1);
    EXPECT_EQ(person.MessageTexts(), std::vector<std::string>{"Failed to create a good equation editor font"});
    // Only the face name is given up. The size is written back as stored, the other font keeps its
    // defaults, and the sheet still closes with OK.
    EXPECT_EQ(Stored().at("tools\\graph editor|fontname"), "");
    EXPECT_EQ(Stored().at("tools\\graph editor|fontsize"), "200000");
    EXPECT_EQ(Stored().at("tools\\graph editor|figurefontname"), "Arial");
}

// ---- the processing page ----

class ProcessingPage : public GeneralProperties {
protected:
    // Casting to a reference makes a control of another class throw at once instead of giving a
    // null pointer to the checks.
    static ui::CListCtrl& List(DialogDriver& d) { return dynamic_cast<ui::CListCtrl&>(*d.Control(1486)); }
    static std::string Type(DialogDriver& d, int row) { return List(d).GetItemText(row, 1); }
    // Rows are found by their text, so most of the tests do not depend on the order of the
    // messages.
    static int Row(DialogDriver& d, const char* text) { return List(d).FindItem(text); }
};

TEST_F(ProcessingPage, AnEmptyProfileOpensOnTheDebugSet)
{
    EXPECT_EQ(Open(Processing,
                   [](DialogDriver& d) {
                       ui::CListCtrl& list = List(d);
                       EXPECT_EQ(list.GetColumnText(0), "Message");
                       EXPECT_EQ(list.GetColumnText(1), "Message Type");
                       // The columns share the list beside its scroll bar, each as
                       // wide as its texts at least, "Message Type" no wider
                       // than 85 pixels.
                       EXPECT_GE(list.GetColumnWidth(0),
                                 ui::MeasureDialogText("Unit missing for variable when SI disabled") + 12);
                       EXPECT_GE(list.GetColumnWidth(1), ui::MeasureDialogText("Message Type") + 12);
                       EXPECT_LE(list.GetColumnWidth(1), 85);
                       EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
                       // The columns fit beside the vertical scroll bar, inside
                       // the frame: no scroll bar across (the desktop shows none).
                       EXPECT_EQ(list.GetColumnWidth(0) + list.GetColumnWidth(1),
                                 list.GetWindowRect().Width() - 2 - ui::kScrollBarSize);
                       EXPECT_TRUE(list.GetStyle() & ui::LVS_SHOWSELALWAYS);
                       // One row for each reaction listed in ProcessingDefaults.
                       EXPECT_EQ(list.GetItemCount(), 24);
                       EXPECT_EQ(d.Selection(1486), 0);
                       // The icon on button 1690 tells which set is shown; clicking the button
                       // switches between the two.
                       EXPECT_EQ(d.Control(1690)->GetIcon(), kDebugModeIcon);
                       EXPECT_EQ(Type(d, Row(d, "Model Contains algebraic variables")), "Warning");
                       EXPECT_EQ(Type(d, Row(d, "Input is not used")), "Error");
                       EXPECT_EQ(Type(d, Row(d, "Output is not used")), "Ignore");
                       // The radio buttons are 1005 for Ignore, 1006 for Warning and 1007 for
                       // Error, and they follow the selected row.
                       EXPECT_EQ(d.Checked(1006), 1);  // row 0 shows its Warning
                       // This box is "showresult", on in the debug set and off in the normal one,
                       // so it must change with the switch below.
                       EXPECT_EQ(d.Checked(1003), 1);
                       d.Click(1690);
                       EXPECT_EQ(d.Control(1690)->GetIcon(), kNormalModeIcon);
                       EXPECT_EQ(Type(d, Row(d, "Model Contains algebraic variables")), "Ignore");
                       EXPECT_EQ(Type(d, Row(d, "Variable is never given a value")), "Warning");
                       EXPECT_EQ(d.Checked(1003), 0);
                       EXPECT_EQ(d.Checked(1005), 1);
                       d.PressEscape();
                   }),
              0);
    EXPECT_TRUE(Stored().empty());
}

TEST_F(ProcessingPage, ChangesSurviveTheModeSwitchAndOnlyTheirKeysChange)
{
    // A value outside 0 to 2 in the normal set, to see that it survives two switches and an OK.
    Store("processing\\warnings", "portUnused", "5");
    EXPECT_EQ(Open(Processing,
                   [](DialogDriver& d) {
                       const int row = Row(d, "Unit is unknown");
                       d.ClickListItem(1486, row);
                       EXPECT_EQ(d.Checked(1006), 1);
                       d.Click(1007);
                       EXPECT_EQ(Type(d, row), "Error");
                       d.Click(1690);  // normal set
                       // The change to Error was made in the debug set only; the normal set still
                       // has its default 0 for the same row.
                       EXPECT_EQ(Type(d, row), "Ignore");
                       EXPECT_EQ(d.Checked(1005), 1);
                       EXPECT_EQ(Type(d, Row(d, "Port is not used")), "Error");  // a stored 5
                       d.Click(1690);  // debug set again
                       EXPECT_EQ(Type(d, row), "Error");
                       EXPECT_EQ(d.Checked(1007), 1);
                       d.Click(ui::IDOK);
                   }),
              1);
    // Starting from all the defaults and changing two entries shows that none of the other 56 keys
    // moved. The 5 is expected back as 5, although the list shows it as Error.
    Entries expected = ProcessingDefaults();
    expected["processing\\warnings|debug_unitUnknown"] = "2";
    expected["processing\\warnings|portUnused"] = "5";
    EXPECT_EQ(Stored(), expected);
}

TEST_F(ProcessingPage, ARowWithAValueNoButtonStandsForKeepsIt)
{
    // Row 0 is selected when the page opens, so the odd value meets the radio buttons straight
    // away.
    Store("processing\\warnings", "debug_algebraicVars", "5");
    EXPECT_EQ(Open(Processing,
                   [](DialogDriver& d) {
                       EXPECT_EQ(Type(d, 0), "Error");
                       // A sum of 0 means that none of the three buttons is set, although the list
                       // shows the row as Error.
                       EXPECT_EQ(d.Checked(1005) + d.Checked(1006) + d.Checked(1007), 0);
                       // Leaving the row and coming back makes the page update the buttons twice.
                       // Neither move may store a button's value over the 5.
                       d.ClickListItem(1486, 1);
                       d.ClickListItem(1486, 0);
                       d.Click(ui::IDOK);
                   }),
              1);
    EXPECT_EQ(Stored().at("processing\\warnings|debug_algebraicVars"), "5");
}

TEST_F(ProcessingPage, TheRadioButtonsFollowAKeyboardMove)
{
    EXPECT_EQ(Open(Processing,
                   [](DialogDriver& d) {
                       ui::CListCtrl& list = List(d);
                       const int row = Row(d, "Variable multiple set");
                       // The arrow keys move the selection without a click.
                       list.SetItemState(0, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
                       list.SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED,
                                         ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
                       // The debug default for this row is 2, so Error must be set although no
                       // click was reported.
                       EXPECT_EQ(d.Checked(1007), 1);
                       d.Click(1005);
                       EXPECT_EQ(Type(d, row), "Ignore");
                       // The click on Ignore must go to the newly selected row and leave row 0,
                       // selected before it, unchanged.
                       EXPECT_EQ(Type(d, 0), "Warning");
                       d.Click(ui::IDOK);
                   }),
              1);
    EXPECT_EQ(Stored().at("processing\\warnings|debug_variableMultipleSet"), "0");
    EXPECT_EQ(Stored().at("processing\\warnings|debug_algebraicVars"), "1");
}

TEST_F(ProcessingPage, RestoreDefaultRestoresBothSetsAndOptionsStayWithTheirSet)
{
    // The default is 2 in both sets. Each set gets a different wrong value, so a restore that
    // reached only one of them would show.
    Store("processing\\warnings", "inputUnused", "0");
    Store("processing\\warnings", "debug_inputUnused", "1");
    Store("processing", "debug_optimizationsMoves", "0");
    EXPECT_EQ(Open(Processing,
                   [](DialogDriver& d) {
                       const int row = Row(d, "Input is not used");
                       EXPECT_EQ(Type(d, row), "Warning");
                       EXPECT_EQ(d.Checked(1514), 0);
                       d.Click(1515);
                       EXPECT_EQ(Type(d, row), "Error");
                       EXPECT_EQ(d.Checked(1514), 1);
                       // The normal set was not on display when the defaults were restored; its
                       // stored 0 must have become Error as well.
                       d.Click(1690);
                       EXPECT_EQ(Type(d, row), "Error");
                       // A check box changed and OK at once: stored in the set shown.
                       d.Check(1002, false);
                       d.Click(ui::IDOK);
                   }),
              1);
    Entries expected = ProcessingDefaults();
    // Box 1002 is "optimizationsAlgebraic". The normal set was shown at OK, so the key without the
    // prefix changes and its debug twin keeps 1.
    expected["processing|optimizationsAlgebraic"] = "0";
    EXPECT_EQ(Stored(), expected);
}

TEST_F(ProcessingPage, AClickBesideTheTextsSelectsTheRowAtItsHeight)
{
    EXPECT_EQ(Open(Processing,
                   [](DialogDriver& d) {
                       ui::CListCtrl& list = List(d);
                       ui::Rect cell;
                       ASSERT_TRUE(list.GetItemRect(3, cell));
                       // The notification is built by hand to imitate a click that hit no item:
                       // the item is -1 and only the point tells where it was.
                       ui::NMITEMACTIVATE click;
                       click.hdr.hwndFrom = list.GetSafeHwnd();
                       click.hdr.idFrom = 1486;
                       click.hdr.code = ui::NM_CLICK;
                       click.iItem = -1;
                       // Well to the right of the cell and 2 pixels below its upper edge, so only
                       // the height can lead to row 3.
                       click.ptAction = {cell.right + 400, cell.top + 2};
                       // The list's parent handles the notification. SendMessage returns only
                       // after it has been handled, so passing the address of a local is enough.
                       list.GetParent()->SendMessage(ui::WM_NOTIFY, 1486, reinterpret_cast<ui::LPARAM>(&click));
                       EXPECT_EQ(d.Selection(1486), 3);
                       EXPECT_EQ(d.Checked(1006), 1);
                       d.PressEscape();
                   }),
              0);
}

// ---- the models and the Run Properties sheet ----

struct CloseCount : ModelEditor {
    // The count lives outside the editor because the model owns the editor through a unique_ptr,
    // so the test has no lasting hold on the object itself.
    explicit CloseCount(int& count) : closes(count) {}
    platform::HWND GetWindow() const override { return 0; }
    void RefreshValues() override {}
    void Close() override { ++closes; }
    int& closes;
};

// Adds a simulator with an integration method and one model using it, for the tests in which the
// sheet has to reach a model's own settings.
class SheetAndModels : public GeneralProperties {
protected:
    void SetUp() override
    {
        // The base comes first, so the private profile is in place before the simulator and the
        // model are made.
        GeneralProperties::SetUp();
        // Whatever other tests left in these global tables is removed, so that this fixture starts
        // with its own simulator alone.
        ClearAllIntegrationMethods();
        ClearAllSimulators();
        sim = CreateSimulator();
        SetIntegrationMethod(sim, CreateEulerMethod(sim));
        model = CreateModelWithSimulator("general", sim);
        ASSERT_GE(model, 0);
    }
    void TearDown() override
    {
        ClearModel(model);
        ClearAllIntegrationMethods();
        ClearAllSimulators();
        // The base is torn down last, in the reverse order of SetUp.
        GeneralProperties::TearDown();
    }
    int sim = -1, model = -1;
};

TEST_F(SheetAndModels, ModelWindowsCloseBeforeAndSettingsAreReadAgainAfterOk)
{
    int closes = 0;
    Model& m = *ModelFromIndex(model);
    // Set explicitly, so that the check box is known to start ticked and the click in the script
    // clears it.
    m.clearVarsAtStart = 1;
    // Cancel comes first, while the model still has its starting values of 15 and 1. After the OK
    // round they could no longer show that nothing had been read.
    for (bool ok : {false, true}) {
        // A new editor for each round, since the previous one was closed when the sheet opened.
        m.SetParameterEditor(std::make_unique<CloseCount>(closes));
        person.OnModal(kSheet, [&, ok](DialogDriver& d) {
            d.SetText(1362, "77");
            d.Click(1365);
            if (ok)
                d.Click(ui::IDOK);
            else
                d.PressEscape();
        });
        // This is the entry that also deals with the models: it closes their windows and makes
        // them read the profile again. The other tests call ShowGeneralPropertiesSheet, which they
        // use for the sheet alone.
        EXPECT_EQ(GeneralPropertiesDialog(Simulator), ok ? 1 : 0);
        EXPECT_EQ(m.updateAfterNPoints, ok ? 77 : 15);
        EXPECT_EQ(m.clearVarsAtStart, ok ? 0 : 1);
    }
    EXPECT_EQ(closes, 2);  // each opening closed the editor first
}

TEST_F(SheetAndModels, TheRunPropertiesButtonOpensTheSimulatorPage)
{
    person.OnModal("Run Properties", [](DialogDriver& d) {
        // The button opens the second sheet modally inside this script. The Escape below is
        // reached only after that sheet has closed.
        d.Click(1537);
        d.PressEscape();
    });
    person.OnModal(kSheet, [](DialogDriver& d) {
        EXPECT_EQ(d.PageTitles()[d.ActivePage()], "Simulator");
        d.SetText(1369, "12");
        d.Click(ui::IDOK);
    });
    SimSpecsDialog(model);
    EXPECT_EQ(person.ModalCaptions(), (std::vector<std::string>{"Run Properties", kSheet}));
    // The model has the new value although Run Properties itself was cancelled, because OK in the
    // inner sheet saves and applies on its own.
    EXPECT_EQ(ModelFromIndex(model)->maxVarsToShow, 12);
    EXPECT_EQ(Stored().at("GenSimProps|MaxVarsToShow"), "12");
    // A bad handle shows nothing.
    SimSpecsDialog(-1);
    // Neither a negative handle nor one past the existing models may open a window, so the count
    // of captions stays at the two from above.
    SimSpecsDialog(model + 100);
    EXPECT_EQ(person.ModalCaptions().size(), 2u);
}

// ---- pictures ----

TEST_F(GeneralProperties, PicturesOfEveryPage)
{
    // Gives the Processing picture a row that differs from the defaults.
    Store("processing\\warnings", "debug_unitUnknown", "2");
    EXPECT_EQ(Open(Editor,
                   [](DialogDriver& d) {
                       // File names in tab order, indexed by the position passed to SelectPage.
                       const std::vector<std::string> names{"editor", "autorecovery", "processing",
                                                            "units", "simulator", "linearization",
                                                            "plots", "codegeneration", "general"};
                       for (int page = 0; page < 9; ++page) {
                           EXPECT_TRUE(d.SelectPage(page));
                           // The test checks only that each picture could be saved; what the
                           // pictures show is not compared with anything.
                           EXPECT_TRUE(ui::SaveWindowPng(
                               d.Dialog(), plottest::PictureDir() + "/general_properties_" + names[page] + ".png"));
                       }
                       d.SelectPage(2);
                       // The page opens on the debug set, so a click is needed for an additional
                       // picture of the normal set.
                       d.Click(1690);
                       EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() +
                                                                     "/general_properties_processing_normal.png"));
                       d.PressEscape();
                   }),
              0);
}

}  // namespace
