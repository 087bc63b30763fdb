// The perceptron's run time: the C run time's generator and the initial
// weights, the learning step against its closed form and against finite
// differences of the squared error, the checks of the run-time arguments,
// and weight files that round trip exactly while malformed ones are refused.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MaskDll/mlp/mlprun.h"
#include "platform/ui/scriptedui.h"
#include "weightfilefailures.h"

namespace {

using mlp::MlpRunNetwork;
using mlp::MlpSettings;

MlpSettings Sizes(int nIn, int nH, int nOut)
{
    MlpSettings s;
    s.nIn = nIn;
    s.nH = nH;
    s.nOut = nOut;
    return s;
}

std::string TempFile(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("kvx_mlp_" + std::to_string(::getpid()) + "_" + name)).string();
}

TEST(MlpGenerator, FirstDrawsOfSeedZero)
{
    mlp::CRunTimeGenerator g(0);
    std::vector<int> draws;
    for (int i = 0; i < 5; ++i) draws.push_back(g.Next());
    EXPECT_EQ(draws, (std::vector<int>{38, 7719, 21238, 2437, 8855}));
}

// W1 row by row, then W2, each (1 - draw * 2 / 32767) * fill scale, in
// real division.
TEST(MlpGenerator, InitialWeightsComeFromTheDrawsInOrder)
{
    MlpSettings s = Sizes(1, 1, 1);
    s.fillScale = 2.0;
    MlpRunNetwork net(s);
    const double draws[] = {38, 7719, 21238, 2437};
    EXPECT_DOUBLE_EQ(net.W1(0, 0), (1.0 - draws[0] * 2.0 / 32767.0) * 2.0);
    EXPECT_DOUBLE_EQ(net.W1(0, 1), (1.0 - draws[1] * 2.0 / 32767.0) * 2.0);
    EXPECT_DOUBLE_EQ(net.W2(0, 0), (1.0 - draws[2] * 2.0 / 32767.0) * 2.0);
    EXPECT_DOUBLE_EQ(net.W2(0, 1), (1.0 - draws[3] * 2.0 / 32767.0) * 2.0);
    // Integer division would leave three values in all.
    MlpRunNetwork big(Sizes(4, 8, 2));
    std::vector<double> values;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j <= 4; ++j) values.push_back(big.W1(i, j));
    std::sort(values.begin(), values.end());
    EXPECT_GT(std::unique(values.begin(), values.end()) - values.begin(), 30);
    // Two instances of the same sizes start alike.
    MlpRunNetwork again(Sizes(4, 8, 2));
    EXPECT_EQ(again.W2(1, 8), big.W2(1, 8));
}

double Sigmoid(double v) { return 1.0 / (1.0 + std::exp(-v)); }

TEST(MlpLearning, OneStepMovesTheOutputWeightsByTheClosedForm)
{
    MlpSettings s = Sizes(1, 1, 1);
    s.learningRate = 0.25;
    MlpRunNetwork net(s);
    const double x = 0.7, e = 0.3;
    const double w10 = net.W1(0, 0), w11 = net.W1(0, 1), w20 = net.W2(0, 0), w21 = net.W2(0, 1);
    net.Forward(&x);
    const double h = Sigmoid(w10 * x - w11);
    EXPECT_DOUBLE_EQ(net.Output(0), h * w20 - w21);
    net.Learn(&x, &e);
    EXPECT_NEAR(net.W2(0, 0) - w20, 0.25 * h * e, 1e-15);
    EXPECT_NEAR(net.W2(0, 1) - w21, -0.25 * e, 1e-15);
    // The hidden weights learn from the inputs of the step before: none yet.
    EXPECT_DOUBLE_EQ(net.W1(0, 0), w10);
    EXPECT_NEAR(net.W1(0, 1) - w11, -0.25 * (w20 * e) * h * (1 - h), 1e-15);
}

