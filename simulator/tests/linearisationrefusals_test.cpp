// What a linearisation refuses before it begins: a model whose load failed
// (every analysis export of the linearisation and linear-system folders
// addressed with it), a model with no instructions, and an input cell that
// is no parameter or variable the instructions read. A model read from a
// file with a known Jacobian shows the inputs that are taken.
//
// The model: T' = -k (T - Ta), excess = T - Ta, T(0) = T0. Around T = T0:
// with the input Ta, A = -k, B = k, C = 1, D = -1; with the input k,
// B = -(T0 - Ta), D = 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/linearisation/linearisationexports.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/model/modelexports.h"
#include "simulatortest.h"

namespace fs = std::filesystem;

namespace {

// parameters: the count the #DParam line declares (2 is right).
std::string CoolingModel(int parameters)
{
    return "Model cooling version 1\n#DParam " + std::to_string(parameters) +
           "\n#real k\n#real Ta\n#DIncond 1\n#real T0\n#DVariable 1\n#real excess\n#Dstate_ind 1\n#real T\n"
           "#DRate_ind 1\n#real dT\n#DUnnamed 1\n#real\n#Edynamic 3\nsub U0 s0 P1\nmul U0 U0 P0\nmul R0 U0 -1\n"
           "#Eoutputs 1\nsub V0 s0 P1\n";
}

const double kK = 0.5, kTa = 20.0, kT0 = 90.0;

class LinearisationRefusals : public simtest::TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        dir = fs::path(::testing::TempDir()) / ("linrefusals_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "broken.l") << CoolingModel(3);
        std::ofstream(dir / "cooling.l") << CoolingModel(2);
        sim = CreateSimulator();
        CreateIntegrationMethodByName(sim, "Euler");
        model = CreateModelWithSimulator("cooling", sim);
        ASSERT_GE(model, 0);
    }
    void TearDown() override
    {
        if (model >= 0) ClearModel(model);
        fs::remove_all(dir);
        TablesTest::TearDown();
    }
    int Load(const char* file)
    {
        const int loaded = LoadModel(model, (dir / file).string().c_str());
        if (loaded) {
            *GetMemorySpace(model, "k") = kK;
            *GetMemorySpace(model, "Ta") = kTa;
            *GetMemorySpace(model, "T0") = kT0;
        }
        return loaded;
    }
    // DetermineABCD around the initial values with the cells given.
    int Linearise(double* input, double* output)
    {
        return DetermineABCD(model, 0, point, initial, rates, a, b, c, &d, input, output, &inputValue, &outputValue,
                             1e-6, 1e-6);
    }
    // Whether the log, after a marker put in before call, holds text.
    static bool Logged(const std::function<void()>& call, const std::string& text)
    {
        static int calls = 0;
        const std::string marker = "Next call " + std::to_string(++calls);
        PostLogText(marker.c_str());
        call();
        LogSnapshot log;
        if (!GetLogSnapshot(log)) return false;
        const auto at = log.text.rfind(marker);
        return at != std::string::npos && log.text.find(text, at) != std::string::npos;
    }

    fs::path dir;
    int sim = -1, model = -1;
    double point[1] = {}, initial[1] = {}, rates[1] = {}, a[1] = {}, b[1] = {}, c[1] = {}, d = 0;
    double inputValue = 0, outputValue = 0;
};

