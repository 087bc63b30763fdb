// The perceptron plug-in as the front end and a simulation use it: loaded
// by the mask-editor host from the host's folder and edited through the UI
// layer (with a picture of the editor), then called by a model's "dll"
// instructions through the engine while it learns a function.

#include <cmath>
#include <string>
#include <vector>

#include "kernelrun.h"
#include "networkhost.h"
#include "platform/messagebox.h"

namespace {

using namespace nettest;
using ui::DialogDriver;

enum : int {
    kName = 1000, kHidden = 1001, kRate = 1004, kBipolar = 1006, kNonLinear = 1008, kConst1 = 1010, kInputs = 1013,
    kAddInput = 1014, kDeleteInput = 1015, kOutputs = 1016, kAddOutput = 1017, kDiscrete = 1028
};

class MlpPlugin : public NetworkHost {
protected:
    MlpPlugin() : NetworkHost(KVX_MLP_PLUGIN, "Mlp Editor") {}
    // Adds a name through the "Enter Name" dialog.
    void AddName(DialogDriver& d, int button, const std::string& name)
    {
        person.OnModal("Enter Name", [name](DialogDriver& n) {
            EXPECT_EQ(n.Text(1021), name == "torque" ? "Output Name:" : "Input Name:");
            EXPECT_TRUE(n.Enter(1022, name));
            if (name == "angle") {
                EXPECT_TRUE(ui::SaveWindowPng(n.Dialog(), Picture("mlp_enter_name")));
                EXPECT_EQ(ui::CutListTexts(n.Dialog()), std::vector<std::string>{});
            }
            EXPECT_TRUE(n.Click(ui::IDOK));
        });
        EXPECT_TRUE(d.Click(button));
    }
};

TEST_F(MlpPlugin, DefaultTextsComeFromThePlugin)
{
    EXPECT_EQ(Text(DllMaskGetQuilletTypeText(h)).rfind("type MlpNetwork\nports\nsignal in Input0;\n", 0), 0u);
    const std::string text = Text(DllMaskGetQuilletImplementationText(h));
    EXPECT_TRUE(Contains(text, "\tmlpId = dll('mlp.dll', 'MlpInit', initInputs);\n")) << text;
    EXPECT_TRUE(Contains(Text(DllMaskGetQuilletIconText(h)), " icon bg\n  figures\n"));
}

TEST_F(MlpPlugin, EditingThroughTheHostAndTheDialog)
{
    DllMaskSetQuilletImplementationText(h, "/*\nNetworkName\t\"Net\"\nInputNumber\t1\n\"speed\"\nOutputNumber\t1\n\"force\"\n"
                                           "NetworkEnd\n*/\n");
    const std::string before = Text(DllMaskGetQuilletImplementationText(h));
    DllMaskShowEditor(h);
    ui::CDialog* editor = Editor();
    ASSERT_NE(editor, nullptr);
    DialogDriver d(*editor);
    EXPECT_EQ(d.Text(kName), "Net");
    EXPECT_EQ(d.ItemText(kInputs, 0), "speed");
    EXPECT_EQ(d.Text(kHidden), "5");
    EXPECT_FALSE(d.Enabled(kConst1));
    EXPECT_TRUE(d.Check(kBipolar));
    EXPECT_TRUE(d.Enabled(kConst1));

    // Names that cannot go into model text are refused.
    for (const char* bad : {"1x", "a b", "", "a;b"}) {
        AddName(d, kAddInput, bad);
        ASSERT_FALSE(person.MessageTexts().empty()) << bad;
        EXPECT_EQ(person.MessageTexts().back(), "The chosen name is not valid");
        EXPECT_EQ(person.Messages().back().caption, "Error");
    }
    EXPECT_EQ(d.Count(kInputs), 1);
    AddName(d, kAddInput, "angle");
    AddName(d, kAddOutput, "torque");
    EXPECT_EQ(d.ItemText(kInputs, 0), "angle");  // the list keeps its own order
    EXPECT_EQ(d.Selection(kInputs), 0);
    EXPECT_TRUE(d.Check(kNonLinear));
    EXPECT_TRUE(d.Check(kDiscrete));
    EXPECT_TRUE(d.Enter(kHidden, "8"));
    EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("mlp_editor")));
    EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});

    // OK refuses a negative learning rate and leaves the dialog open.
    EXPECT_TRUE(d.Enter(kRate, "-1"));
    person.ClearMessages();
    EXPECT_TRUE(d.Click(ui::IDOK));
    EXPECT_EQ(person.MessageTexts(), (std::vector<std::string>{"Learning rate should be larger or equal to zero"}));
    EXPECT_TRUE(editor->IsWindowVisible());
    EXPECT_EQ(Pump(), 0);
    EXPECT_TRUE(d.Enter(kRate, "0.5"));
    EXPECT_TRUE(d.Click(ui::IDOK));
    EXPECT_FALSE(editor->IsWindowVisible());
    EXPECT_EQ(Pump(), 1);

    EXPECT_EQ(Text(DllMaskGetQuilletTypeText(h)),
              "type MlpNetwork\nports\nsignal in angle;\nsignal in speed;\nsignal out force;\nsignal out torque;\n"
              "signal in force_error;\nsignal in torque_error;\nend;\n");
    const std::string text = Text(DllMaskGetQuilletImplementationText(h));
    EXPECT_NE(text, before);
    EXPECT_TRUE(Contains(text, "NetworkName\t\"Net\"\nNrHiddenNeurons\t8\n")) << text;
    EXPECT_TRUE(Contains(text, "\tdelayed_error = previous(total_error,0);\n"));
    EXPECT_TRUE(Contains(text, "ActivationFunctionType\t1\nOutputType\t1\n"));
    DllMaskCloseEditor(h);
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(MlpPlugin, CancelLeavesTheModel)
{
    const std::string before = Text(DllMaskGetQuilletImplementationText(h));
    DllMaskShowEditor(h);
    DllMaskShowEditor(h);  // a second call replaces the first editor
    int editors = 0;
    for (ui::CDialog* dialog : ui::OpenDialogs()) editors += dialog->Caption() == "Mlp Editor";
    EXPECT_EQ(editors, 1);
    DialogDriver d(*Editor());
    EXPECT_TRUE(d.Choose(kInputs, 0));
    EXPECT_TRUE(d.Click(kDeleteInput));
    EXPECT_EQ(d.Count(kInputs), 0);
    // Without inputs OK refuses.
    EXPECT_TRUE(d.Click(ui::IDOK));
    EXPECT_EQ(person.MessageTexts(), (std::vector<std::string>{"No Inputs are given"}));
    EXPECT_TRUE(d.Click(ui::IDCANCEL));
    EXPECT_EQ(Pump(), 0);
    EXPECT_EQ(Text(DllMaskGetQuilletImplementationText(h)), before);
    DllMaskCloseEditor(h);
}