// Momentum adds momentum * (W - P) of the step before.
TEST(MlpLearning, MomentumRepeatsThePreviousChange)
{
    MlpSettings s = Sizes(1, 1, 1);
    s.learningRate = 0.5;
    s.momentum = 0.5;
    MlpRunNetwork net(s);
    const double x = 0.2, e = 0.4, zero = 0.0;
    const double before = net.W2(0, 1);
    net.Forward(&x);
    net.Learn(&x, &e);
    const double first = net.W2(0, 1) - before;
    // The first step's previous weights were 0: momentum pulled by W itself.
    EXPECT_NEAR(first, -0.5 * e + 0.5 * before, 1e-15);
    const double mid = net.W2(0, 1);
    net.Forward(&x);
    net.Learn(&x, &zero);
    EXPECT_NEAR(net.W2(0, 1) - mid, 0.5 * first, 1e-15);
}

// E = 1/2 sum (t - y)^2 over the outputs; the learning step must move every
// weight by -rate * dE/dw (the bipolar sigmoid's delta is half the true
// derivative: the hidden weights then move by half of that).
double SquaredError(MlpRunNetwork& net, const std::vector<double>& x, const std::vector<double>& t)
{
    net.Forward(x.data());
    double e = 0.0;
    for (std::size_t k = 0; k < t.size(); ++k) e += 0.5 * (t[k] - net.Output(int(k))) * (t[k] - net.Output(int(k)));
    return e;
}

struct GradientCase {
    const char* name;
    int activation, outputType;
    double hiddenScale;  // of the hidden weights' change against -rate * gradient
};

class MlpGradient : public testing::TestWithParam<GradientCase> {};

TEST_P(MlpGradient, TheStepFollowsTheFiniteDifferenceGradient)
{
    MlpSettings s = Sizes(2, 3, 2);
    s.activation = GetParam().activation;
    s.outputType = GetParam().outputType;
    s.const1 = 0.8;
    s.const2 = 1.5;
    s.learningRate = 1e-3;
    MlpRunNetwork net(s);
    const std::vector<double> x{0.4, -0.9}, t{0.3, 0.6}, zero{0.0, 0.0};
    // A step without error stores the inputs and changes nothing.
    net.Forward(x.data());
    net.Learn(x.data(), zero.data());
    MlpRunNetwork probe(s);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= 2; ++j) probe.W1(i, j) = net.W1(i, j);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j <= 3; ++j) probe.W2(k, j) = net.W2(k, j);

    net.Forward(x.data());
    const std::vector<double> e{t[0] - net.Output(0), t[1] - net.Output(1)};
    MlpRunNetwork before = net;
    net.Learn(x.data(), e.data());

    auto check = [&](double& w, double moved, double scale, const std::string& what) {
        const double h = 1e-6, keep = w;
        w = keep + h;
        const double up = SquaredError(probe, x, t);
        w = keep - h;
        const double down = SquaredError(probe, x, t);
        w = keep;
        const double gradient = (up - down) / (2 * h);
        EXPECT_NEAR(moved / s.learningRate, -scale * gradient, 1e-7 + 1e-6 * std::fabs(gradient)) << what;
    };
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j <= 3; ++j)
            check(probe.W2(k, j), net.W2(k, j) - before.W2(k, j), 1.0, "W2 " + std::to_string(k) + std::to_string(j));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= 2; ++j)
            check(probe.W1(i, j), net.W1(i, j) - before.W1(i, j), GetParam().hiddenScale,
                  "W1 " + std::to_string(i) + std::to_string(j));
}

