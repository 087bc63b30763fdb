// The B-spline plug-in as the front end and a simulation use it: loaded by
// the mask-editor host from the host's folder and edited through the UI
// layer (with pictures of the editor), then called by a model's "dll"
// instructions through the engine while it learns a function.

#include <cmath>
#include <thread>
#include <string>
#include <vector>

#include "kernelrun.h"
#include "networkhost.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/tabctrl.h"

namespace {

using namespace nettest;
using ui::DialogDriver;

enum : int {
    kTab = 1000, kAddInput = 1001, kDeleteInput = 1002, kInputName = 1003, kRegions = 1004, kLower = 1005,
    kUpper = 1006, kSplines = 1007, kAddRegion = 1009, kDeleteRegion = 1010, kSplit = 1011, kOrder = 1012,
    kName = 1015, kRate = 1016, kRegularization = 1017, kWidth = 1018, kAfterLeaving = 1026, kSelect = 1027
};

class BSplinePlugin : public NetworkHost {
protected:
    BSplinePlugin() : NetworkHost(KVX_BSPLINE_PLUGIN, "Korvex BSpline Editor") {}
    static std::vector<std::string> Row(DialogDriver& d, int row)
    {
        auto* list = dynamic_cast<ui::CListCtrl*>(d.Control(kRegions));
        std::vector<std::string> texts;
        for (int c = 0; list && c < 4; ++c) texts.push_back(list->GetItemText(row, c));
        return texts;
    }
    using Texts = std::vector<std::string>;
};

TEST_F(BSplinePlugin, DefaultTextsComeFromThePlugin)
{
    EXPECT_EQ(Text(DllMaskGetQuilletTypeText(h)),
              "type BSplineNetwork\n ports\nsignal in error;\nsignal in Input1;\nsignal out output;\nend;\n");
    const std::string text = Text(DllMaskGetQuilletImplementationText(h));
    EXPECT_TRUE(Contains(text, "\tbsplineId = dll('bspline.dll', 'BSplineInit', initInputs);\n")) << text;
    EXPECT_TRUE(Contains(Text(DllMaskGetQuilletIconText(h)), "icon bg\n  figures\n"));
    // No heading getter: the host answers with the text it was given.
    DllMaskSetQuilletHeadingText(h, "block Net");
    EXPECT_EQ(Text(DllMaskGetQuilletHeadingText(h)), "block Net");
}

TEST_F(BSplinePlugin, EditingRegionsInputsAndNames)
{
    DllMaskShowEditor(h);
    ui::CDialog* editor = Editor();
    ASSERT_NE(editor, nullptr);
    DialogDriver d(*editor);
    EXPECT_EQ(d.Count(kTab), 1);
    EXPECT_EQ(d.ItemText(kTab, 0), "Input1");
    EXPECT_EQ(Row(d, 0), (Texts{"1", "0", "100", "10"}));
    EXPECT_EQ(d.Text(kOrder), "1");
    EXPECT_FALSE(d.Enabled(kWidth));
    EXPECT_TRUE(d.Check(kRegularization));
    EXPECT_TRUE(d.Enabled(kWidth));

    // Add a region, then edit the first one's Upper past the second's:
    // the second is pushed along when the focus moves on.
    EXPECT_TRUE(d.Click(kAddRegion));
    EXPECT_EQ(d.Count(kRegions), 2);
    EXPECT_EQ(d.Selection(kRegions), 1);
    EXPECT_EQ(Row(d, 1), (Texts{"2", "100", "200", "10"}));
    EXPECT_TRUE(d.ClickListItem(kRegions, 0));
    EXPECT_EQ(d.Text(kUpper), "100");
    EXPECT_TRUE(d.Enter(kUpper, "250"));
    EXPECT_TRUE(d.Focus(kLower));
    EXPECT_EQ(Row(d, 1), (Texts{"2", "250", "250", "10"}));
    // Split the first region of 10 splines.
    EXPECT_TRUE(d.Click(kSplit));
    EXPECT_EQ(d.Count(kRegions), 3);
    EXPECT_EQ(Row(d, 0), (Texts{"1", "0", "125", "5"}));
    EXPECT_EQ(Row(d, 1), (Texts{"2", "125", "250", "5"}));
    EXPECT_EQ(d.Selection(kRegions), 1);
    EXPECT_TRUE(d.Click(kDeleteRegion));
    EXPECT_EQ(Row(d, 0), (Texts{"1", "0", "250", "5"}));
    EXPECT_EQ(Row(d, 1), (Texts{"2", "250", "250", "10"}));

    // A second input, with its own tab and default region.
    EXPECT_TRUE(d.Click(kAddInput));
    EXPECT_EQ(d.Count(kTab), 2);
    EXPECT_EQ(d.Selection(kTab), 1);
    EXPECT_EQ(d.Text(kInputName), "Input2");
    EXPECT_EQ(Row(d, 0), (Texts{"1", "0", "100", "10"}));
    EXPECT_TRUE(d.Enter(kInputName, "wind speed"));
    EXPECT_TRUE(d.Enter(kOrder, "3"));
    EXPECT_TRUE(d.Check(kSelect));
    EXPECT_TRUE(d.Focus(kRate));
    EXPECT_EQ(d.ItemText(kTab, 1), "wind speed");
    EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("bspline_editor")));
    EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});

    // OK refuses names that cannot go into the model text.
    EXPECT_TRUE(d.Click(ui::IDOK));
    ASSERT_EQ(person.MessageTexts().size(), 1u);
    EXPECT_EQ(person.MessageTexts()[0], "Input name \"wind speed\" is not valid\nbecause it contains white space");
    EXPECT_EQ(person.Messages()[0].caption, "BSpline Message");
    EXPECT_TRUE(editor->IsWindowVisible());
    EXPECT_TRUE(d.Enter(kInputName, "wind"));
    EXPECT_TRUE(d.Enter(kName, "Plant's"));
    EXPECT_TRUE(d.Click(ui::IDOK));
    ASSERT_EQ(person.MessageTexts().size(), 2u);
    EXPECT_EQ(person.MessageTexts()[1], "Network name \"Plant's\" is not valid\nbecause it is not made of letters, "
                                        "digits and underscores beginning with a letter");
    // An order out of range keeps the dialog open with the framework's text.
    EXPECT_TRUE(d.Enter(kName, "Plant"));
    EXPECT_TRUE(d.Enter(kOrder, "26"));
    EXPECT_TRUE(d.Click(ui::IDOK));
    ASSERT_EQ(person.MessageTexts().size(), 3u);
    EXPECT_EQ(person.MessageTexts()[2], "Please enter an integer between 1 and 25.");
    EXPECT_EQ(Pump(), 0);
    EXPECT_TRUE(d.Enter(kOrder, "3"));
    EXPECT_TRUE(d.Click(ui::IDOK));
    EXPECT_FALSE(editor->IsWindowVisible());
    EXPECT_EQ(Pump(), 1);

    EXPECT_EQ(Text(DllMaskGetQuilletTypeText(h)), "type BSplineNetwork\n ports\nsignal in error;\nsignal in Input1;\n"
                                                  "signal in wind;\nsignal in learnSelectInput;\nsignal out output;\nend;\n");
    const std::string text = Text(DllMaskGetQuilletImplementationText(h));
    EXPECT_TRUE(Contains(text, "\tstring bsplinename = 'Plant';\n")) << text;
    EXPECT_TRUE(Contains(text, "\tinitInputs[9] = 2;\n\tinitInputs[10] = 0;\n\tinitInputs[11] = 5;\n\tinitInputs[12] = 250;\n"
                               "\tinitInputs[13] = 10;\n\tinitInputs[14] = 250;\n\tinitInputs[15] = 1;\n"));
    EXPECT_TRUE(Contains(text, "NetworkOrder\t3\n"));
    EXPECT_TRUE(Contains(text, "Regularization\t1\n"));
    DllMaskCloseEditor(h);
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(BSplinePlugin, CancelLeavesTheModelAndDeletingEveryInputEmptiesTheTabs)
{
    const std::string before = Text(DllMaskGetQuilletImplementationText(h));
    DllMaskShowEditor(h);
    DllMaskShowEditor(h);
    int editors = 0;
    for (ui::CDialog* dialog : ui::OpenDialogs()) editors += dialog->Caption() == "Korvex BSpline Editor";
    EXPECT_EQ(editors, 1);
    DialogDriver d(*Editor());
    EXPECT_TRUE(d.Click(kDeleteInput));
    EXPECT_EQ(d.Count(kTab), 0);
    EXPECT_FALSE(d.Enabled(kInputName));
    EXPECT_FALSE(d.Enabled(kAddRegion));
    EXPECT_FALSE(d.Enabled(kSplit));
    EXPECT_TRUE(d.Check(kAfterLeaving));
    EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("bspline_editor_without_inputs")));
    EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
    EXPECT_TRUE(d.Click(ui::IDCANCEL));
    EXPECT_EQ(Pump(), 0);
    EXPECT_EQ(Text(DllMaskGetQuilletImplementationText(h)), before);
    DllMaskCloseEditor(h);
}

