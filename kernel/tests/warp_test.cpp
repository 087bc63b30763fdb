// Warp compilation and the decoded interpreter against the instruction
// objects' own Execute: every inline mnemonic over a table of operands,
// branches, indexed access, random lists with branches both ways, loops,
// the block's layout and memory, the fall-backs and whole runs.

#include <cfloat>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "enginemodel.h"
#include "kernel/warp/compiledlist.h"
#include "kernel/warp/executablememory.h"
#include "kerneltest.h"
#include "platform/cnumbers.h"

namespace {

using kerneltest::Bits;
using kerneltest::Output;
using kerneltest::Outputs;

enum class Mode { reference, decoded, compiled };
const Mode modes[] = {Mode::reference, Mode::decoded, Mode::compiled};

const char* ModeName(Mode m) { return m == Mode::reference ? "reference" : m == Mode::decoded ? "decoded" : "compiled"; }

double FromBits(std::uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

const double infinity = std::numeric_limits<double>::infinity();
const double operands[] = {0.0, -0.0, infinity, -infinity, std::numeric_limits<double>::quiet_NaN(),
                           FromBits(domainErrorPattern), std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(), 1.0, -1.0, 0.5, 2.5, -3.75, 1e308,
                           -1e308, DBL_MAX, 3.0};

// What a pass leaves behind.
struct Outcome {
    std::vector<std::uint64_t> cells;
    std::string thrown;
    int stop = 0;
    std::vector<Output> outputs;
    bool operator==(const Outcome& o) const
    {
        return cells == o.cells && thrown == o.thrown && stop == o.stop && outputs == o.outputs;
    }
};

void PrintTo(const Outcome& o, std::ostream* os)
{
    *os << "cells";
    for (std::uint64_t c : o.cells) *os << ' ' << std::hex << c << std::dec;
    *os << " thrown \"" << o.thrown << "\" stop " << o.stop << " outputs " << o.outputs.size();
    for (const Output& out : o.outputs) *os << " [" << out.kind << ':' << out.text << ']';
}

// The plain interpreter: every item's Execute in turn, with the checks of
// the next index and of loops.
void ReferencePass(InstructionList& list)
{
    unsigned position = 1, backwardJumps = 0;
    for (;;) {
        Instruction* instruction = list.items[static_cast<int>(position)];
        if (instruction->index == 0) return;
        const int next = instruction->Execute();
        if (static_cast<unsigned>(next) >= static_cast<unsigned>(list.items.count)) {
            RunError(list.simulator,
                     platform::StringFormatC("Error during simulation:\nInstruction index out of bounds. index is %d, "
                                             "and should be between %d and %d",
                                             next, 0, list.items.count - 1)
                         .c_str());
            return;
        }
        if (static_cast<unsigned>(next) <= position &&
            (++backwardJumps & InstructionList::backwardJumpCheckMask) == 0) {
            if (list.simulator->stopRequested) {
                RunError(list.simulator, "Error during simulation:\nStopped inside a loop of the instruction list");
                return;
            }
            if (backwardJumps >= InstructionList::maxBackwardJumpsPerPass) {
                RunError(list.simulator, platform::StringFormatC("Error during simulation:\nThe instruction list loops "
                                                                 "without end (%u jumps back in one pass)",
                                                                 backwardJumps)
                                             .c_str());
                return;
            }
        }
        position = static_cast<unsigned>(next);
    }
}

struct Item {
    const char* mnemonic;
    int p, q, r;  // cell numbers, -1 for none ("outside": r is how far it goes on)
};

// What a DLL function or an event does to the model: writes a cell that is
// none of its operands (p = q + 1 through pointers the list does not see),
// and goes on `skip` items further.
class Outside : public Instruction {
public:
    Outside(int index, double* target, const double* source, int skip)
        : Instruction(index, nullptr, nullptr, nullptr), target(target), source(source), skip(skip)
    {
    }
    int Execute() override
    {
        if (target) *target = *source + 1.0;
        return index + skip;
    }
    double* target;
    const double* source;
    int skip;
};

class Warp : public kerneltest::EngineTest {
protected:
    void TearDown() override
    {
        warp::ExecutableMemory::RefuseForTesting(0, 0);
        EngineTest::TearDown();
    }

    // Runs the items over a copy of the cells in one mode.
    Outcome RunList(Mode mode, const std::vector<Item>& items, std::vector<double> cells)
    {
        Outputs().clear();
        simulator.stopRequested = 0;
        simulator.warp = mode == Mode::compiled;
        auto cell = [&](int i) { return i < 0 ? nullptr : &cells[static_cast<std::size_t>(i)]; };
        Outcome outcome;
        {
            InstructionList list(&simulator);
            for (const Item& item : items) {
                if (std::string(item.mnemonic) == "outside") {
                    const int at = list.items.count - 1;
                    list.items.InsertAt(at, new Outside(at, cell(item.p), cell(item.q), item.r));
                    continue;
                }
                EXPECT_NE(list.AddInstruction(item.mnemonic, cell(item.p), cell(item.q), cell(item.r)), nullptr)
                    << item.mnemonic;
            }
            if (mode == Mode::compiled) {
                list.Compile();
                EXPECT_NE(list.entry, nullptr);
            }
            try {
                if (mode == Mode::reference) ReferencePass(list);
                else list.Execute();
            } catch (const char* text) {
                outcome.thrown = text;
            }
        }
        for (double c : cells) outcome.cells.push_back(Bits(c));
        outcome.stop = simulator.stopRequested;
        outcome.outputs = Outputs();
        simulator.warp = 0;
        return outcome;
    }

    // All three modes agree; gives the reference outcome.
    Outcome ExpectSameInEveryMode(const std::vector<Item>& items, const std::vector<double>& cells,
                                  const std::string& what)
    {
        const Outcome reference = RunList(Mode::reference, items, cells);
        for (Mode m : {Mode::decoded, Mode::compiled})
            EXPECT_EQ(RunList(m, items, cells), reference) << what << " " << ModeName(m);
        return reference;
    }
};

std::string Describe(const char* mnemonic, double q, double r)
{
    return platform::StringFormatC("%s q=%a r=%a", mnemonic, q, r);
}

// ---- Every inline mnemonic over the operand table ----

TEST_F(Warp, EveryInlineMnemonicAgreesBitForBitOverTheOperandTable)
{
    // The inline ones, and a few that run through the call stub (with the
    // domain errors that throw through it).
    const char* mnemonics[] = {"mov", "inv", "abs", "add", "sub", "mul", "div", "pw2", "sqt", "and",
                               "orr", "xor", "not", "teq", "tne", "tge", "tgt", "tle", "tlt", "idv",
                               "mod", "pow", "sin", "log", "exp", "sgn", "round"};
    for (const char* mnemonic : mnemonics)
        for (double q : operands)
            for (double r : operands)
                ExpectSameInEveryMode({{mnemonic, 0, 1, 2}}, {12345.0, q, r}, Describe(mnemonic, q, r));
}

// The results that matter most, against independent values rather than the
// objects: a compiled list gives them too.
TEST_F(Warp, CompiledArithmeticGivesTheKnownResults)
{
    const struct {
        const char* mnemonic;
        double q, r, expected;
    } cases[] = {
        {"add", 0.1, 0.2, 0.30000000000000004}, {"sub", -0.0, 0.0, -0.0}, {"mul", 1e308, 10.0, infinity},
        {"div", 1.0, 3.0, 0.3333333333333333},  {"pw2", -3.0, 0.0, 9.0}, {"sqt", 2.0, 0.0, 1.4142135623730951},
        {"sqt", -0.0, 0.0, -0.0},               {"inv", 0.0, 0.0, -0.0}, {"abs", -0.0, 0.0, 0.0},
        {"tlt", std::nan(""), 1.0, 1.0},        {"tge", std::nan(""), 1.0, 0.0}, {"and", std::nan(""), 1.0, 0.0},
        {"not", std::nan(""), 0.0, 1.0},        {"xor", 2.0, 0.0, 1.0},
    };
    for (const auto& c : cases) {
        const Outcome o = RunList(Mode::compiled, {{c.mnemonic, 0, 1, 2}}, {7.0, c.q, c.r});
        EXPECT_EQ(o.cells[0], Bits(c.expected)) << c.mnemonic << " " << c.q << " " << c.r;
    }
}

// ---- Branches ----

TEST_F(Warp, EveryBranchAgreesOverTheOperandTableAndSkipsWhenTaken)
{
    // 1: branch over 2 to 3; 2: out = 1. Cells: out, q, r, distance, one.
    const char* mnemonics[] = {"bra", "btr", "bfa", "beq", "bne", "bge", "bgt", "ble", "blt"};
    for (const char* mnemonic : mnemonics)
        for (double q : operands)
            for (double r : operands)
                ExpectSameInEveryMode({{mnemonic, 3, 1, 2}, {"mov", 0, 4, -1}}, {0.0, q, r, 2.0, 1.0},
                                      Describe(mnemonic, q, r));
    const Outcome taken = RunList(Mode::compiled, {{"bra", 3, 1, 2}, {"mov", 0, 4, -1}}, {0.0, 0.0, 0.0, 2.0, 1.0});
    EXPECT_EQ(taken.cells[0], Bits(0.0));
}

// Distances that lead to the branch itself, the leading sentinel or outside
// the list go through the instruction's Execute and the checked advance.
TEST_F(Warp, BranchesOutsideTheListOrToThemselvesEndThePassAsTheInterpreterDoes)
{
    for (double distance : {0.0, -2.0, -5.0, 2.0, 3.0, 100.0, std::nan(""), 1e300})
        ExpectSameInEveryMode({{"mov", 0, 2, -1}, {"bra", 1, -1, -1}, {"mov", 3, 2, -1}}, {0.0, distance, 1.0, 0.0},
                              platform::StringFormatC("distance %g", distance));
}

// ---- Indexed access ----

TEST_F(Warp, IndexedAccessAndTheIndexCheckAgree)
{
    // Cells: result, index, value, low, high, array[3].
    for (double index : {1.0, 1.05, 0.95, 2.85, 2.95, 3.0}) {
        ExpectSameInEveryMode({{"mar", 0, 5, 1}}, {0.0, index, 0.0, 1.0, 3.0, 10.0, 20.0, 30.0},
                              platform::StringFormatC("mar %g", index));
        ExpectSameInEveryMode({{"mra", 5, 1, 2}}, {0.0, index, 4.5, 1.0, 3.0, 10.0, 20.0, 30.0},
                              platform::StringFormatC("mra %g", index));
    }
    // An index out of bounds reports, sets the stop flag and ends the pass
    // before the instruction after the check.
    for (double index : {0.0, 1.0, 2.5, 3.0, 4.0, -1.0, std::nan(""), 1e300}) {
        const Outcome o = ExpectSameInEveryMode({{"plf", 1, 3, 4}, {"mov", 0, 2, -1}},
                                                {0.0, index, 4.5, 1.0, 3.0}, platform::StringFormatC("plf %g", index));
        const bool inside = index >= 1.0 && index <= 3.0;
        EXPECT_EQ(o.stop, inside ? 0 : 1) << index;
        EXPECT_EQ(o.cells[0], Bits(inside ? 4.5 : 0.0)) << index;
    }
}

// ---- Cells kept in registers ----

// The compiled code keeps cells in registers within a run of inline
// instructions; whatever reaches a cell another way must see and leave the
// same values as the interpreter.
TEST_F(Warp, CellsKeptInRegistersAgreeWithEveryOtherPathToThem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<Item> items;
    } cases[] = {
        {"a cell written and then read by a helper call", {{"add", 0, 1, 2}, {"sin", 3, 0, -1}, {"mul", 4, 0, 3}}},
        {"a cached cell overwritten by a helper call",
         {{"add", 0, 1, 2}, {"mul", 3, 0, 0}, {"sin", 0, 1, -1}, {"add", 4, 0, 3}, {"sub", 5, 0, 4}}},
        // Cells 10-12 are an array; cell 13 holds 2 (the array's second
        // cell, 11) and cell 14 holds 3 (12).
        {"a cached cell written through an index", {{"add", 11, 1, 2}, {"mra", 10, 13, 3}, {"add", 4, 11, 11}}},
        {"a cell read through an index just after it was written",
         {{"mul", 12, 1, 2}, {"mar", 0, 10, 14}, {"add", 4, 0, 12}, {"mra", 10, 14, 1}, {"sub", 5, 12, 4}}},
        {"a cached cell written by a DLL call or an event", {{"add", 0, 1, 2}, {"outside", 0, 3, 1}, {"add", 4, 0, 0}}},
        {"a cell written by a DLL call and read again",
         {{"add", 5, 1, 2}, {"mul", 6, 5, 1}, {"outside", 5, 6, 1}, {"add", 4, 5, 6}, {"mul", 7, 5, 5}}},
        // Entered from outside in the middle of a run: the code at 4 relies
        // on cells 0 and 3 being in registers.
        {"code entered from outside in the middle of a run",
         {{"outside", 0, 2, 3}, {"add", 0, 1, 2}, {"mul", 3, 0, 0}, {"add", 4, 0, 3}, {"sub", 5, 4, 0}}},
        {"two cells copied into one register, one overwritten",
         {{"mov", 3, 0, -1}, {"add", 0, 0, 2}, {"add", 4, 3, 3}, {"mov", 0, 3, -1}, {"sub", 5, 0, 4}}},
        {"a result written over its own operand",
         {{"add", 0, 0, 0}, {"mul", 0, 0, 1}, {"div", 0, 0, 2}, {"add", 4, 0, 0}}},
        {"a failed check between uses of cached cells",
         {{"add", 0, 1, 2}, {"mul", 3, 0, 0}, {"div", 4, 0, 6}, {"sqt", 5, 7, -1}, {"add", 8, 0, 3}, {"add", 9, 4, 5}}},
        // A divisor checked once need not be checked again while its
        // register holds it; a new value must be.
        {"a divisor used twice, changed in between",
         {{"div", 4, 1, 2}, {"div", 5, 4, 2}, {"mov", 2, 6, -1}, {"div", 8, 1, 2}, {"sub", 2, 2, 2}, {"div", 9, 3, 2}}},
        {"a divisor changed by a DLL call", {{"div", 4, 1, 2}, {"outside", 2, 16, 1}, {"div", 5, 1, 2}}},
        {"tests, logic and branches on cached cells",
         {{"tgt", 3, 1, 2}, {"and", 4, 3, 1}, {"btr", 15, 3, -1}, {"sub", 5, 1, 2}, {"not", 6, 4, -1},
          {"ble", 15, 1, 5}, {"add", 7, 1, 1}, {"xor", 8, 3, 7}}},
    };
    // Cell 15 is a branch distance of 2, cell 16 holds -1.
    for (const auto& c : cases)
        for (double x : {1.5, 0.0, -2.0, nan, infinity})
            ExpectSameInEveryMode(c.items,
                                  {0.25, x, -3.0, 7.0, 0.0, 0.0, x, x, 0.0, 0.0, 1.0, 2.0, 3.0, 2.0, 3.0, 2.0, -1.0},
                                  platform::StringFormatC("%s, x=%g", c.what, x));
}

// More cells live at once than there are registers: the ones let go are
// read again from memory.
TEST_F(Warp, ListsWithMoreLiveCellsThanRegistersAgree)
{
    constexpr int inputs = 24;
    std::vector<double> cells;
    for (int i = 0; i < inputs; ++i) cells.push_back(0.1 * (i + 1) - (i % 3 == 0 ? 1.7 : 0.0));
    const int sum = inputs * 2;
    cells.resize(static_cast<std::size_t>(inputs * 3 + 1), 0.0);
    std::vector<Item> items;
    for (int i = 0; i < inputs; ++i) items.push_back({"mul", inputs + i, i, (i + 5) % inputs});
    items.push_back({"mov", sum + inputs, inputs, -1});
    for (int i = 1; i < inputs; ++i) items.push_back({"add", sum + inputs, sum + inputs, inputs + i});
    for (int i = 0; i < inputs; ++i) items.push_back({"sub", sum + i, inputs + i, sum + inputs});
    for (int i = 0; i < inputs; ++i) items.push_back({"div", i, sum + i, (i + 11) % inputs});
    const Outcome o = ExpectSameInEveryMode(items, cells, "more live cells than registers");
    // An independent check of the first result: (x0 x5 - sum of xi x(i+5)) / x11.
    double total = 0.0;
    for (int i = 0; i < inputs; ++i)
        total += cells[static_cast<std::size_t>(i)] * cells[static_cast<std::size_t>((i + 5) % inputs)];
    EXPECT_EQ(o.cells[0], Bits((cells[0] * cells[5] - total) / cells[11]));
}

// NaN payloads, signs and infinities pass through registers unchanged: a
// copy keeps every bit, and an operation takes q's payload first as the
// interpreter does.
TEST_F(Warp, NaNPayloadsAndInfinitiesPassThroughRegistersBitForBit)
{
    const double signalling = FromBits(0x7FF0000000000001ULL), payload = FromBits(0x7FF8000000000123ULL),
                 negative = FromBits(0xFFF8000000000456ULL);
    const std::vector<double> cells = {signalling, payload, negative, infinity, -infinity, 0.0, 0.0, 0.0,
                                       0.0,        0.0,     0.0,      0.0,      0.0,       2.0};
    const std::vector<Item> items = {
        {"mov", 5, 0, -1},  {"mov", 6, 5, -1},  {"add", 7, 1, 2},  {"add", 8, 2, 1},  {"sub", 9, 3, 3},
        {"mul", 10, 4, 5},  {"inv", 11, 2, -1}, {"abs", 12, 11, -1}, {"pw2", 7, 7, -1}, {"div", 8, 8, 13},
        {"tlt", 9, 9, 1},   {"mul", 10, 3, 13}, {"mov", 0, 6, -1},
    };
    for (Mode m : modes) {
        const Outcome o = RunList(m, items, cells);
        EXPECT_EQ(o.cells[5], 0x7FF0000000000001ULL) << ModeName(m);  // copied, not quieted
        EXPECT_EQ(o.cells[6], 0x7FF0000000000001ULL) << ModeName(m);
        EXPECT_EQ(o.cells[0], 0x7FF0000000000001ULL) << ModeName(m);
        EXPECT_EQ(o.cells[7], 0x7FF8000000000123ULL) << ModeName(m);  // q's payload, squared
        EXPECT_EQ(o.cells[8], 0xFFF8000000000456ULL) << ModeName(m);
        EXPECT_EQ(o.cells[9], Bits(1.0)) << ModeName(m);                 // inf - inf is NaN, "tlt" true for NaN
        EXPECT_EQ(o.cells[10], Bits(infinity)) << ModeName(m);
        EXPECT_EQ(o.cells[11], 0x7FF8000000000456ULL) << ModeName(m);
        EXPECT_EQ(o.cells[12], 0x7FF8000000000456ULL) << ModeName(m);
    }
    ExpectSameInEveryMode(items, cells, "NaN payloads");
}

// ---- Random lists with branches forward and loops back ----

TEST_F(Warp, RandomListsWithForwardBranchesAndCountedLoopsAgree)
{
    const char* straight[] = {"mov", "inv", "abs", "add", "sub", "mul", "div", "pw2", "sqt", "and", "orr",
                              "xor", "not", "teq", "tne", "tge", "tgt", "tle", "tlt", "sin", "sgn"};
    const char* branches[] = {"bra", "btr", "bfa", "beq", "bne", "bge", "bgt", "ble", "blt"};
    // Cells 0 to work - 1 are worked on, then come 1 and 0; after them come
    // branch distances, loop counts and one counter per loop (so that every
    // loop ends, however the branches cut through it). The longer lists
    // have more cells than the compiled code has registers, and writes
    // from outside the list (as a DLL or an event makes them).
    const struct {
        int work, longest, trials;
        bool outside;
    } configurations[] = {{12, 45, 300, false}, {40, 200, 100, true}};
    std::mt19937 random(20261214);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (const auto& configuration : configurations) {
        for (int trial = 0; trial < configuration.trials; ++trial) {
            const int work = configuration.work, one = work, zero = work + 1;
            std::vector<double> cells;
            for (int i = 0; i < work; ++i)
                cells.push_back(pick(4) == 0 ? operands[pick(std::size(operands))] : (pick(2001) - 1000) / 64.0);
            cells.insert(cells.end(), {1.0, 0.0});
            auto newCell = [&](double v) {
                cells.push_back(v);
                return static_cast<int>(cells.size()) - 1;
            };
            std::vector<Item> items;
            const int length = 5 + pick(configuration.longest - 5);
            while (static_cast<int>(items.size()) < length) {
                const int kind = pick(10);
                if (kind == 0 && configuration.outside) {
                    items.push_back({"outside", pick(work), pick(work), 1});
                } else if (kind < 7 || items.empty()) {
                    items.push_back({straight[pick(std::size(straight))], pick(work), pick(work), pick(work)});
                } else if (kind < 9) {  // forward, possibly to the closing sentinel
                    items.push_back(
                        {branches[pick(std::size(branches))], newCell(1 + pick(6)), pick(work), pick(work)});
                } else {  // a counted loop over the last few items, counting down at its head
                    const int body = 1 + pick(std::min<int>(6, static_cast<int>(items.size())));
                    const int counter = newCell(0.0);
                    const int at = static_cast<int>(items.size()) - body;
                    items.insert(items.begin() + at,
                                 {{"mov", counter, newCell(1 + pick(5)), -1}, {"sub", counter, counter, one}});
                    // Loops closing after the insertion that begin before it
                    // keep their first item.
                    for (int j = at + 2; j < static_cast<int>(items.size()); ++j) {
                        const Item& item = items[static_cast<std::size_t>(j)];
                        double& distance = cells[static_cast<std::size_t>(item.p)];
                        if (std::string(item.mnemonic) == "bgt" && distance < 0 && j + distance <= at + 1)
                            distance -= 2.0;
                    }
                    items.push_back({"bgt", newCell(-(body + 1)), counter, zero});
                }
            }
            ExpectSameInEveryMode(items, cells, platform::StringFormatC("%d cells, trial %d", work, trial));
        }
    }
}

// ---- Loops that do not end ----

TEST_F(Warp, AListThatLoopsWithoutEndEndsWithTheSameErrorAndCount)
{
    // 1: x = x + 1; 2: back to 1.
    const std::vector<Item> items = {{"add", 0, 0, 1}, {"bra", 2, -1, -1}};
    const std::vector<double> cells = {0.0, 1.0, -1.0};
    const Outcome decoded = RunList(Mode::decoded, items, cells);
    EXPECT_EQ(RunList(Mode::compiled, items, cells), decoded);
    EXPECT_EQ(FromBits(decoded.cells[0]), static_cast<double>(InstructionList::maxBackwardJumpsPerPass));
    ASSERT_EQ(decoded.outputs.size(), 1u);
    EXPECT_EQ(decoded.outputs[0].text, "Error during simulation:\nThe instruction list loops without end (16777216 "
                                       "jumps back in one pass)");
}

TEST_F(Warp, AStopRequestedFromOutsideEndsALoopAtTheNextCheck)
{
    const std::vector<Item> items = {{"add", 0, 0, 1}, {"btr", 2, 1, -1}};
    const std::vector<double> cells = {0.0, 1.0, -1.0};
    for (Mode m : {Mode::decoded, Mode::compiled}) {
        Outputs().clear();
        simulator.warp = m == Mode::compiled;
        std::vector<double> c = cells;
        InstructionList list(&simulator);
        for (const Item& item : items)
            list.AddInstruction(item.mnemonic, &c[static_cast<std::size_t>(item.p)], &c[static_cast<std::size_t>(item.q)],
                                item.r < 0 ? nullptr : &c[static_cast<std::size_t>(item.r)]);
        if (m == Mode::compiled) list.Compile();
        simulator.stopRequested = 1;
        list.Execute();
        EXPECT_EQ(c[0], InstructionList::backwardJumpCheckMask + 1.0) << ModeName(m);
        ASSERT_EQ(Outputs().size(), 1u);
        EXPECT_EQ(Outputs()[0].text, "Error during simulation:\nStopped inside a loop of the instruction list");
    }
    simulator.warp = 0;
}

// ---- The block ----

TEST_F(Warp, TheBlockIsLaidOutWithFixedSizesAndShortOrNearJumps)
{
    if (!warp::compilerAvailable) GTEST_SKIP() << "no compiler on this machine";
    // Cells next to each other: every operand is [rbx + disp32].
    double c[4] = {0.0, 1.0, 2.0, 0.0};
    simulator.warp = 1;
    InstructionList list(&simulator);
    list.AddInstruction("bra", &c[3], nullptr, nullptr);  // over the add to the mov
    list.AddInstruction("add", &c[0], &c[1], &c[2]);
    list.AddInstruction("mov", &c[0], &c[1], nullptr);
    c[3] = 2.0;
    list.Compile();
    ASSERT_NE(list.entry, nullptr);
    const auto* code = static_cast<const unsigned char*>(list.codeBlock);
    // 24 bytes of entry and exit; bra 5, add 3 x 8, mov 2 x 8; the closing
    // sentinel stores -1 (9), clears eax (2) and jumps to the exit (5).
    EXPECT_EQ(list.codeSize, 24 + 5 + 24 + 16 + 16);
    EXPECT_EQ(code[24], 0xEB);  // short jmp over the padding and the add
    EXPECT_EQ(code[25], 3 + 24);
    EXPECT_EQ(code[26], 0x90);
    EXPECT_EQ(code[28], 0x90);
    list.Execute();
    EXPECT_EQ(c[0], 1.0);

    // Beyond 127 bytes the jump is near.
    InstructionList far(&simulator);
    far.AddInstruction("btr", &c[3], &c[1], nullptr);
    for (int i = 0; i < 20; ++i) far.AddInstruction("mov", &c[0], &c[2], nullptr);
    c[3] = 21.0;
    far.Compile();
    ASSERT_NE(far.entry, nullptr);
    const auto* farCode = static_cast<const unsigned char*>(far.codeBlock);
    // btr: movsd 8, xorpd 4, ucomisd 4, then jne rel32. The first mov loads
    // c[2] and stores it (16), the others store from its register (8).
    EXPECT_EQ(farCode[24 + 16], 0x0F);
    EXPECT_EQ(farCode[24 + 17], 0x85);
    EXPECT_EQ(far.codeSize, 24 + 22 + 16 + 19 * 8 + 16);
    far.Execute();
    EXPECT_EQ(c[0], 1.0);
    simulator.warp = 0;
}

TEST_F(Warp, TheBlockIsNeverWritableAndExecutableAtOnce)
{
    if (!warp::compilerAvailable) GTEST_SKIP() << "no compiler on this machine";
    double x = 0.0, one = 1.0;
    InstructionList list(&simulator);
    list.AddInstruction("add", &x, &x, &one);
    list.Compile();
    ASSERT_NE(list.codeBlock, nullptr);
    const auto at = reinterpret_cast<std::uintptr_t>(list.codeBlock);
    std::ifstream maps("/proc/self/maps");
    std::string line, permissions;
    while (std::getline(maps, line)) {
        unsigned long from = 0, to = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) == 3 && at >= from && at < to)
            permissions = perms;
    }
    EXPECT_EQ(permissions.substr(0, 3), "r-x");
}

