// "toMatlab", "fromMatlab" and "doMatlab" in whole runs (over the fake link,
// and over GNU Octave where it is installed) and their failures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enginemodel.h"
#include "kernel/instructions/matrixinstructions.h"
#include "kernel/matlab/matlabbridge.h"
#include "matlabtest.h"
#include "platform/texttable.h"

namespace {

using enginetest::MakeMethod;
using enginetest::Method;
using kerneltest::Output;
using kerneltest::Outputs;

// Instructions take their operands as double*, so a matrix operand travels as the address of its
// record. The record must therefore outlive the instruction that uses it.
double* Operand(MatrixOperand& matrix) { return reinterpret_cast<double*>(&matrix); }

// The fixture owns everything the instructions point to: the matrix records, their values and the
// text ids. They have to stay at their addresses while a list or a run uses them.
class MatlabInstructions : public kerneltest::EngineTest {
protected:
    void TearDown() override
    {
        for (double id : texts) platform::ReleaseText(id);
        EngineTest::TearDown();
    }
    double* Text(const char* text)
    {
        // A text is passed as the address of its id in this vector. Adding another text may move
        // the vector and leave earlier addresses dangling, unless room was reserved first.
        texts.push_back(platform::StoreText(text));
        return &texts.back();
    }

    // Each output step: x = [t, 2 t] goes to the engine as X, the engine
    // computes Y from it with the command, and Y comes back; the model
    // computes the same into z.
    void RunModel(const char* command, double factor, double offset)
    {
        // Three texts are stored below, "X", the command and "Y". With room for eight, their
        // addresses stay valid for the whole run.
        texts.reserve(8);
        simulator.AllocateStatesAndRates(1, 0, 0, 0);
        // The one state has the constant rate 1 and only gives the method something to integrate;
        // x takes the time from "tim".
        simulator.AddDynamicInstruction("mov", simulator.GetKorvexIndepRates(), &one, nullptr);
        simulator.AddOutputInstruction("tim", &x[0], nullptr, nullptr);
        simulator.AddOutputInstruction("add", &x[1], &x[0], &x[0]);
        // The order matters: x must be complete before it is sent, and the command must have run
        // before Y is fetched. X is sent as 1 x 2 and Y is received as 2 x 1, which is why the
        // commands transpose.
        simulator.AddOutputInstruction("toMatlab", Operand(xRecord), Text("X"), nullptr);
        simulator.AddOutputInstruction("doMatlab", Text(command), nullptr, nullptr);
        simulator.AddOutputInstruction("fromMatlab", Operand(yRecord), Text("Y"), nullptr);
        // This is z = x * factor + offset. With factor 3 and offset 0.5, x = [0.25, 0.5] at t =
        // 0.25 gives z = [1.25, 2]. The instructions keep the addresses of the two parameters, so
        // the model can only be stepped inside this function.
        for (int i = 0; i < 2; ++i) {
            simulator.AddOutputInstruction("mul", &z[i], &x[i], &factor);
            simulator.AddOutputInstruction("add", &z[i], &z[i], &offset);
        }
        auto method = MakeMethod(Method::Euler, &simulator, 0.25);
        simulator.SetIntegrationMethod(method.get());
        ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
        int steps = 0;
        // A step of 0.25 from 0 to 1 makes four steps. The times and products are exact in binary,
        // so y and z can be compared without a tolerance.
        while (simulator.OneSimulationStep()) {
            ++steps;
            EXPECT_EQ(y[0], z[0]) << "t = " << simulator.time;
            EXPECT_EQ(y[1], z[1]) << "t = " << simulator.time;
        }
        EXPECT_EQ(steps, 4);
        EXPECT_EQ(simulator.everythingOk, 1);
        EXPECT_EQ(x[0], 1.0);
        EXPECT_EQ(y[0], z[0]);
        EXPECT_EQ(y[1], z[1]);
        EXPECT_TRUE(Outputs().empty());
    }