// y = sin(x) on x = 3 + 3 sin(0.7 t), learned on line by a network of
// order 3 with 12 splines on [0, 6], through BSplineInit, SetBSplineName
// and BSplineRead as the generated model text calls them: the name
// travels as a string cell of the model. The mean square error over the
// last stretch of the run (a moving average) must fall below 1e-4 and far
// below that of the network that does not learn.
// The model of the test: learns sign * sin(x) at the given rate.
void BuildLearningModel(KernelRun& run, double learningRate, double sign, double*& mean)
{
    using L = KernelRun::List;
    const L init = &Simulator::AddInitInstruction, out = &Simulator::AddOutputInstruction;
    double* initInputs = run.Array(12);
    const double settings[12] = {1, 3, learningRate, 1, 0, 0, 0, 0, 1, 0, 12, 6};
    std::copy(settings, settings + 12, initInputs);
    double* id = run.Cell();
    run.CallDll(init, "BSplineInit", initInputs, 12, id, 1);
    double* name = run.Array(2);
    run.Add(init, "mov", &name[0], id);
    run.Add(init, "mov", &name[1], run.Text("Plant"));
    run.CallDll(init, "SetBSplineName", name, 2, run.Cell(), 1);

    double* read = run.Array(4);
    double *a = run.Cell(), *y = run.Cell(), *target = run.Cell(), *squared = run.Cell();
    double* change = run.Cell();
    mean = run.Cell(1.0);
    run.Add(out, "mov", &read[0], id);
    run.Add(out, "tim", &read[1]);
    run.Add(out, "mul", a, &read[1], run.Cell(0.7));
    run.Add(out, "sin", a, a);
    run.Add(out, "mul", a, a, run.Cell(3.0));
    run.Add(out, "add", &read[3], a, run.Cell(3.0));
    run.CallDll(out, "BSplineRead", read, 4, y, 1);
    run.Add(out, "sin", target, &read[3]);
    run.Add(out, "mul", target, target, run.Cell(sign));
    run.Add(out, "sub", &read[2], target, y);
    run.Add(out, "mul", squared, &read[2], &read[2]);
    run.Add(out, "sub", change, squared, mean);
    run.Add(out, "mul", change, change, run.Cell(0.002));
    run.Add(out, "add", mean, mean, change);
}