// ---- Fall-backs ----

TEST_F(Warp, WithoutMemoryForCodeTheListIsInterpretedAfterTheError)
{
    double x = 0.0, one = 1.0;
    simulator.warp = 1;
    InstructionList list(&simulator);
    list.AddInstruction("add", &x, &x, &one);
    warp::ExecutableMemory::RefuseForTesting(1, 0);
    list.Compile();
    EXPECT_EQ(list.entry, nullptr);
    if (warp::compilerAvailable) {
        EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "Error allocating memory"}}));
    }
    list.Execute();
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(simulator.warp, 1);
    simulator.warp = 0;
}

TEST_F(Warp, CodeThatCannotBeMadeExecutableSwitchesWarpOffWithTheWarning)
{
    if (!warp::compilerAvailable) GTEST_SKIP() << "no compiler on this machine";
    double x = 0.0, one = 1.0;
    simulator.warp = 1;
    InstructionList list(&simulator);
    list.AddInstruction("add", &x, &x, &one);
    warp::ExecutableMemory::RefuseForTesting(0, 1);
    list.Compile();
    EXPECT_EQ(list.entry, nullptr);
    EXPECT_EQ(Outputs(),
              (std::vector<Output>{{'w', "Error locking memory for compiled code.\nUsing normal code..."}}));
    EXPECT_EQ(simulator.warp, 0);
    list.Execute();
    EXPECT_EQ(x, 1.0);
}