    // One instruction run by a list, with the Simulator initialising.
    int RunOne(const char* mnemonic, double* p, double* q)
    {
        // Nothing calls Initialize or takes a step here, so a failure shows in stopRequested,
        // which is the return value.
        InstructionList list(&simulator);
        EXPECT_NE(list.AddInstruction(mnemonic, p, q, nullptr), nullptr);
        list.Execute();
        return simulator.stopRequested;
    }

    matlabtest::FakeLink fake;
    std::vector<double> texts;
    double one = 1.0;
    double x[2] = {0, 0}, y[2] = {0, 0}, z[2] = {0, 0};
    // Each record holds a pointer to the array, then its rows and columns, so the arrays must be
    // declared before the records.
    MatrixOperand xRecord{x, 1, 2};
    MatrixOperand yRecord{y, 2, 1};
};

TEST_F(MatlabInstructions, AModelComputesInTheEngineDuringTheRun)
{
    matlabtest::DefaultLinkLibrary link(KVX_MATLINK_FAKE);
    RunModel("Y = X'", 1.0, 0.0);
    const std::string log = fake.Log();
    EXPECT_EQ(log.find("open ", log.find("open ") + 1), std::string::npos);  // one engine for the whole run
    std::size_t sends = 0;
    // Each send leaves one "put X" line in the log. The start and the four steps make at least
    // five.
    for (std::size_t at = log.find("put X\n"); at != std::string::npos; at = log.find("put X\n", at + 1)) ++sends;
    EXPECT_GE(sends, 5u);  // at every evaluation
}

TEST_F(MatlabInstructions, AModelComputesInOctaveDuringTheRun)
{
    MATLINK_REQUIRE_OCTAVE();
    // The released link, found in this program's folder.
    RunModel("Y = X' * 3 + 0.5;", 3.0, 0.5);
}

TEST_F(MatlabInstructions, WithoutALinkTheRunStops)
{
    matlabtest::DefaultLinkLibrary link("libmatlink-not-installed.so");
    double value = 1;
    MatrixOperand record{&value, 1, 1};
    // Adding the instruction still succeeds, as RunOne checks; the missing link is reported when
    // the list executes.
    EXPECT_EQ(RunOne("toMatlab", Operand(record), Text("v")), 1);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "Cannot connect to Matlab"}}));
}

struct FailureCase {
    const char* label;
    const char* mnemonic;
    const char* text;  // the name, or the command of "doMatlab"
    const char* message;
};

class MatlabInstructionFailures : public MatlabInstructions, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MatlabInstructionFailures, ReportAndStop)
{
    matlabtest::DefaultLinkLibrary link(KVX_MATLINK_FAKE);
    // Nine values cannot fit the 2 x 1 record below, which the LargerVariable case relies on.
    const double big[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    fake.Put("Big", big, 3, 3);
    const FailureCase& c = GetParam();
    double values[2] = {-1, -1};
    MatrixOperand record{values, 2, 1};
    // "doMatlab" takes its command as the first operand and has no second. The other two take the
    // matrix first and the variable's name second.
    double* p = std::string(c.mnemonic) == "doMatlab" ? Text(c.text) : Operand(record);
    double* q = std::string(c.mnemonic) == "doMatlab" ? nullptr : Text(c.text);
    EXPECT_EQ(RunOne(c.mnemonic, p, q), 1);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', c.message}}));
    // The -1 values must survive, so a failed read may not leave part of a matrix behind.
    EXPECT_EQ(values[0], -1);
    EXPECT_EQ(values[1], -1);
}

// The messages are compared in full, so a change to the wording of an instruction's message has to
// be made here too. "x; y" fails because it is no variable name, and the message quotes it
// unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, MatlabInstructionFailures,
                         ::testing::Values(FailureCase{"MissingVariable", "fromMatlab", "nothing",
                                                       "Error getting value from Matlab for variable \"nothing\""},
                                           FailureCase{"LargerVariable", "fromMatlab", "Big",
                                                       "Error getting value from Matlab for variable \"Big\""},
                                           FailureCase{"NoIdentifier", "toMatlab", "x; y",
                                                       "Error sending value to Matlab for variable \"x; y\""},
                                           FailureCase{"FailingCommand", "doMatlab", "error ('no')",
                                                       "Error excuting Matlab command"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