double MeanSquareErrorAfterLearning(double learningRate)
{
    KernelRun run("bspline.dll");
    double* mean = nullptr;
    BuildLearningModel(run, learningRate, 1.0, mean);
    EXPECT_TRUE(run.Run(400.0, 0.01)) << (KernelRun::Errors().empty() ? "" : KernelRun::Errors()[0]);
    return *mean;
}

TEST(BSplineInAModel, LearnsAFunctionThroughTheEngine)
{
    const double untrained = MeanSquareErrorAfterLearning(0.0);
    const double trained = MeanSquareErrorAfterLearning(0.5);
    EXPECT_GT(untrained, 0.1);
    EXPECT_LT(trained, 1e-4);
    EXPECT_LT(trained, untrained / 1000);
}

// Two models that run at once, each on its own thread, taking turns step
// by step: the start of one run must not delete the other's network, and
// each Read must reach its own model's network, so both learn their own
// function (sin x and -sin x) as well as one alone does.
TEST(BSplineInAModel, TwoModelsRunningAtOnceKeepTheirOwnNetworks)
{
    KernelRun first("bspline.dll"), second("bspline.dll");
    double *meanFirst = nullptr, *meanSecond = nullptr;
    BuildLearningModel(first, 0.5, 1.0, meanFirst);
    BuildLearningModel(second, 0.5, -1.0, meanSecond);
    Turns turns;
    bool ranFirst = false, ranSecond = false;
    std::thread a([&] { ranFirst = first.Run(400.0, 0.01, &turns, 0); });
    std::thread b([&] { ranSecond = second.Run(400.0, 0.01, &turns, 1); });
    a.join();
    b.join();
    EXPECT_TRUE(ranFirst);
    EXPECT_TRUE(ranSecond);
    EXPECT_LT(*meanFirst, 1e-4);
    EXPECT_LT(*meanSecond, 1e-4);
}

}  // namespace