// A list changed in place after compilation runs its new items.
TEST_F(Warp, ItemsInsertedAfterCompilationAreRun)
{
    double x = 0.0, one = 1.0;
    simulator.warp = 1;
    InstructionList list(&simulator);
    list.AddInstruction("add", &x, &x, &one);
    list.Compile();
    list.AddInstruction("add", &x, &x, &one);
    list.Execute();
    EXPECT_EQ(x, 2.0);
    EXPECT_EQ(list.entry, nullptr);
    simulator.warp = 0;
}

// An item replaced in place keeps the count; preparing the next run finds
// it, whether or not the new object took the old one's address.
TEST_F(Warp, AnItemReplacedInPlaceRunsAfterTheNextPreparation)
{
    for (int warpOn : {0, 1}) {
        double x = 0.0, one = 1.0;
        simulator.warp = warpOn;
        InstructionList list(&simulator);
        list.AddInstruction("add", &x, &x, &one);
        list.PrepareRun();
        list.Execute();
        delete list.items[1];
        list.items.RemoveAt(1);
        list.AddInstruction("sub", &x, &x, &one);
        list.PrepareRun();
        list.Execute();
        list.Execute();
        EXPECT_EQ(x, -1.0) << warpOn;
    }
    simulator.warp = 0;
}

