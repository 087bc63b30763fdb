// Instruction lists: sentinels, adding by mnemonic, interpretation with
// branches, renumbering, caching and restoring.

#include <string>

#include "kernel/instructiontable.h"
#include "kernel/warp/compiledlist.h"
#include "kerneltest.h"

namespace {

using kerneltest::EngineTest;
using kerneltest::Output;
using kerneltest::Outputs;

// An instruction that counts its executions and the live objects.
class CountingInstruction : public Instruction {
public:
    // Execute returns index + 1, so an instruction inserted by hand needs its real position here
    // unless Renumber follows. The counter belongs to the test and can still be read after the
    // instruction is deleted.
    explicit CountingInstruction(int* executions, int index = 0)
        : Instruction(index, nullptr, nullptr, nullptr), executions(executions)
    {
        ++alive;
    }
    // Lists delete through Instruction pointers, and the virtual destructor makes those deletions
    // count here.
    ~CountingInstruction() override { --alive; }
    int Execute() override
    {
        ++*executions;
        return index + 1;
    }

    // Shared by all lists and tests and compared with absolute values, so a test that left an
    // instruction alive would upset the later ones.
    static int alive;
    int* executions;
};
int CountingInstruction::alive = 0;

class Lists : public EngineTest {};

TEST_F(Lists, ANewListHoldsTheTwoSentinelsAndOnlyCountsItsEvaluations)
{
    InstructionList list(&simulator);
    ASSERT_EQ(list.items.count, 2);
    EXPECT_EQ(list.items.growBy, 50);
    EXPECT_EQ(list.HasInstructions(), 0);
    for (int i = 0; i < 2; ++i) {
        auto* sentinel = dynamic_cast<endInstruction*>(list.items[i]);
        ASSERT_NE(sentinel, nullptr);
        EXPECT_EQ(sentinel->index, 0);
        EXPECT_EQ(sentinel->simulator, nullptr);
        EXPECT_EQ(sentinel->p, nullptr);
    }
    list.Execute();
    list.Execute();
    // A pass is counted even when the list holds nothing but sentinels; PrepareRun sets the count
    // back to zero.
    EXPECT_EQ(list.evaluationCount, 2);
    EXPECT_EQ(simulator.stopRequested, 0);
    list.PrepareRun();
    EXPECT_EQ(list.evaluationCount, 0);
    // 2 is the number of items in an empty list, its two sentinels.
    EXPECT_EQ(list.Reset(), 2);
}

TEST_F(Lists, InstructionsAreInsertedBeforeTheClosingSentinelWithTheirPositionAsIndex)
{
    double a = 1.0, b = 2.0, c = 0.0;
    InstructionList list(&simulator);
    Instruction* add = list.AddInstruction("add", &c, &a, &b);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->index, 1);
    // The new instruction takes position 1 and the closing sentinel moves to 2, keeping its index
    // of 0. HasInstructions does not count the sentinels.
    EXPECT_EQ(list.items[1], add);
    EXPECT_EQ(list.items.count, 3);
    EXPECT_EQ(list.items[2]->index, 0);
    EXPECT_EQ(list.HasInstructions(), 1);
    // The product reads c after the sum has written it, so the result also depends on the order of
    // the list.
    Instruction* mul = list.AddInstruction("mul", &c, &c, &b);
    EXPECT_EQ(mul->index, 2);
    EXPECT_EQ(add->p, &c);
    EXPECT_EQ(add->q, &a);
    EXPECT_EQ(add->r, &b);
    list.Execute();
    EXPECT_EQ(c, 6.0);  // (1 + 2) * 2
}

