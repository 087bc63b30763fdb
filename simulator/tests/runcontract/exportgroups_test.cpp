// The export groups beside the engine's and the model's, called from another
// thread while a model runs or runs a series: the plots' own settings, the
// 3-D plots, the linearisation, the series' results, the experiment, packing,
// C code, the external link and the mask host. Each with the run's handles
// (what would change what the run uses is refused with its neutral value,
// the rest waits for the run's hand-over or reads) and with refused handles
// and arguments. Nothing crashes, the run goes on and ends as a run does,
// and each group works again afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "simulator/codegen/ccodeexports.h"
#include "simulator/external/externalexports.h"
#include "simulator/linearisation/linearisationexports.h"
#include "simulator/maskhost/maskexports.h"
#include "simulator/multirun/multirunexports.h"
#include "simulator/packing/zipexports.h"
#include "simulator/scene3d/d3dplotexports.h"
#include "simulator/scene3d/modeld3dexports.h"
#include "simulator/tests/runcontract/runcontractfixture.h"

namespace {

using namespace runcontract;

// Goes into the refused-argument table where a number is expected: as the last argument of
// PlotManagerReadPlots, as both axis bounds of PlotSetCurveXAxisBounds and as one of the closing
// arguments of DetermineABCD.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A call of the table: `refused` when the contract refuses it while the
// model runs; `neutral` says the call gave its neutral value.
struct GroupCall {
    // Used only in the failure message, so two entries may carry the same name.
    const char* name;
    // Read only for the calls made with the run's handles, where a false result counts as a
    // failure only if this is set. The refused-argument loop ignores it and expects the neutral
    // value from each entry.
    bool refused;
    // Running this makes the call itself, so it has the call's side effects and is to be run once
    // per pass over the table. For an export whose result is not looked at it returns true after
    // the call, and the entry then shows only that the call came back.
    std::function<bool()> neutral;
};

// SetUp makes one handle for each group, the two tables build calls on those handles, and
// CallEverythingFromAnotherThread runs the tables while a run or series goes on.
// EachGroupActsAgain then uses the same handles once the model is idle, so a table entry must not
// destroy graph, curve, zip or mask.
class ExportGroups : public RunContractFixture {
protected:
    // Makes the handles before any run starts, since the tables and the checks after the run both
    // rely on them.
    void SetUp() override
    {
        RunContractFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, not from this one.
        // Without this test the lines below would go on with a model and plots that may not have
        // been made.
        if (HasFatalFailure()) return;
        graph = PlotManagerCreateGraphPlot(plots);
        // Creation answers -1 when it is refused, so any index from 0 up is a usable plot.
        ASSERT_GE(graph, 0);
        curve = PlotAddCurve(graph);
        ASSERT_GE(curve, 0);
        // Binds the curve to the model's own cell of T, so the curve calls made during the run
        // work on a curve tied to a variable of that run.
        PlotSetCurveYVariable(graph, curve, "T", GetMemorySpace(model, "T"));
        d3 = CreateD3DPlot(model);
        zip = CreateZipInterface();
        ASSERT_GE(zip, 0);
        // The packing interface gets the fixture's model and its model file from the start, so the
        // collect and pack calls in the table have something to work on even though they run
        // beside the simulation.
        SetZipInterfaceModel(zip, model);
        SetZipInterfaceFileName(zip, (dir / "cooling.l").string().c_str());
        // The plugin directory comes from the build as a string macro. The entry's name, block, is
        // the one that DllMaskGetIndexFromName looks up in the table.
        mask = DllMaskCreateEntry("block", (std::string(KVX_MASK_TEST_PLUGINS) + "/maskfull.so").c_str());
        // An index from 0 up says that the entry exists, not that its library loaded: an entry is
        // made in either case.
        ASSERT_GE(mask, 0);
    }
    // GoogleTest calls TearDown even when SetUp stopped at a failed assertion, so each handle may
    // still be -1 here.
    void TearDown() override
    {
        if (zip >= 0) ClearZipInterface(zip);
        // Needs no test for -1, because clearing that index is itself one of the calls in the
        // refused-argument table, which must do nothing.
        DllMaskClearEntry(mask);
        // The base comes last: the packing interface refers to the fixture's model, so it is
        // cleared while that model still exists.
        RunContractFixture::TearDown();
    }

    std::vector<GroupCall> RunHandleCalls();
    std::vector<GroupCall> RefusedArgumentCalls();

    // Runs both tables from top to bottom on a thread other than the one that started the run. A
    // failed entry is noted and the loop goes on, so one pass reports each call that misbehaved.
    void CallEverythingFromAnotherThread()
    {
        // Failures are gathered as text in the vector that OnAnotherThread hands in, and no
        // assertion is made inside the loop.
        OnAnotherThread([this](std::vector<std::string>& failures) {
            // The order of the two operands in the test below matters. The call sits in neutral(),
            // so testing refused first would skip the allowed calls and they would never be made
            // during the run.
            for (const GroupCall& c : RunHandleCalls())
                if (!c.neutral() && c.refused) failures.push_back(std::string(c.name) + " acted on the running model");
            // Here the refused flag plays no part: a bad handle or argument must give the neutral
            // value whether or not a model is running.
            for (const GroupCall& c : RefusedArgumentCalls())
                if (!c.neutral()) failures.push_back(std::string(c.name) + " took a refused handle or argument");
        });
    }