// An instruction that makes its own list drop its decoded and compiled
// forms in the middle of a pass.
class Renumbering : public Instruction {
public:
    Renumbering(InstructionList* list, int index) : Instruction(index, nullptr, nullptr, nullptr), list(list) {}
    int Execute() override
    {
        list->Renumber();
        return index + 1;
    }
    InstructionList* list;
};

TEST_F(Warp, APassSurvivesItsListDroppingItsForms)
{
    for (int warpOn : {0, 1}) {
        double x = 0.0, one = 1.0;
        simulator.warp = warpOn;
        InstructionList list(&simulator);
        list.items.InsertAt(1, new Renumbering(&list, 1));
        list.AddInstruction("add", &x, &x, &one);
        list.Compile();
        list.Execute();
        list.Execute();
        EXPECT_EQ(x, 2.0) << warpOn;
    }
    simulator.warp = 0;
}

// ---- Whole runs ----

// A pendulum with a limiter: x1' = x2, x2' = -sin(x1) - c x2, with the
// rate clipped by branches and tests; every step equal bit for bit.
TEST_F(Warp, WholeRunsGiveBitIdenticalStatesWithWarpOnAndOff)
{
    for (auto method : {enginetest::Method::Euler, enginetest::Method::RungeKutta4}) {
        std::vector<std::vector<std::uint64_t>> trajectories[2];
        for (int warpOn : {0, 1}) {
            Simulator s;
            enginetest::Cells cells;
            double damping = 0.1, limit = 0.8, distance = 2.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            s.AllocateStatesAndRates(2, 0, 0, 0);
            s.GetKorvexInitialStates()[0] = 1.2;
            s.GetKorvexInitialStates()[1] = 0.0;
            double* x = s.GetKorvexIndepStates();
            double* f = s.GetKorvexIndepRates();
            s.AddDynamicInstruction("mov", &f[0], &x[1], nullptr);
            s.AddDynamicInstruction("sin", &s1, &x[0], nullptr);
            s.AddDynamicInstruction("mul", &s2, &damping, &x[1]);
            s.AddDynamicInstruction("add", &s1, &s1, &s2);
            s.AddDynamicInstruction("inv", &f[1], &s1, nullptr);
            s.AddDynamicInstruction("tgt", &s3, &f[1], &limit);
            s.AddDynamicInstruction("bfa", &distance, &s3, nullptr);
            s.AddDynamicInstruction("mov", &f[1], &limit, nullptr);
            s.AddDynamicInstruction("div", &s2, &f[1], &cells.half);
            auto m = enginetest::MakeMethod(method, &s, 1.0 / 64);
            s.SetIntegrationMethod(m.get());
            s.SetWarp(warpOn);
            ASSERT_EQ(s.Initialize(0.0, 5.0), 1);
            while (s.OneSimulationStep()) trajectories[warpOn].push_back({Bits(x[0]), Bits(x[1]), Bits(s.time)});
            EXPECT_EQ(s.IsEverythingOk(), 1);
            EXPECT_EQ(s.GetWarp(), warpOn);
            s.TerminateWarp();
        }
        EXPECT_EQ(trajectories[0].size(), 320u);
        EXPECT_EQ(trajectories[0], trajectories[1]) << enginetest::MethodName(method);
    }
}