TEST_F(Lists, UnknownMnemonicsAreReportedAndSkipped)
{
    double x = 0.0;
    InstructionList list(&simulator);
    // The lookup distinguishes case: add is known, but ADD and Add are not.
    for (const char* mnemonic : {"ADD", "Add", "frobnicate", "tomatlab"}) {
        Outputs().clear();
        EXPECT_EQ(list.AddInstruction(mnemonic, &x, &x, &x), nullptr);
        EXPECT_EQ(Outputs(), (std::vector<Output>{
                                 {'e', std::string("Instruction \"") + mnemonic + "\" not found... ignoring instruction"}}));
    }
    // A refused mnemonic leaves the list as it was and does not ask the simulation to stop.
    EXPECT_EQ(list.items.count, 2);
    EXPECT_EQ(simulator.stopRequested, 0);

    Outputs().clear();
    // A null mnemonic is skipped as well, but without a message.
    EXPECT_EQ(list.AddInstruction(nullptr, &x, &x, &x), nullptr);
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(Lists, ConstraintsGoToTheSimulatorAndAddNothing)
{
    double x = 0.0;
    InstructionList list(&simulator);
    // Null is not a failure here, so a caller cannot take it alone as a sign of an unknown
    // mnemonic.
    EXPECT_EQ(list.AddInstruction("constraint", &x, &x, &x), nullptr);
    EXPECT_EQ(list.items.count, 2);
}

TEST_F(Lists, HlgAndFlkStayInTheListAsNopsAndKeepTheUserDllOperands)
{
    double inputs[3] = {1, 2, 3}, outputs[2] = {0, 0}, inputCount = 3.0, outputCount = 2.9;
    InstructionList list(&simulator);
    // hlg supplies the inputs through q and their count through r; flk supplies the outputs
    // through p and their count through q. The recorded operands combine both.
    Instruction* hlg = list.AddInstruction("hlg", nullptr, inputs, &inputCount);
    Instruction* flk = list.AddInstruction("flk", outputs, &outputCount, nullptr);
    ASSERT_NE(hlg, nullptr);
    ASSERT_NE(flk, nullptr);
    EXPECT_TRUE(Outputs().empty());
    UserDllOperands kept = LastUserDllOperands();
    EXPECT_EQ(kept.inputs, inputs);
    EXPECT_EQ(kept.inputCount, 3);
    EXPECT_EQ(kept.outputs, outputs);
    // The count arrives as a double and is truncated, not rounded: 2.9 gives 2.
    EXPECT_EQ(kept.outputCount, 2);
    list.Execute();
    // Both instructions do nothing when executed, so the arrays they name keep their values.
    EXPECT_EQ(inputs[0], 1.0);
    EXPECT_EQ(outputs[0], 0.0);
}

// sum := 1 + 2 + ... + 10 by a backward branch: n(n + 1) / 2 = 55.
TEST_F(Lists, BackwardBranchesFormLoops)
{
    // A branch goes to its own position plus the distance: from 3, a distance of -2 leads to 1.
    // The distance is itself an operand cell, so it must live as long as the list runs.
    double i = 1.0, sum = 0.0, one = 1.0, ten = 10.0, back = -2.0;
    InstructionList list(&simulator);
    list.AddInstruction("add", &sum, &sum, &i);        // 1
    list.AddInstruction("add", &i, &i, &one);          // 2
    list.AddInstruction("ble", &back, &i, &ten);       // 3: to 1 while i <= 10
    list.Execute();
    EXPECT_EQ(sum, 55.0);
    // After ten rounds i is 11, the first value to fail the comparison.
    EXPECT_EQ(i, 11.0);
    // The count goes up once per Execute, however often a branch repeats the instructions.
    EXPECT_EQ(list.evaluationCount, 1);
}

TEST_F(Lists, ABranchToPositionZeroEndsThePass)
{
    // From position 2 a distance of -2 gives 0, which ends the pass without an error, so the
    // instruction after the branch does not run.
    double toZero = -2.0, skipped = 0.0, one = 1.0, x = 0.0;
    InstructionList list(&simulator);
    list.AddInstruction("mov", &x, &one, nullptr);     // 1
    list.AddInstruction("bra", &toZero, nullptr, nullptr);  // 2: returns 0
    list.AddInstruction("mov", &skipped, &one, nullptr);    // 3
    list.Execute();
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(skipped, 0.0);
    EXPECT_TRUE(Outputs().empty());
}

// A malformed distance must not read past the items: the pass ends as a
// run error instead.
TEST_F(Lists, APositionOutsideTheListIsARunError)
{
    // The branch is at position 1, so these distances lead to 101, to -4 and to 2000000001. They
    // cover positions above and below the list, the last one still within a 32-bit int.
    for (double distance : {100.0, -5.0, 2.0e9}) {
        Outputs().clear();
        simulator.stopRequested = 0;
        double d = distance, after = 0.0, one = 1.0;
        InstructionList list(&simulator);
        list.AddInstruction("bra", &d, nullptr, nullptr);
        list.AddInstruction("mov", &after, &one, nullptr);
        list.Execute();
        EXPECT_EQ(after, 0.0) << distance;
        EXPECT_EQ(simulator.stopRequested, 1) << distance;
        ASSERT_EQ(Outputs().size(), 1u) << distance;
        EXPECT_EQ(Outputs()[0].kind, 'e');
        // Searching backwards from position 0 can only match at the start of the text, so this
        // compares the beginning and leaves the numbers open.
        EXPECT_EQ(Outputs()[0].text.rfind("Error during simulation:\nInstruction index out of bounds. index is ", 0), 0u)
            << Outputs()[0].text;
        // A pass ended by an error still counts as an evaluation.
        EXPECT_EQ(list.evaluationCount, 1);
    }
    // The message names the position reached and the valid range.
    Outputs().clear();
    double d = 100.0;
    InstructionList list(&simulator);
    list.AddInstruction("bra", &d, nullptr, nullptr);
    list.Execute();
    // One branch and two sentinels make three items, so the valid positions are 0 to 2, and 1 +
    // 100 = 101 is the position reached.
    EXPECT_EQ(Outputs()[0].text,
              "Error during simulation:\nInstruction index out of bounds. index is 101, and should be between 0 and 2");
}

TEST_F(Lists, RenumberGivesEveryItemItsPositionAndTheLastIndexZero)
{
    int executions = 0;
    double x = 0.0, one = 1.0;
    InstructionList list(&simulator);
    list.AddInstruction("add", &x, &x, &one);
    list.AddInstruction("add", &x, &x, &one);
    // Insert elsewhere than at the end, as the systems do for their wrappers.
    list.items.InsertAt(1, new CountingInstruction(&executions));
    // The insertion moved both additions up by one without changing their indices. Left at index
    // 0, the counting instruction would return 1, its own position, and the pass would repeat it
    // without end.
    list.Renumber();
    ASSERT_EQ(list.items.count, 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.items[i]->index, i);
    // The closing sentinel is the exception: it keeps 0 instead of its position, 4.
    EXPECT_EQ(list.items[4]->index, 0);
    EXPECT_EQ(list.entry, nullptr);
    list.Execute();
    EXPECT_EQ(executions, 1);
    EXPECT_EQ(x, 2.0);
}

TEST_F(Lists, CachingPutsTheItemsAsideAndRestoringBringsBackExactlyThoseItems)
{
    int executions = 0;
    double x = 0.0, one = 1.0;
    InstructionList list(&simulator);
    Instruction* first = list.AddInstruction("add", &x, &x, &one);
    Instruction* second = list.AddInstruction("add", &x, &x, &one);
    // A copy of the pointers, sentinels included, so the later comparison proves that the same
    // objects return in the same order and not merely equal ones.
    std::vector<Instruction*> before(list.items.items, list.items.items + list.items.count);

    list.CacheInstructions();
    // The cached set takes its sentinels along, and the list gets two new ones to stay usable.
    ASSERT_EQ(list.items.count, 2);
    EXPECT_EQ(list.HasInstructions(), 0);
    // A temporary model runs in place of the cached one.
    list.items.InsertAt(1, new CountingInstruction(&executions, 1));
    list.Execute();
    EXPECT_EQ(executions, 1);
    // The saved additions take no part in the pass, so x has not changed.
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(CountingInstruction::alive, 1);

    list.RestoreInstructions();
    EXPECT_EQ(CountingInstruction::alive, 0);  // the temporary instruction was deleted
    std::vector<Instruction*> after(list.items.items, list.items.items + list.items.count);
    EXPECT_EQ(after, before);
    EXPECT_EQ(first->index, 1);
    EXPECT_EQ(second->index, 2);
    // The saved instructions belong to the active list again; an entry left in both places would
    // be deleted twice.
    EXPECT_EQ(list.savedItems.count, 0);
    list.Execute();
    EXPECT_EQ(x, 2.0);
}

TEST_F(Lists, CachingTwiceDeletesTheSetSavedFirst)
{
    int executions = 0;
    InstructionList list(&simulator);
    list.items.InsertAt(1, new CountingInstruction(&executions, 1));
    list.CacheInstructions();
    // This caches the nearly empty list and deletes the set saved before, since only one set is
    // kept. The restore below therefore brings back the two sentinels and not the counting
    // instruction.
    list.CacheInstructions();
    EXPECT_EQ(CountingInstruction::alive, 0);
    list.RestoreInstructions();
    EXPECT_EQ(list.items.count, 2);
}

TEST_F(Lists, RestoringWithoutACacheLeavesAValidEmptyList)
{
    int executions = 0;
    InstructionList list(&simulator);
    list.items.InsertAt(1, new CountingInstruction(&executions, 1));
    // The active items are deleted even though there is nothing saved to replace them; the list
    // then gets new sentinels so that it can still be executed.
    list.RestoreInstructions();
    EXPECT_EQ(CountingInstruction::alive, 0);
    ASSERT_EQ(list.items.count, 2);
    list.Execute();
    EXPECT_EQ(executions, 0);
}

TEST_F(Lists, ClearingAndDestructionDeleteEveryInstruction)
{
    int executions = 0;
    {
        InstructionList list(&simulator);
        list.items.InsertAt(1, new CountingInstruction(&executions, 1));
        list.items.InsertAt(2, new CountingInstruction(&executions, 2));
        // Clearing removes the sentinels as well, leaving no items at all. Reset has to put them
        // back before anything can be inserted at position 1.
        list.ClearInstructions();
        EXPECT_EQ(list.items.count, 0);
        EXPECT_EQ(CountingInstruction::alive, 0);
        list.Reset();
        list.items.InsertAt(1, new CountingInstruction(&executions, 1));
        // From here one counting instruction is in the saved set and the next goes into the active
        // one, so leaving the scope shows that the destructor deletes both sets.
        list.CacheInstructions();
        list.items.InsertAt(1, new CountingInstruction(&executions, 1));
    }
    EXPECT_EQ(CountingInstruction::alive, 0);
}

// With warp on, preparing a run compiles the list where this machine has a
// compiler; either way it gives the interpreter's results.
TEST_F(Lists, WithWarpOnAListIsCompiledWhereTheMachineAllows)
{
    double x = 0.0, one = 1.0;
    // Set before PrepareRun, the call that compiles the list.
    simulator.warp = 1;
    InstructionList list(&simulator);
    list.AddInstruction("add", &x, &x, &one);
    list.PrepareRun();
    // The entry must be set exactly where a compiler is available; without one it stays null and
    // the list is interpreted.
    EXPECT_EQ(list.entry != nullptr, warp::compilerAvailable);
    list.Execute();
    list.Execute();
    EXPECT_EQ(x, 2.0);
    // Passes are counted the same way whether the list is compiled or interpreted.
    EXPECT_EQ(list.evaluationCount, 2);
}

}  // namespace