    // After the run: each group's changes act again.
    void EachGroupActsAgain()
    {
        // The title was also set during the run; this second change shows that the plot still
        // takes settings.
        SetPlotTitle(graph, "after");
        EXPECT_GE(PlotAddCurve(graph), 0);
        // Answers 1 when the label is set, against 0 for a refused plot handle. The curve is the
        // one made in SetUp, so this also shows that it outlived the calls made during the run.
        EXPECT_EQ(PlotSetCurveYAxisLabel(graph, curve, "T"), 1);
        // The same export is refused during the run. Here it must act, and the name read back is
        // the file's base name without directory or extension: renamed.exp in the test directory
        // gives renamed.
        SetExperimentName(model, (dir / "renamed.exp").string().c_str());
        char base[64] = "";
        GetExperimentName(model, base, sizeof base);
        EXPECT_STREQ(base, "renamed");
        // This call is expected to go through, so each result has its own array. The calls in the
        // tables, which must be refused, share one array or pass null pointers.
        double point = 0, initial[4] = {}, rates[4] = {}, a[4] = {}, b[4] = {}, c[4] = {}, d[4] = {};
        // The cells are looked up again after the run instead of being kept from before it, so the
        // linearisation gets addresses that are current.
        double* k = GetMemorySpace(model, "k");
        double* excess = GetMemorySpace(model, "excess");
        double in = 0, out = 0;
        // Must answer 1 now, where the same export had to answer 0 while the model ran. The last
        // log line is printed on failure because it may hold the reason.
        EXPECT_EQ(DetermineABCD(model, 0, &point, initial, rates, a, b, c, d, k, excess, &in, &out, 1e-6, 1e-6), 1)
            << simtest::LastLogLine();
        // Follows the linearisation that has just been made, and comes before the remaining checks
        // use the model again.
        AfterCalculationOfABCD(model, 0, 0, 0, 0, 0);
        // A refused model gives -1, so a value from 0 up shows that the export reached the model.
        // No particular type is expected, as this check serves both the single run and the series.
        EXPECT_EQ(GetMulrunType(model) >= 0, true);
        EXPECT_EQ(DllMaskSetQuilletIconText(mask, "icon"), 1);
        // Null is the neutral value of the text getters, so after the successful set above the
        // getter must return something else.
        EXPECT_NE(DllMaskGetQuilletIconText(mask), nullptr);
    }