INSTANTIATE_TEST_SUITE_P(Cases, MlpGradient,
                         testing::Values(GradientCase{"UnipolarLinear", 0, 0, 1.0},
                                         GradientCase{"UnipolarNonLinear", 0, 1, 1.0},
                                         GradientCase{"BipolarLinear", 1, 0, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// In error mode 2 Read passes targets: the step learns from target - output.
TEST(MlpLearning, TargetModeLearnsFromTheDifference)
{
    MlpSettings s = Sizes(1, 2, 1);
    MlpRunNetwork a(s), b(s);
    b.errorMode = 2;
    const double x = 0.5;
    a.Forward(&x);
    const double target = 0.9, error = target - a.Output(0);
    a.Learn(&x, &error);
    b.Forward(&x);
    b.Learn(&x, &target);
    EXPECT_EQ(a.W2(0, 2), b.W2(0, 2));
    EXPECT_EQ(a.W1(1, 1), b.W1(1, 1));
}

// ---- Run-time functions ----

std::vector<double> InitArray(double nIn, double nH, double nOut)
{
    return {nIn, nH, nOut, 0, 0, 0.1, 0, 1, 1, 1, 0, 0};
}

TEST(MlpRunTime, InitAndReadCheckTheirArrays)
{
    network::InstanceTables table;
    double out[4] = {-1, -1, -1, -1};
    std::vector<double> init = InitArray(2, 3, 2);
    EXPECT_EQ(mlp::MlpInit(table, init.data(), 11, out, 1), 1);  // too few values
    EXPECT_EQ(mlp::MlpInit(table, init.data(), 12, out, 0), 1);  // no room for the id
    for (auto sizes : {std::vector<double>{0, 3, 2}, {2, -1, 2}, {2, 3, 0}, {2, 1e9, 2}, {std::nan(""), 3, 2},
                       {4000, 4000, 1}}) {
        std::vector<double> bad = InitArray(sizes[0], sizes[1], sizes[2]);
        EXPECT_EQ(mlp::MlpInit(table, bad.data(), 12, out, 1), 1) << sizes[0] << " " << sizes[1];
    }
    std::vector<double> bipolar = init;
    bipolar[3] = 1;
    bipolar[9] = 0;  // const2 0 divides the bipolar slope by zero
    EXPECT_EQ(mlp::MlpInit(table, bipolar.data(), 12, out, 1), 1);
    EXPECT_EQ(table.Count(), 0);

    ASSERT_EQ(mlp::MlpInit(table, init.data(), 12, out, 1), 0);
    EXPECT_EQ(out[0], 0.0);
    // One instance: the id is present when there are more than nIn + nOut
    // values; fewer values than the network reads are refused.
    const double withId[] = {0, 0.1, 0.2, 0, 0};
    EXPECT_EQ(mlp::MlpRead(table, withId, 5, out, 2, 0), 0);
    const double first = out[0];
    EXPECT_EQ(mlp::MlpRead(table, withId + 1, 4, out, 2, 0), 0);
    EXPECT_EQ(out[0], first);
    EXPECT_EQ(mlp::MlpRead(table, withId + 1, 3, out, 2, 0), 1);
    EXPECT_EQ(mlp::MlpRead(table, withId, 5, out, 1, 0), 1);  // no room for both outputs

    // Two instances: the id selects; one that names none is an error.
    ASSERT_EQ(mlp::MlpInit(table, init.data(), 12, out, 1), 0);
    EXPECT_EQ(out[0], 1.0);
    const double second[] = {1, 0.1, 0.2, 0, 0}, none[] = {2, 0.1, 0.2, 0, 0};
    EXPECT_EQ(mlp::MlpRead(table, second, 5, out, 2, 0), 0);
    EXPECT_EQ(out[0], first);  // the same initial weights
    EXPECT_EQ(mlp::MlpRead(table, none, 5, out, 2, 0), 1);
    EXPECT_EQ(mlp::MlpRead(table, second, 4, out, 2, 0), 1);

    network::InstanceTables empty;
    EXPECT_EQ(mlp::MlpRead(empty, withId, 5, out, 2, 1), 1);
}

// Read learns on major steps only, before its forward pass.
TEST(MlpRunTime, ReadLearnsOnMajorStepsBeforeItsForwardPass)
{
    network::InstanceTables table;
    double id = -1, out = 0;
    std::vector<double> init = InitArray(1, 2, 1);
    ASSERT_EQ(mlp::MlpInit(table, init.data(), 12, &id, 1), 0);
    const double minor[] = {0, 0.3, 1.0};
    ASSERT_EQ(mlp::MlpRead(table, minor, 3, &out, 1, 0), 0);
    const double y0 = out;
    ASSERT_EQ(mlp::MlpRead(table, minor, 3, &out, 1, 0), 0);
    EXPECT_EQ(out, y0);
    ASSERT_EQ(mlp::MlpRead(table, minor, 3, &out, 1, 1), 0);
    EXPECT_NE(out, y0);

    MlpRunNetwork reference(Sizes(1, 2, 1));
    const double x = 0.3, e = 1.0;
    reference.Forward(&x);
    reference.Learn(&x, &e);
    reference.Forward(&x);
    EXPECT_EQ(out, reference.Output(0));
}

// ---- Weight files ----

TEST(MlpWeightFile, WrittenWeightsReadBackToTheSameOutputs)
{
    MlpSettings s = Sizes(2, 4, 3);
    s.learningRate = 0.37;
    MlpRunNetwork trained(s);
    const double x[] = {0.1, -0.7}, e[] = {0.3, -0.2, 1.1};
    for (int i = 0; i < 5; ++i) {
        trained.Forward(x);
        trained.Learn(x, e);
    }
    const std::string text = trained.WeightText();
    EXPECT_EQ(text.rfind("2\n4\n3\n", 0), 0u);
    MlpRunNetwork loaded(s);
    ASSERT_EQ(loaded.ReadWeightText(text), MlpRunNetwork::kRead);
    for (double a : {-1.0, 0.0, 0.3337, 5.0}) {
        const double in[] = {a, 1.0 - a};
        trained.Forward(in);
        loaded.Forward(in);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(trained.Output(k), loaded.Output(k)) << a;
    }
}

TEST(MlpWeightFile, MalformedFilesAreRefusedAndChangeNothing)
{
    const struct {
        const char* text;
        MlpRunNetwork::WeightFileResult result;
    } cases[] = {
        {"1\n1\n1\n0.5\n0.25\n-1\n2\n", MlpRunNetwork::kRead},
        {"1 1 1 0.5 0.25 -1 2 7 8 9", MlpRunNetwork::kRead},  // values beyond are not read
        {"1\n1\n1\n0.5\n0.25\n-1\n", MlpRunNetwork::kUnreadable},
        {"1\n1\n1\n0.5\nx\n-1\n2\n", MlpRunNetwork::kUnreadable},
        {"1\n1\n1\n0.5\nnan\n-1\n2\n", MlpRunNetwork::kUnreadable},
        {"1\n1\n1\n0.5\n1e999\n-1\n2\n", MlpRunNetwork::kUnreadable},
        {"", MlpRunNetwork::kUnreadable},
        {"one\n1\n1\n", MlpRunNetwork::kUnreadable},
        {"1\n2\n1\n0.5\n0.25\n-1\n2\n", MlpRunNetwork::kWrongSizes},
        {"1.5\n1\n1\n0.5\n0.25\n-1\n2\n", MlpRunNetwork::kWrongSizes},
    };
    for (const auto& c : cases) {
        MlpRunNetwork net(Sizes(1, 1, 1));
        const double w = net.W1(0, 0);
        EXPECT_EQ(net.ReadWeightText(c.text), c.result) << c.text;
        if (c.result == MlpRunNetwork::kRead) {
            EXPECT_EQ(net.W1(0, 0), 0.5);
            EXPECT_EQ(net.W2(0, 1), 2.0);
        } else {
            EXPECT_EQ(net.W1(0, 0), w) << c.text;
        }
    }
}

// The files come through the file dialogs: a file of other sizes asks
// whether to choose again; Yes opens the dialog once more.
TEST(MlpWeightFile, FilesAreChosenAtInitAndSavedAtTheEndOfTheRun)
{
    ui::ScriptedUi person;
    const std::string good = TempFile("good.mlp"), wrong = TempFile("wrong.mlp"), saved = TempFile("saved.mlp");
    std::ofstream(good) << "1\n2\n1\n0.5\n0.25\n-1\n2\n0.125\n-0.5\n3\n";
    std::ofstream(wrong) << "1\n1\n1\n0.5\n0.25\n-1\n2\n";
    network::InstanceTables table;
    std::vector<double> init = InitArray(1, 2, 1);
    init[10] = 1;  // read
    init[11] = 1;  // write
    person.AnswerNextFile({wrong});
    person.AnswerNextMessage(platform::IDYES);
    person.AnswerNextFile({good});
    double id = -1;
    table.StartRun();
    ASSERT_EQ(mlp::MlpInit(table, init.data(), 12, &id, 1), 0);
    ASSERT_EQ(person.MessageTexts(),
              (std::vector<std::string>{"Wrong number weights in this file\nDo you wish to choose a different file?"
                                        "\n\n(the weight file \"" +
                                        wrong + "\" at line 2, value 2: the file holds 1 hidden neurons where the "
                                                "network has 2)"}));
    EXPECT_EQ(person.Messages()[0].caption, "Mlp-message");
    ASSERT_EQ(person.FileRequests().size(), 2u);
    EXPECT_TRUE(person.FileRequests()[0].open);
    EXPECT_EQ(person.FileRequests()[0].filters.front().second, "*.mlp");
    auto* net = static_cast<MlpRunNetwork*>(table.ById(0));
    EXPECT_EQ(net->W1(1, 0), -1.0);
    EXPECT_EQ(net->W2(0, 2), 3.0);

    person.AnswerNextFile({saved});
    EXPECT_TRUE(table.EndRun());
    ASSERT_EQ(person.FileRequests().size(), 3u);
    EXPECT_FALSE(person.FileRequests()[2].open);
    EXPECT_TRUE(person.FileRequests()[2].flags & ui::OFN_OVERWRITEPROMPT);
    std::ifstream in(saved);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "1\n2\n1\n0.5\n0.25\n-1\n2\n0.125\n-0.5\n3\n");
    for (const auto& f : {good, wrong, saved}) std::filesystem::remove(f);
}

// A network saved at the end of one run and read at the start of the next
// gives the outputs it gave when the first run ended.
TEST(MlpWeightFile, TheNextRunContinuesWithTheSavedNetwork)
{
    ui::ScriptedUi person;
    const std::string file = TempFile("continued.mlp");
    network::InstanceTables table;
    std::vector<double> init = InitArray(2, 4, 1);
    init[11] = 1;  // write
    double id = -1, out = 0;
    const double x[] = {0, 0.3, -0.6, 0.25}, probe[] = {0, -0.1, 0.9, 0};
    table.StartRun();
    ASSERT_EQ(mlp::MlpInit(table, init.data(), 12, &id, 1), 0);
    for (int step = 0; step < 20; ++step) ASSERT_EQ(mlp::MlpRead(table, x, 4, &out, 1, 1), 0);
    ASSERT_EQ(mlp::MlpRead(table, probe, 4, &out, 1, 0), 0);
    const double ended = out;
    person.AnswerNextFile({file});
    table.EndRun();

    init[10] = 1;  // read
    init[11] = 0;
    person.AnswerNextFile({file});
    table.StartRun();
    ASSERT_EQ(mlp::MlpInit(table, init.data(), 12, &id, 1), 0);
    ASSERT_EQ(mlp::MlpRead(table, probe, 4, &out, 1, 0), 0);
    EXPECT_EQ(out, ended);
    table.EndRun();
    EXPECT_EQ(person.FileRequests().size(), 2u);
    std::filesystem::remove(file);
}

// A save that fails is shown with the file and the reason, and an older
// file stays whole.
TEST(MlpWeightFile, ASaveThatFailsSaysWhyAndKeepsTheOldFile)
{
    for (const network::FailedSave& c : network::kFailedSaves) {
        ui::ScriptedUi person;
        network::FailedSaveSituation situation(c, TempFile("failing"));
        network::InstanceTables table;
        std::vector<double> init = InitArray(1, 2, 1);
        init[11] = 1;  // write
        double id = -1;
        table.StartRun();
        ASSERT_EQ(mlp::MlpInit(table, init.data(), 12, &id, 1), 0);
        person.AnswerNextFile({situation.Path()});
        if (situation.Replaces()) person.AnswerNextMessage(platform::IDYES);
        {
            network::FailedSaveLimit limit(c);
            EXPECT_FALSE(table.EndRun());
        }
        ASSERT_EQ(person.MessageTexts().size(), situation.Replaces() ? 2u : 1u) << c.name;
        EXPECT_EQ(person.MessageTexts().back(),
                  "Cannot write the weight file \"" + situation.Path() + "\": " + c.reason);
        EXPECT_EQ(person.Messages().back().caption, "Mlp-message");
        situation.ExpectKept();
    }
}

}  // namespace
