#pragma once
// Shared helpers of the engine tests: capture of the engine's three outputs
// and a one-instruction runner.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "kernel/instruction.h"
#include "kernel/simulator.h"

namespace kerneltest {

struct Output {
    char kind;  // 'm' message, 'w' warning, 'e' error
    std::string text;
    bool operator==(const Output& o) const { return kind == o.kind && text == o.text; }
};

inline void PrintTo(const Output& o, std::ostream* os) { *os << o.kind << ":\"" << o.text << "\""; }

inline std::vector<Output>& Outputs()
{
    static std::vector<Output> outputs;
    return outputs;
}

// Warnings recorded so far, counted where another thread may look (a test
// that stops a run once it has been warned waits on this, not on a time).
inline std::atomic<int>& WarningCount()
{
    static std::atomic<int> count{0};
    return count;
}

inline void RecordMessage(const char* text) { Outputs().push_back({'m', text ? text : "(null)"}); }
inline void RecordWarning(const char* text)
{
    Outputs().push_back({'w', text ? text : "(null)"});
    ++WarningCount();
}
inline void RecordError(const char* text) { Outputs().push_back({'e', text ? text : "(null)"}); }

inline std::uint64_t Bits(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Distance in units of the last place between two finite doubles of the
// same sign.
inline std::int64_t UlpDistance(double a, double b)
{
    if (a == b) return 0;
    std::int64_t ia = static_cast<std::int64_t>(Bits(a));
    std::int64_t ib = static_cast<std::int64_t>(Bits(b));
    return ia > ib ? ia - ib : ib - ia;
}

// A Simulator whose outputs are recorded; restores the defaults afterwards.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Outputs().clear();
        Simulator::SetMessageFunction(RecordMessage);
        Simulator::SetWarningMessageFunction(RecordWarning);
        Simulator::SetErrorMessageFunction(RecordError);
    }
    void TearDown() override
    {
        Simulator::SetMessageFunction(nullptr);
        Simulator::SetWarningMessageFunction(nullptr);
        Simulator::SetErrorMessageFunction(nullptr);
    }

    // The result of one instruction, created through the table and executed
    // by the interpreter of a list; the thrown text (or "") in *thrown.
    double Run(const char* mnemonic, double q, double r = 0.0, std::string* thrown = nullptr, double p = 0.0)
    {
        cells[0] = p;
        cells[1] = q;
        cells[2] = r;
        InstructionList list(&simulator);
        Instruction* instruction = list.AddInstruction(mnemonic, &cells[0], &cells[1], &cells[2]);
        EXPECT_NE(instruction, nullptr) << mnemonic;
        if (thrown) thrown->clear();
        try {
            list.Execute();
        } catch (const char* text) {
            if (thrown) *thrown = text;
            else ADD_FAILURE() << mnemonic << " threw " << text;
        }
        return cells[0];
    }

    Simulator simulator;
    double cells[3] = {0.0, 0.0, 0.0};
};

}  // namespace kerneltest