    // -1 means not made. It is also what the create calls return on refusal, so TearDown can tell
    // from it whether there is anything to clear.
    int graph = -1, curve = -1, d3 = -1, zip = -1, mask = -1;
};

// Builds the calls made with valid handles. The entries run in the order written and share those
// handles, so what one leaves behind, such as a new plot or a changed axis, is there for the next.
// A new entry should be placed with that in mind.
std::vector<GroupCall> ExportGroups::RunHandleCalls()
{
    // The members are copied into locals so that the lambdas capture plain integers by value and
    // do not depend on the fixture object when they run later.
    const int mo = model, pm = plots, g = graph, cv = curve, p3 = d3, z = zip, mk = mask, s = sim;
    // The lambdas that use these paths capture the strings by value. The calls run after this
    // function has returned, so a captured reference or a stored c_str() pointer would dangle by
    // then.
    const std::string archive = (dir / "pack.zip").string(), experiment = (dir / "written.exp").string();
    // Wraps a call that the contract permits during a run. Its result is dropped and the entry
    // always yields true, so it cannot add a failure; what it tests is that the call returns and
    // that the run survives it.
    auto allowed = [](const char* name, std::function<void()> call) {
        // The inner lambda takes its own copy of call, because the parameter is gone once the
        // wrapper returns.
        return GroupCall{name, false, [call] {
                             call();
                             return true;
                         }};
    };
    // Static because its address is given to PlotSetCurveYVariable from a lambda that runs after
    // this function has returned. A plain local would leave the curve with a pointer into a dead
    // stack frame.
    static double cell = 0.0;
    std::vector<GroupCall> calls = {
        // The plots' own settings: each waits for the run's hand-over.
        allowed("PlotManagerCreateGraphPlot", [pm] { PlotManagerCreateGraphPlot(pm); }),
        allowed("PlotManagerCreateStepResponsePlot", [pm] { PlotManagerCreateStepResponsePlot(pm); }),
        allowed("PlotManagerCreateBodePlot", [pm] { PlotManagerCreateBodePlot(pm); }),
        allowed("PlotManagerCreateBodeGainPlot", [pm] { PlotManagerCreateBodeGainPlot(pm); }),
        allowed("PlotManagerCreateBodePhasePlot", [pm] { PlotManagerCreateBodePhasePlot(pm); }),
        allowed("PlotManagerCreatePoleZeroPlot", [pm] { PlotManagerCreatePoleZeroPlot(pm); }),
        allowed("PlotManagerCreateNyquistPlot", [pm] { PlotManagerCreateNyquistPlot(pm); }),
        allowed("PlotManagerCreateNicholsPlot", [pm] { PlotManagerCreateNicholsPlot(pm); }),
        allowed("PlotManagerCreateHistogram", [pm] { PlotManagerCreateHistogram(pm); }),
        allowed("PlotManagerClearGraphPlot",
                [pm] { PlotManagerClearGraphPlot(pm, PlotManagerGraphPlotIndex(pm, 1)); }),
        allowed("PlotManagerGraphPlotIndex", [pm] { PlotManagerGraphPlotIndex(pm, 0); }),
        allowed("PlotManagerD3DPlotIndex", [pm] { PlotManagerD3DPlotIndex(pm, 0); }),
        allowed("PlotManagerUpdateTitles", [pm] { PlotManagerUpdateTitles(pm, "new", "old"); }),
        allowed("ReadAllPlotDefaults", [] { ReadAllPlotDefaults(); }),
        allowed("PlotManagerWritePlots",
                [pm] {
                    // A stream in memory takes the written plots, so the call touches no file of
                    // the run; the text itself is not examined.
                    std::ostringstream out;
                    PlotManagerWritePlots(pm, &out, 3.3, "");
                }),
        {"PlotManagerReadPlots", true,
         [pm] {
             // The stream is empty and the list of made plots is local, so the entry leaves
             // nothing behind. The expected 0 is the value that a refused plot manager gives in
             // the other table too.
             std::istringstream in("");
             std::vector<int> made;
             return PlotManagerReadPlots(pm, &made, &in, 3.3) == 0;
         }},
        allowed("PlotManagerDescribePlots",
                [pm] {
                    std::vector<std::string> lines;
                    PlotManagerDescribePlots(pm, &lines);
                }),
        allowed("SetPlotTitle", [g] { SetPlotTitle(g, "during"); }),
        {"AddVariableToPlot", true, [mo, g] {
             // Marked as refused, but the export gives no result that is looked at here, so the
             // entry can only show that the call comes back. The other entries that end in a bare
             // return true work the same way.
             AddVariableToPlot("excess", mo, g);
             return true;
         }},
        allowed("PlotRegisterWindowHandle", [g] { PlotRegisterWindowHandle(g, 0); }),
        allowed("PlotSetBounds", [g] { PlotSetBounds(g, 0, 0, 300, 200); }),
        allowed("PlotAddCurve", [g] { PlotAddCurve(g); }),
        allowed("PlotSetCurveXVariable", [g, cv] { PlotSetCurveXVariable(g, cv, "time", nullptr); }),
        allowed("PlotSetCurveYVariable", [g, cv] { PlotSetCurveYVariable(g, cv + 1, "k", &cell); }),
        allowed("PlotSetCurveXAxisScaling", [g, cv] { PlotSetCurveXAxisScaling(g, cv, 1); }),
        allowed("PlotSetCurveYAxisScaling", [g, cv] { PlotSetCurveYAxisScaling(g, cv, 1); }),
        allowed("PlotSetCurveXAxisBounds", [g, cv] { PlotSetCurveXAxisBounds(g, cv, 0, 10); }),
        allowed("PlotSetCurveYAxisBounds", [g, cv] { PlotSetCurveYAxisBounds(g, cv, 0, 100); }),
        allowed("PlotSetCurveYAxisLabel", [g, cv] { PlotSetCurveYAxisLabel(g, cv, "T"); }),
        allowed("PlotSetSharedYAxis", [g] { PlotSetSharedYAxis(g, 1); }),
        allowed("PlotSetCurveColor", [g, cv] { PlotSetCurveColor(g, cv, 0xff); }),
        allowed("PlotSetCurveTickColor", [g, cv] { PlotSetCurveTickColor(g, cv, 0xff00); }),
        allowed("PlotSetCurveLineStyle", [g, cv] { PlotSetCurveLineStyle(g, cv, 2); }),
        allowed("PlotZoomInArea", [g] { PlotZoomInArea(g, 10, 10, 100, 100); }),
        allowed("PlotZoomOut", [g] { PlotZoomOut(g); }),
        allowed("PlotZoomNormal", [g] { PlotZoomNormal(g); }),
        allowed("PlotDistributeCurves", [g] { PlotDistributeCurves(g); }),
        allowed("PlotMove", [g] { PlotMove(g, 3, 4); }),
        allowed("PlotRedraw", [g] { PlotRedraw(g); }),
        allowed("ActivateFromClickedPoint", [g] { ActivateFromClickedPoint(0, 20, 20, g); }),
        allowed("GetClosestData",
                [g] {
                    // The four outputs are locals that nobody reads: whether a data point lies
                    // near pixel 50, 50 depends on how far the run has come, so no value could be
                    // expected.
                    double x = 0, y = 0;
                    int px = 0, py = 0;
                    GetClosestData(g, 50, 50, &x, &y, &px, &py);
                }),
        allowed("HasNumericalValuesDialog", [] { HasNumericalValuesDialog(); }),
        allowed("ScrollNumericalValuesDialog", [] { ScrollNumericalValuesDialog(1); }),
        allowed("DestroyNumericalValuesDialog", [] { DestroyNumericalValuesDialog(); }),
        {"GetPlotProperties", true, [g, mo] { return GetPlotProperties(g, mo) == 0; }},
        allowed("ActivateFromDoubleClickedPoint", [g, mo] { ActivateFromDoubleClickedPoint(0, 5000, 5000, g, mo); }),
        allowed("StartDragRectangle", [] { StartDragRectangle(0, 0, 0, 10, 10); }),
        allowed("DragRectangle", [] { DragRectangle(0, 0, 0, 12, 12); }),
        // The 3-D plots.
        allowed("PlotManagerCreateD3DPlot", [pm] { PlotManagerCreateD3DPlot(pm); }),
        allowed("PlotManagerClearD3DPlot",
                [pm] { PlotManagerClearD3DPlot(pm, PlotManagerD3DPlotIndex(pm, 1)); }),
        allowed("PlotRegisterD3DWindowHandle", [p3] { PlotRegisterD3DWindowHandle(p3, 0); }),
        allowed("PlotD3DPlotSetBounds", [p3] { PlotD3DPlotSetBounds(p3, 0, 0, 40, 30); }),
        allowed("PlotDrawD3DPlot", [p3] { PlotDrawD3DPlot(p3); }),
        allowed("PlotActivateD3DPlot", [p3] { PlotActivateD3DPlot(p3, 1); }),
        allowed("PlotD3DPlotMoveScene", [p3] { PlotD3DPlotMoveScene(p3, 1, 1, 0, 0); }),
        allowed("PlotD3DPlotNextCamera", [p3] { PlotD3DPlotNextCamera(p3); }),
        allowed("RegisterD3DPlotWindowHandle", [mo, p3] { RegisterD3DPlotWindowHandle(mo, p3, 0); }),
        allowed("D3DPlotSetBounds", [mo, p3] { D3DPlotSetBounds(mo, p3, 0, 0, 40, 30); }),
        allowed("DrawD3DPlot", [mo, p3] { DrawD3DPlot(mo, p3); }),
        allowed("ActivateD3DPlot", [mo, p3] { ActivateD3DPlot(mo, p3, 1); }),
        allowed("D3DPlotNextCamera", [mo, p3] { D3DPlotNextCamera(mo, p3); }),
        allowed("GetNthD3DPlotId", [mo] { GetNthD3DPlotId(mo, 0); }),
        allowed("D3DPlotMoveScene", [mo, p3] { D3DPlotMoveScene(mo, p3, 1, 1, 0, 0); }),
        allowed("D3DPlotPick", [mo, p3] { D3DPlotPick(mo, p3, 5, 5); }),
        allowed("CreateD3DPlot", [mo] { CreateD3DPlot(mo); }),
        {"GetD3DPlotProperties", true, [mo, p3] {
             // Mind the argument order: this export takes the plot first and the model second, the
             // reverse of DrawD3DPlot and the other calls that take both.
             GetD3DPlotProperties(p3, mo);
             return true;
         }},
        allowed("ClearD3DPlot", [mo] { ClearD3DPlot(mo, GetNthD3DPlotId(mo, 1)); }),
        // The linearisation perturbs the model's cells: refused.
        {"DetermineABCD", true,
         [mo] {
             // One array fills all seven array arguments at once. That is enough for a call that
             // must be refused, but not for one that really computes, where the results would
             // overwrite each other.
             double v[8] = {}, in = 0, out = 0;
             // The lookup may give null, in which case the local stands in, so the entry tests the
             // refusal by the run and not a null argument.
             double* k = GetMemorySpace(mo, "k");
             return DetermineABCD(mo, 0, v, v, v, v, v, v, v, k ? k : &in, &out, &in, &out, 1e-6, 1e-6) == 0;
         }},
        {"DetermineDiscreteABCD", true,
         [mo] {
             // As for DetermineABCD, with one more argument at the end. Both cell arguments are
             // locals here, so no cell of the model is named.
             double v[8] = {}, in = 0, out = 0;
             return DetermineDiscreteABCD(mo, 0, v, v, v, v, v, v, v, &in, &out, &in, &out, 1e-6, 1e-6, 0) ==
                    0;
         }},
        {"DetermineS", true,
         [mo] {
             double v[8] = {};
             return DetermineS(mo, 0, v, 1, 1, v) == 0;
         }},
        {"AfterCalculationOfABCD", true, [mo] {
             // Called although the linearisation calls above were refused, so there is nothing for
             // it to finish. It must leave the running model alone all the same.
             AfterCalculationOfABCD(mo, 0, 0, 0, 0, 0);
             return true;
         }},
        // The series' results: reads under the hand-over; what makes plots
        // or opens a dialog on them is refused.
        allowed("GetMulrunType", [mo] { GetMulrunType(mo); }),
        allowed("GetMulrunResultVariable", [mo] { GetMulrunResultVariable(mo); }),
        allowed("GetNthMulrunParameter", [mo] { GetNthMulrunParameter(mo, 0); }),
        allowed("GetMulrunMinResultVariableValue", [mo] { GetMulrunMinResultVariableValue(mo); }),
        allowed("GetMulrunMaxResultVariableValue", [mo] { GetMulrunMaxResultVariableValue(mo); }),
        allowed("GetMulrunOptimumResultVariableValue", [mo] { GetMulrunOptimumResultVariableValue(mo); }),
        allowed("GetMulrunMeanResultVariableValue", [mo] { GetMulrunMeanResultVariableValue(mo); }),
        allowed("GetMulrunDeviationResultVariableValue", [mo] { GetMulrunDeviationResultVariableValue(mo); }),
        allowed("GetNthMulrunMinResultParameterValue", [mo] { GetNthMulrunMinResultParameterValue(mo, 0); }),
        allowed("GetNthMulrunMaxResultParameterValue", [mo] { GetNthMulrunMaxResultParameterValue(mo, 0); }),
        allowed("GetNthMulrunOptimumResultParameterValue",
                [mo] { GetNthMulrunOptimumResultParameterValue(mo, 0); }),
        allowed("GetNthMulrunMeanResultParameterValue", [mo] { GetNthMulrunMeanResultParameterValue(mo, 0); }),
        allowed("GetNthMulrunDeviationResultParameterValue",
                [mo] { GetNthMulrunDeviationResultParameterValue(mo, 0); }),
        {"CreateHistogram", true, [mo] { return CreateHistogram(mo) == -1; }},
        {"SetHistogram", true, [mo, g] {
             // The plot is the graph made in SetUp, not a histogram, and that same graph must
             // still take curves after the run.
             SetHistogram(mo, g, 0);
             return true;
         }},
        {"ClearHistogram", true, [mo, g] {
             ClearHistogram(mo, g, 0);
             return true;
         }},
        {"CreateMultipleRunMatlabPlot", true, [mo] {
             CreateMultipleRunMatlabPlot(mo);
             return true;
         }},
        {"MultipleRunDialog", true, [mo] {
             MultipleRunDialog(mo, 0);
             return true;
         }},
        {"MultipleRunResultsDialog", true, [mo] {
             MultipleRunResultsDialog(mo);
             return true;
         }},
        {"ShowMulrunResultsDialog", true, [mo] {
             ShowMulrunResultsDialog(mo);
             return true;
         }},
        // The experiment: what names the files the run reads and writes, or
        // changes its method, is refused; writing waits for the idle model.
        {"SetExperimentName", true,
         [mo, experiment] {
             // The export returns nothing, so the refusal is checked by reading the name back: if
             // the file name now contains written.exp, the change went through and the entry
             // fails.
             SetExperimentName(mo, experiment.c_str());
             // A std::string must not be built from a null pointer, so null becomes an empty
             // string, which counts as not renamed.
             std::string file = GetExperimentFileName(mo) ? GetExperimentFileName(mo) : "";
             return file.find("written.exp") == std::string::npos;
         }},
        {"ClearExperiment", true, [mo] {
             // Also without a result, so the file name is the witness: a clear that went through
             // would leave it null or empty. This relies on the model having an experiment file
             // name before the call.
             ClearExperiment(mo);
             const char* file = GetExperimentFileName(mo);
             // The pointer is tested before its first character is read, so null counts as cleared
             // instead of being dereferenced.
             return file && *file;
         }},
        {"WriteExperiment", true, [mo, experiment] { return WriteExperiment(mo, experiment.c_str()) == 0; }},
        {"ExperimentSave", true, [mo] { return ExperimentSave(mo) == 0; }},
        {"ExperimentSaveAs", true, [mo] { return ExperimentSaveAs(mo) == 0; }},
        {"CheckForExperimentSave", true, [mo] { return CheckForExperimentSave(mo) == 0; }},
        {"SetDataFileToWrite", true, [mo] { return SetDataFileToWrite(mo, "other.n") == 0; }},
        {"LoadRunSpecs", true, [s, experiment] { return LoadRunSpecs(s, experiment.c_str()) == 0; }},
        allowed("GetUnmatchedExperimentNames", [mo] { GetUnmatchedExperimentNames(mo); }),
        allowed("GetDataFileToWrite", [mo] { GetDataFileToWrite(mo); }),
        allowed("GetDataFileError", [mo] { GetDataFileError(mo); }),
        allowed("ExperimentToClipboardFromWindowHandle", [mo] { ExperimentToClipboardFromWindowHandle(mo, 0); }),
        // Packing reads the model's files; it answers the model's stop.
        allowed("CreateZipInterface", [] { ClearZipInterface(CreateZipInterface()); }),
        allowed("SetZipInterfaceModel", [z, mo] { SetZipInterfaceModel(z, mo); }),
        allowed("SetZipInterfaceFileName", [z] { SetZipInterfaceFileName(z, "cooling.l"); }),
        allowed("CollectZipInterfaceInformation", [z] { CollectZipInterfaceInformation(z); }),
        allowed("AddZipInterfaceFileNameCombination",
                [z] { AddZipInterfaceFileNameCombination(z, "extra.txt", "/nonexistent/extra.txt"); }),
        allowed("ZipInterfacePack", [z, archive] { ZipInterfacePack(z, archive.c_str()); }),
        allowed("ZipInterfaceUnPack", [z] { ZipInterfaceUnPack(z, "/nonexistent/none.zip"); }),
        allowed("ZipInterfaceGetModelFilename", [z] { ZipInterfaceGetModelFilename(z); }),
        // C code: generation reads the model's lists, refused while it runs.
        allowed("AddCCodeKeyword", [mo] { AddCCodeKeyword(mo, "Author", "test"); }),
        {"ShowCCodeDialog", true, [mo] { return ShowCCodeDialog(mo) == 0; }},
        allowed("GetCCodeSubmodelName", [mo] { GetCCodeSubmodelName(mo); }),
        allowed("GetCCodeNewLineCharacter", [mo] { GetCCodeNewLineCharacter(mo); }),
        {"GenerateCCode", true, [mo] { return GenerateCCode(mo) == 0; }},
        // The external link a run may go through.
        {"MakeExternalConnection", true, [mo] { return MakeExternalConnection(mo) == 0; }},
        {"DisconnectExternalConnection", true, [mo] {
             // Gives no result to compare. That this refusal is reported is checked in
             // AChangeOfTheRunsFilesOrLinkSaysWhy.
             DisconnectExternalConnection(mo);
             return true;
         }},
        allowed("PumpExternalConnections", [] { PumpExternalConnections(0); }),
        // The mask host has nothing of a run.
        allowed("DllMaskGetIndexFromName", [] { DllMaskGetIndexFromName("block"); }),
        allowed("DllMaskRegisterReadyMessage", [mk] { DllMaskRegisterReadyMessage(mk, 0, 0, 0, 0); }),
        allowed("DllMaskSetQuilletIconText", [mk] { DllMaskSetQuilletIconText(mk, "i"); }),
        allowed("DllMaskSetQuilletTypeText", [mk] { DllMaskSetQuilletTypeText(mk, "t"); }),
        allowed("DllMaskSetQuilletHeadingText", [mk] { DllMaskSetQuilletHeadingText(mk, "h"); }),
        allowed("DllMaskSetQuilletImplementationText", [mk] { DllMaskSetQuilletImplementationText(mk, "x"); }),
        allowed("DllMaskGetQuilletIconText", [mk] { DllMaskGetQuilletIconText(mk); }),
        allowed("DllMaskGetQuilletTypeText", [mk] { DllMaskGetQuilletTypeText(mk); }),
        allowed("DllMaskGetQuilletHeadingText", [mk] { DllMaskGetQuilletHeadingText(mk); }),
        allowed("DllMaskGetQuilletImplementationText", [mk] { DllMaskGetQuilletImplementationText(mk); }),
        allowed("DllMaskGetFullQuilletText", [mk] { DllMaskGetFullQuilletText(mk); }),
        allowed("DllMaskGetPasteInParent", [mk] { DllMaskGetPasteInParent(mk); }),
        allowed("DllMaskShowEditor", [mk] { DllMaskShowEditor(mk); }),
        allowed("DllMaskCloseEditor", [mk] { DllMaskCloseEditor(mk); }),
    };
    return calls;
}

// Builds the calls that must be turned away for their arguments. Some have a bad handle; others
// have a good one with a bad index, a null pointer or a number out of range, so that the check of
// the later arguments is reached as well.
std::vector<GroupCall> ExportGroups::RefusedArgumentCalls()
{
    // Indices well past what each table holds when the calls are built: a count of 1 gives 1001.
    // The margin keeps them invalid even though the other table has created plots shortly before.
    // Where no count is at hand the entries use -1 or 1 << 20, which is 1048576.
    const int badPlots = PlotManagerTable.Count() + 1000, badModel = ModelTable.Count() + 1000;
    // For exports whose result is not looked at: the entry passes as soon as the call returns, so
    // it guards against a crash or a hang.
    auto nothing = [](const char* name, std::function<void()> call) {
        return GroupCall{name, true, [call] {
                             call();
                             return true;
                         }};
    };
    // Copied so that the lambdas can capture them by value; they are the valid handles used with a
    // bad second argument.
    const int g = graph, mo = model;
    return {
        {"PlotManagerCreateGraphPlot", true, [=] { return PlotManagerCreateGraphPlot(badPlots) == -1; }},
        {"PlotManagerCreateHistogram", true, [] { return PlotManagerCreateHistogram(-1) == -1; }},
        nothing("PlotManagerClearGraphPlot", [] { PlotManagerClearGraphPlot(-1, 1 << 20); }),
        {"PlotManagerGraphPlotIndex", true, [=] { return PlotManagerGraphPlotIndex(badPlots, 0) == -1; }},
        nothing("PlotManagerUpdateTitles", [] { PlotManagerUpdateTitles(-1, nullptr, nullptr); }),
        {"PlotManagerWritePlots", true, [=] { return PlotManagerWritePlots(badPlots, nullptr, 3.3, nullptr) == -1; }},
        {"PlotManagerReadPlots", true, [] { return PlotManagerReadPlots(-1, nullptr, nullptr, kNaN) == 0; }},
        nothing("PlotManagerDescribePlots", [] { PlotManagerDescribePlots(-1, nullptr); }),
        nothing("SetPlotTitle", [] { SetPlotTitle(1 << 20, nullptr); }),
        nothing("AddVariableToPlot", [=] { AddVariableToPlot(nullptr, badModel, -5); }),
        {"PlotAddCurve", true, [] { return PlotAddCurve(-1) == -1; }},
        nothing("PlotSetCurveXVariable", [g] { PlotSetCurveXVariable(g, 1 << 20, nullptr, nullptr); }),
        nothing("PlotSetCurveYVariable", [g] { PlotSetCurveYVariable(g, -1, "T", nullptr); }),
        nothing("PlotSetCurveXAxisScaling", [g] { PlotSetCurveXAxisScaling(g, 0, 99); }),
        nothing("PlotSetCurveXAxisBounds", [g] { PlotSetCurveXAxisBounds(g, -3, kNaN, kNaN); }),
        {"PlotSetCurveYAxisLabel", true, [] { return PlotSetCurveYAxisLabel(-1, 0, nullptr) == 0; }},
        nothing("PlotSetCurveLineStyle", [g] { PlotSetCurveLineStyle(g, 0, 99); }),
        nothing("PlotZoomInArea", [] { PlotZoomInArea(-1, 0, 0, 0, 0); }),
        {"PlotDistributeCurves", true, [] { return PlotDistributeCurves(1 << 20) == 0; }},
        {"PlotMove", true, [] { return PlotMove(-1, 1, 1) == 0; }},
        nothing("PlotRedraw", [] { PlotRedraw(-1); }),
        nothing("DrawFromDC", [g] { DrawFromDC(g, nullptr); }),
        {"GetClosestData", true, [] { return GetClosestData(-1, 0, 0, nullptr, nullptr, nullptr, nullptr) == 0; }},
        {"GetPlotProperties", true, [=] { return GetPlotProperties(-1, badModel) == 0; }},
        {"PlotManagerCreateD3DPlot", true, [=] { return PlotManagerCreateD3DPlot(badPlots) == -1; }},
        nothing("PlotManagerClearD3DPlot", [] { PlotManagerClearD3DPlot(-1, -1); }),
        nothing("PlotD3DPlotSetBounds", [] { PlotD3DPlotSetBounds(1 << 20, 0, 0, -5, -5); }),
        nothing("PlotDrawD3DPlot", [] { PlotDrawD3DPlot(-1); }),
        {"CreateD3DPlot", true, [=] { return CreateD3DPlot(badModel) == -1; }},
        nothing("ClearD3DPlot", [=] { ClearD3DPlot(badModel, -1); }),
        nothing("D3DPlotSetBounds", [=] { D3DPlotSetBounds(mo, 1 << 20, 0, 0, 1, 1); }),
        {"GetNthD3DPlotId", true, [=] { return GetNthD3DPlotId(badModel, 0) == -1; }},
        nothing("GetD3DPlotProperties", [=] { GetD3DPlotProperties(-1, badModel); }),
        {"DetermineABCD", true,
         [=] {
             // Everything but the second argument is unusable at once: the model, the pointers,
             // and the closing NaN and -1. The export has to answer 0 without following any of the
             // pointers.
             return DetermineABCD(badModel, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, kNaN, -1) == 0;
         }},
        {"DetermineS", true, [] { return DetermineS(-1, 0, nullptr, -1, -1, nullptr) == 0; }},
        nothing("AfterCalculationOfABCD", [=] { AfterCalculationOfABCD(badModel, 0, 0, 0, 0, 0); }),
        {"GetMulrunType", true, [=] { return GetMulrunType(badModel) == -1; }},
        {"GetMulrunResultVariable", true, [] { return GetMulrunResultVariable(-1) == nullptr; }},
        {"GetNthMulrunParameter", true, [=] { return GetNthMulrunParameter(mo, -1) == nullptr; }},
        {"GetNthMulrunMeanResultParameterValue", true,
         [=] { return GetNthMulrunMeanResultParameterValue(mo, 1 << 20) == 0.0; }},
        {"CreateHistogram", true, [] { return CreateHistogram(-1) == -1; }},
        nothing("SetHistogram", [=] { SetHistogram(badModel, -1, -1); }),
        {"WriteExperiment", true, [=] { return WriteExperiment(badModel, nullptr) == 0; }},
        {"LoadExperiment", true, [=] { return LoadExperiment(badModel, nullptr) == -1; }},
        {"SetDataFileToWrite", true, [=] { return SetDataFileToWrite(mo, nullptr) == 0; }},
        {"LoadRunSpecs", true, [] { return LoadRunSpecs(-1, nullptr) == 0; }},
        nothing("SetExperimentName", [=] { SetExperimentName(badModel, nullptr); }),
        nothing("ClearExperiment", [] { ClearExperiment(-1); }),
        {"GetDataFileToWrite", true, [] { return GetDataFileToWrite(-1) == nullptr; }},
        nothing("ClearZipInterface", [] { ClearZipInterface(1 << 20); }),
        nothing("SetZipInterfaceModel", [=] { SetZipInterfaceModel(-1, badModel); }),
        nothing("SetZipInterfaceFileName", [] { SetZipInterfaceFileName(-1, nullptr); }),
        {"CollectZipInterfaceInformation", true, [] { return CollectZipInterfaceInformation(-1) == 0; }},
        nothing("AddZipInterfaceFileNameCombination",
                [] { AddZipInterfaceFileNameCombination(-1, nullptr, nullptr); }),
        {"ZipInterfacePack", true, [] { return ZipInterfacePack(-1, nullptr) == 0; }},
        {"ZipInterfaceUnPack", true, [] { return ZipInterfaceUnPack(-1, nullptr) == 0; }},
        nothing("AddCCodeKeyword", [=] { AddCCodeKeyword(badModel, nullptr, nullptr); }),
        {"GenerateCCode", true, [=] { return GenerateCCode(badModel) == 0; }},
        {"MakeExternalConnection", true, [=] { return MakeExternalConnection(badModel) == 0; }},
        nothing("DisconnectExternalConnection", [] { DisconnectExternalConnection(-1); }),
        nothing("PumpExternalConnections", [] { PumpExternalConnections(-5); }),
        // An entry whose library did not load is made all the same.
        nothing("DllMaskCreateEntry", [] { DllMaskClearEntry(DllMaskCreateEntry(nullptr, nullptr)); }),
        {"DllMaskGetIndexFromName", true, [] { return DllMaskGetIndexFromName(nullptr) < 0; }},
        {"DllMaskSetQuilletIconText", true, [] { return DllMaskSetQuilletIconText(-1, nullptr) == 0; }},
        {"DllMaskGetFullQuilletText", true, [] { return DllMaskGetFullQuilletText(1 << 20) == nullptr; }},
        nothing("DllMaskClearEntry", [] { DllMaskClearEntry(-1); }),
        nothing("DllMaskShowEditor", [] { DllMaskShowEditor(1 << 20); }),
    };
}

// Covers a single run. The helper has the run going while the calls are made, and the groups are
// tried again only afterwards.
TEST_F(ExportGroups, EveryCallDuringARunLeavesTheRunWhole)
{
    // If the helper fails fatally the test ends here. Otherwise the checks below could meet a
    // model that is still running and fail for that reason alone.
    ASSERT_NO_FATAL_FAILURE(CallDuringARun([this] { CallEverythingFromAnotherThread(); }));
    EachGroupActsAgain();
}

// The same calls beside a series of runs, where the multiple-run getters are asked for results
// while the series is still producing them.
TEST_F(ExportGroups, EveryCallDuringASeriesLeavesTheSeriesWhole)
{
    ASSERT_NO_FATAL_FAILURE(CallDuringASeries([this] { CallEverythingFromAnotherThread(); }));
    // Renaming the experiment and linearising are both refused while the model is busy, so this
    // must come after the series has ended.
    EachGroupActsAgain();
}

// The changes newly refused say which export and which model.
TEST_F(ExportGroups, AChangeOfTheRunsFilesOrLinkSaysWhy)
{
    // The run has to be under way before the changes are tried, since it is the running model that
    // makes them refusable.
    ASSERT_NO_FATAL_FAILURE(Start([&] { return StartSimulation(model, &Ended); }));
    // Each pair ties an export's name to a call with a valid handle, so the run is the only ground
    // for refusal that the message can give. The file names need not exist, because a refused call
    // does not get as far as opening them.
    EachChangeSaysWhy({
        {"SetExperimentName", [&] { SetExperimentName(model, "elsewhere.exp"); }},
        {"ClearExperiment", [&] { ClearExperiment(model); }},
        {"SetDataFileToWrite", [&] { SetDataFileToWrite(model, "other.n"); }},
        {"LoadRunSpecs", [&] { LoadRunSpecs(sim, "elsewhere.exp"); }},
        {"DisconnectExternalConnection", [&] { DisconnectExternalConnection(model); }},
        {"MakeExternalConnection", [&] { MakeExternalConnection(model); }},
    });
    // Ends the run that this test started itself and checks that its end is reported once, which
    // also shows that the refused changes did not stop it earlier.
    ASSERT_NO_FATAL_FAILURE(StopAndSeeOneEnd());
}

}  // namespace