// y = x^2 on x = sin(1.3 t), learned on line (rate 0.5) by the network of
// the default block (one input, five hidden neurons, linear output) through MlpInit and
// MlpRead as the model's "dll" instructions call them. The error enters
// Read one step late, as the generated text's delay gives it; its mean
// square over the last stretch of the run (a moving average) must fall
// below 4e-4 and far below that of the network that does not learn.
double MeanSquareErrorAfterLearning(double learningRate)
{
    KernelRun run("mlp.dll");
    using L = KernelRun::List;
    double* init = run.Array(12);
    const double settings[12] = {1, 5, 1, 0, 0, learningRate, 0, 1, 1, 1, 0, 0};
    std::copy(settings, settings + 12, init);
    double* id = run.Cell();
    run.CallDll(&Simulator::AddInitInstruction, "MlpInit", init, 12, id, 1);

    double* read = run.Array(3);
    double *t = run.Cell(), *a = run.Cell(), *y = run.Cell(), *target = run.Cell(), *squared = run.Cell();
    double *mean = run.Cell(1.0), *change = run.Cell();
    const L out = &Simulator::AddOutputInstruction;
    run.Add(out, "tim", t);
    run.Add(out, "mul", a, t, run.Cell(1.3));
    run.Add(out, "sin", &read[1], a);
    run.Add(out, "mov", &read[0], id);
    run.CallDll(out, "MlpRead", read, 3, y, 1);
    run.Add(out, "mul", target, &read[1], &read[1]);
    run.Add(out, "sub", &read[2], target, y);
    run.Add(out, "mul", squared, &read[2], &read[2]);
    run.Add(out, "sub", change, squared, mean);
    run.Add(out, "mul", change, change, run.Cell(0.002));
    run.Add(out, "add", mean, mean, change);
    EXPECT_TRUE(run.Run(400.0, 0.01)) << (KernelRun::Errors().empty() ? "" : KernelRun::Errors()[0]);
    return *mean;
}

TEST(MlpInAModel, LearnsAFunctionThroughTheEngine)
{
    const double untrained = MeanSquareErrorAfterLearning(0.0);
    const double trained = MeanSquareErrorAfterLearning(0.5);
    EXPECT_GT(untrained, 0.01);
    EXPECT_LT(trained, 4e-4);
    EXPECT_LT(trained, untrained / 100);
}

// A Read whose array is shorter than the network reads stops the run with
// the engine's user-library error.
TEST(MlpInAModel, AShortArrayStopsTheRun)
{
    KernelRun run("mlp.dll");
    double* init = run.Array(12);
    const double settings[12] = {2, 3, 1, 0, 0, 0.1, 0, 1, 1, 1, 0, 0};
    std::copy(settings, settings + 12, init);
    double* id = run.Cell();
    run.CallDll(&Simulator::AddInitInstruction, "MlpInit", init, 12, id, 1);
    double* read = run.Array(2);  // two inputs, but no error
    run.CallDll(&Simulator::AddOutputInstruction, "MlpRead", read, 2, run.Cell(), 1);
    EXPECT_FALSE(run.Run(1.0, 0.1));
    ASSERT_FALSE(KernelRun::Errors().empty());
    EXPECT_EQ(KernelRun::Errors()[0], "Error occurred in user dll-function \"MlpRead\".");
}

}  // namespace