TEST_F(LinearisationRefusals, AModelWhoseLoadFailedIsRefusedByEveryAnalysisExport)
{
    ASSERT_EQ(Load("broken.l"), 0);
    char name[64] = "";
    GetModelName(model, name, sizeof name);
    const std::string refusal =
        std::string("Linearisation: the model \"") + name + "\" cannot be linearised: its model file did not load (load it again)";
    // Cells of the caller's own: the model's are gone with the failed load.
    double input = 1, output = 0, sensitivities[2] = {7, 7};
    struct Export {
        const char* name;
        std::function<int()> call;
        std::string logged;  // empty: the export names no such model and says nothing
    };
    const std::vector<Export> exports = {
        {"DetermineABCD", [&] { return Linearise(&input, &output); }, refusal},
        {"DetermineDiscreteABCD",
         [&] {
             return DetermineDiscreteABCD(model, 0, point, initial, rates, a, b, c, &d, &input, &output, &inputValue,
                                          &outputValue, 1e-6, 1e-6, 0);
         },
         refusal},
        {"DetermineS", [&] { return DetermineS(model, 0, sensitivities, 0, 0, &output); }, refusal},
        {"AfterCalculationOfABCD",
         [&] {
             AfterCalculationOfABCD(model, 0, 0, 0, 0, 0);
             return 0;
         },
         "no arrays to set back"},
        // The linear-system exports take only linear-system models.
        {"LinearSystemButterworthFilter", [&] { return LinearSystemButterworthFilter(model, 3, 1.0, 1, 0.0); }, ""},
        {"LinearSystemSetSampleTime", [&] { return LinearSystemSetSampleTime(model, 0.1); }, ""},
        {"SetLinearSystemModelABCD", [&] { return SetLinearSystemModelABCD(model, a, b, c, &d, 1); }, ""},
    };
    for (const Export& e : exports) {
        SCOPED_TRACE(e.name);
        int result = -1;
        if (e.logged.empty())
            result = e.call();
        else
            EXPECT_TRUE(Logged([&] { result = e.call(); }, e.logged));
        EXPECT_EQ(result, 0);
    }
    // Nothing was written to the caller's arrays.
    EXPECT_EQ(a[0], 0.0);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(sensitivities[0], 7.0);
    EXPECT_EQ(input, 1.0);

    // Loaded whole again, the model is linearised.
    ASSERT_EQ(Load("cooling.l"), 1);
    ASSERT_EQ(Linearise(GetMemorySpace(model, "Ta"), GetMemorySpace(model, "excess")), 1);
    EXPECT_NEAR(a[0], -kK, 1e-8);
    AfterCalculationOfABCD(model, 0, 0, 0, 0, 0);
}

TEST_F(LinearisationRefusals, AModelWithoutInstructionsIsRefused)
{
    double input = 1, output = 0;
    int result = -1;
    char name[64] = "";
    GetModelName(model, name, sizeof name);
    EXPECT_TRUE(Logged([&] { result = Linearise(&input, &output); },
                       std::string("Linearisation: the model \"") + name + "\" has no instructions to linearise"));
    EXPECT_EQ(result, 0);
}

struct InputCase {
    const char* cell;  // the model's variable, or null for a buffer of the caller's
    const char* logged;  // null: taken
    double b, d;
};

TEST_F(LinearisationRefusals, TheInputIsAParameterOrAVariableTheInstructionsRead)
{
    ASSERT_EQ(Load("cooling.l"), 1);
    const InputCase cases[] = {
        {"Ta", nullptr, kK, -1.0},
        {"k", nullptr, -(kT0 - kTa), 0.0},
        {"T", "Linearisation: the input cell is a state of the model: the input must be a parameter or a variable "
              "the model's instructions read",
         0, 0},
        {"T0", "Linearisation: the input cell is an initial state of the model: the input must be", 0, 0},
        {"excess", "Linearisation: the input cell is computed by the model's instructions (an output or another "
                   "computed variable)",
         0, 0},
        {nullptr, "Linearisation: the input cell is no cell of the model's instructions", 0, 0},
    };
    double buffer = 3;
    for (const InputCase& t : cases) {
        SCOPED_TRACE(t.cell ? t.cell : "a buffer");
        double* input = t.cell ? GetMemorySpace(model, t.cell) : &buffer;
        ASSERT_NE(input, nullptr);
        const double before = *input;
        a[0] = b[0] = c[0] = d = 0;
        int result = -1;
        if (t.logged) {
            EXPECT_TRUE(Logged([&] { result = Linearise(input, GetMemorySpace(model, "excess")); }, t.logged));
            EXPECT_EQ(result, 0);
        } else {
            ASSERT_EQ(Linearise(input, GetMemorySpace(model, "excess")), 1);
            EXPECT_NEAR(a[0], -kK, 1e-8);
            EXPECT_NEAR(b[0], t.b, 1e-6);
            EXPECT_NEAR(c[0], 1.0, 1e-8);
            EXPECT_NEAR(d, t.d, 1e-8);
            AfterCalculationOfABCD(model, 0, 0, 0, 0, 0);
        }
        if (std::string(t.cell ? t.cell : "") != "excess") EXPECT_EQ(*input, before);
    }
}

}  // namespace