// A chain of 30 masses between two walls, one instruction per operation
// (more cells live at once than the compiled code has registers), with a
// wall moved by a helper call in the middle of the list: every step equal
// bit for bit.
TEST_F(Warp, AChainOfMassesRunsBitIdenticallyWithWarpOnAndOff)
{
    constexpr int n = 30;
    for (auto method : {enginetest::Method::Euler, enginetest::Method::RungeKutta4}) {
        std::vector<std::vector<std::uint64_t>> trajectories[2];
        for (int warpOn : {0, 1}) {
            Simulator s;
            double k = 40.0, d = 0.5, m = 2.0, wall = 0.0, amplitude = 0.1;
            std::vector<double> t(6 * n);
            s.AllocateStatesAndRates(2 * n, 0, 0, 0);
            for (int i = 0; i < n; ++i) s.GetKorvexInitialStates()[i] = 0.01 * i * (i % 3 == 1 ? -1.0 : 1.0);
            double* x = s.GetKorvexIndepStates();
            double* v = x + n;
            double* f = s.GetKorvexIndepRates();
            for (int i = 0; i < n; ++i) {
                if (i == n / 2) {  // the first masses saw the wall of the pass before
                    s.AddDynamicInstruction("sin", &wall, &s.time, nullptr);
                    s.AddDynamicInstruction("mul", &wall, &wall, &amplitude);
                }
                double* c = &t[static_cast<std::size_t>(6 * i)];
                double* left = i == 0 ? &wall : &x[i - 1];
                double* right = i == n - 1 ? &wall : &x[i + 1];
                s.AddDynamicInstruction("sub", &c[0], left, &x[i]);
                s.AddDynamicInstruction("sub", &c[1], &x[i], right);
                s.AddDynamicInstruction("sub", &c[2], &c[0], &c[1]);
                s.AddDynamicInstruction("mul", &c[3], &k, &c[2]);
                s.AddDynamicInstruction("mul", &c[4], &d, &v[i]);
                s.AddDynamicInstruction("sub", &c[5], &c[3], &c[4]);
                s.AddDynamicInstruction("mov", &f[i], &v[i], nullptr);
                s.AddDynamicInstruction("div", &f[n + i], &c[5], &m);
            }
            auto integrator = enginetest::MakeMethod(method, &s, 1.0 / 128);
            s.SetIntegrationMethod(integrator.get());
            s.SetWarp(warpOn);
            ASSERT_EQ(s.Initialize(0.0, 2.0), 1);
            while (s.OneSimulationStep()) {
                std::vector<std::uint64_t> state;
                for (int i = 0; i < 2 * n; ++i) state.push_back(Bits(x[i]));
                trajectories[warpOn].push_back(state);
            }
            EXPECT_EQ(s.IsEverythingOk(), 1);
            s.TerminateWarp();
            s.SetIntegrationMethod(nullptr);
        }
        EXPECT_EQ(trajectories[0].size(), 256u);
        EXPECT_EQ(trajectories[0], trajectories[1]) << enginetest::MethodName(method);
    }
}

}  // namespace
