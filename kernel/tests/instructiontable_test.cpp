// The instruction table: the mnemonics, the class each one creates, and the
// families the engine holds.

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "kernel/instructiontable.h"
#include "kerneltest.h"

namespace {

using kerneltest::EngineTest;

// Checks the instruction table from three sides: the bare list of mnemonics, the rows that pair a
// mnemonic with a factory, and the instructions those factories build. The hand-written set of
// mnemonics below is the yardstick for both the row test and the factory test, so a family added
// to the table must be added there too. Created instructions are identified by the demangled name
// of their dynamic type, which must match without a namespace prefix. The factory tests run on the
// shared engine fixture, whose simulator is handed to the instructions.
std::string ClassName(const Instruction& instruction)
{
    int status = 0;
    // With a null buffer the demangler allocates the text itself, so it must be copied into the
    // string before being freed. On failure it returns null, which free accepts, and the mangled
    // name is used instead.
    char* name = abi::__cxa_demangle(typeid(instruction).name(), nullptr, nullptr, &status);
    std::string result = status == 0 ? name : typeid(instruction).name();
    std::free(name);
    return result;
}

// The mnemonics whose families the engine holds.
const std::set<std::string> present = {
    // arithmetic, rounding, logic, tests, branches, indexed access
    "mov", "inv", "add", "sub", "mul", "div", "idv", "mod", "abs", "pw2", "pow", "ipw", "sgn", "trunc", "floor",
    "ceil", "round", "and", "orr", "xor", "not", "teq", "tne", "tge", "tgt", "tle", "tlt", "bra", "btr", "bfa",
    "beq", "bne", "bge", "bgt", "ble", "blt", "mar", "mra", "plf",
    // mathematical functions
    "sin", "cos", "tan", "asn", "acs", "atn", "at2", "snh", "csh", "tnh", "ash", "ach", "ath", "exp", "ex2", "exx",
    "log", "lg2", "lgx", "sqt",
    // time signals and run control
    "tim", "rmp", "stp", "major", "end", "stop", "warn",
    // operands of user-DLL instructions
    "hlg", "flk",
    // events, delays, hold and sampling, noise
    "dly", "delay", "tdl", "sample", "hold", "sampletime", "resint", "rst", "evt", "timeEvent", "frequencyEvent",
    "timeTrigger", "frequencyTrigger", "ev1", "ev2", "ev3", "triggerDown", "triggerUp", "trigger", "ran", "gauss", "ran2",
    // table look-ups and data-file input; user-DLL and S-function calls
    "inp", "in2", "in3", "tab", "ta2", "ta3", "dll", "sfunctiondll", "sfunctiondll2",
    // the MATLAB exchange
    "toMatlab", "fromMatlab", "doMatlab",
    // matrices and vectors
    "rows", "columns", "mmov", "madd", "msub", "mmul", "mdiv", "minv", "minverse", "mtrp", "mdet", "mmra", "mmar",
    "mmin", "mmax", "msum", "mpow", "meye", "mcrs", "minr", "mnrm", "mnri", "trace", "msym", "masym", "mskew", "mdiag",
    "homogeneous", "Adjoint", "Adjoint1", "adjoint", "adjoint1", "tilde", "tilde1", "invH", "invH1",
    // linear solver
    "linsolve",
};

// Mnemonics whose operands are read as matrix records when they are created.
bool TakesMatrices(const std::string& mnemonic)
{
    // These four lie between "rows" and "invH1" in the table but are given plain scalar cells.
    static const std::set<std::string> scalarOnly = {"rows", "columns", "mmar", "mmra"};
    const auto at = std::find(instructionMnemonics, instructionMnemonics + instructionMnemonicCount, mnemonic);
    // Wrapping the literal in std::string makes find compare text; a bare literal would compare
    // addresses. The range depends on table order: "mmul" falls inside it, "sin" comes before it,
    // and "linsolve" comes after it and is therefore named separately. An unknown mnemonic yields
    // the end pointer, which is past "invH1", so the answer is false.
    const auto first = std::find(instructionMnemonics, instructionMnemonics + instructionMnemonicCount, std::string("rows"));
    const auto last = std::find(instructionMnemonics, instructionMnemonics + instructionMnemonicCount, std::string("invH1"));
    return mnemonic == "linsolve" || (at >= first && at <= last && !scalarOnly.count(mnemonic));
}

TEST(InstructionTable, HoldsTheModelCompilersMnemonicsOnceEach)
{
    // The set collapses equal names, so a repeat among the 139 entries would leave its size short.
    std::set<std::string> distinct(instructionMnemonics, instructionMnemonics + instructionMnemonicCount);
    EXPECT_EQ(distinct.size(), 139u);
    EXPECT_STREQ(instructionMnemonics[0], "mov");
    EXPECT_STREQ(instructionMnemonics[138], "linsolve");
    // Case matters.
    EXPECT_EQ(distinct.count("Adjoint"), 1u);
    EXPECT_EQ(distinct.count("adjoint"), 1u);
    // Guards the expected set itself: a misspelt entry there shows up here by name.
    for (const std::string& m : present) EXPECT_EQ(distinct.count(m), 1u) << m;
}

TEST(InstructionTable, RowsArePresentExactlyForTheFamiliesHeldAndInTableOrder)
{
    std::set<std::string> rows;
    // Starting below zero lets the first row sit at index 0. Because the comparison further down
    // is strict, a mnemonic with two rows fails as well as one out of order.
    int order = -1;
    // The rows carry no count; a row with a null mnemonic ends them.
    for (const InstructionTableRow* row = InstructionTable(); row->mnemonic; ++row) {
        ASSERT_NE(row->factory, nullptr) << row->mnemonic;
        EXPECT_EQ(FindInstructionFactory(row->mnemonic), row->factory) << row->mnemonic;
        rows.insert(row->mnemonic);
        // Finds the row's position in the mnemonic list. A name that is not in the list leaves
        // this at the count, and the set comparison after the loop then exposes it.
        int at = 0;
        while (at < instructionMnemonicCount && std::strcmp(instructionMnemonics[at], row->mnemonic) != 0) ++at;
        EXPECT_GT(at, order) << row->mnemonic;
        order = at;
    }
    EXPECT_EQ(rows, present);
    // Covers both directions: a listed mnemonic without a family must look up to null, not to a
    // neighbour's factory.
    for (int i = 0; i < instructionMnemonicCount; ++i)
        EXPECT_EQ(FindInstructionFactory(instructionMnemonics[i]) != nullptr, present.count(instructionMnemonics[i]) == 1)
            << instructionMnemonics[i];
    EXPECT_EQ(FindInstructionFactory("ADD"), nullptr);
    EXPECT_EQ(FindInstructionFactory("Add"), nullptr);
    EXPECT_EQ(FindInstructionFactory("constraint"), nullptr);
    // Neighbours of names in sorted order are no names.
    for (const char* near : {"", "a", "mo", "movv", "mov ", "zzz", "Adjoint2", "tilde0"})
        EXPECT_EQ(FindInstructionFactory(near), nullptr) << near;
    EXPECT_EQ(FindInstructionFactory(nullptr), nullptr);
}

class Factories : public EngineTest {};

TEST_F(Factories, EachMnemonicCreatesTheClassOfItsNameWithItsIndexAndOperands)
{
    // Scalar cells, or matrix records {data, rows, columns} of a 2 x 3 matrix.
    double values[6] = {};
    // Stands in for the matrix record behind a double* operand, so the order of its members
    // matters: the data pointer first, then the two sizes. The three records share one block of
    // values, as only creation is tested and nothing is executed.
    struct {
        double* data;
        int rows, columns;
    } records[3] = {{values, 2, 3}, {values, 2, 3}, {values, 2, 3}};
    for (const std::string& mnemonic : present) {
        double scalars[3] = {};
        const bool matrices = TakesMatrices(mnemonic);
        double* cells[3];
        // Factories take double* whatever the operand is, so a matrix record travels under a cast.
        // Giving a scalar cell to a matrix mnemonic would make its factory read sizes from a lone
        // double.
        for (int i = 0; i < 3; ++i) cells[i] = matrices ? reinterpret_cast<double*>(&records[i]) : &scalars[i];
        double *p = cells[0], *q = cells[1], *r = cells[2];
        // Declared after the operands, so the instruction is destroyed before the scalar cells it
        // points to.
        std::unique_ptr<Instruction> instruction(FindInstructionFactory(mnemonic.c_str())(7, p, q, r, &simulator));
        ASSERT_NE(instruction, nullptr) << mnemonic;
        // The default rule turns "mov" into "movInstruction"; the exceptions that follow overwrite
        // it, as "ev1" becomes "rstInstruction".
        std::string expected = mnemonic + "Instruction";
        if (mnemonic == "hlg" || mnemonic == "flk") expected = "nopInstruction";
        // Mnemonics that share a class.
        static const std::map<std::string, std::string> shared = {
            {"ev1", "rstInstruction"}, {"ev2", "rstInstruction"}, {"ev3", "rstInstruction"},
            {"triggerDown", "rstInstruction"}, {"triggerUp", "rstInstruction"}, {"trigger", "rstInstruction"},
            {"timeTrigger", "timeEventInstruction"}, {"frequencyTrigger", "frequencyEventInstruction"},
            {"tdl", "timeDelayInstruction"},
            {"sfunctiondll", "dllSFunctionInstruction"}, {"sfunctiondll2", "dllSFunctionInstruction"},
        };
        if (auto it = shared.find(mnemonic); it != shared.end()) expected = it->second;
        EXPECT_EQ(ClassName(*instruction), expected);
        EXPECT_EQ(instruction->index, 7) << mnemonic;
        // The operands of "end" are not compared; the next test looks at the simulator it holds
        // instead.
        if (mnemonic != "end") {
            EXPECT_EQ(instruction->p, p) << mnemonic;
            // "evt" is created without q and r.
            EXPECT_EQ(instruction->q, mnemonic == "evt" ? nullptr : q) << mnemonic;
            EXPECT_EQ(instruction->r, mnemonic == "evt" ? nullptr : r) << mnemonic;
        }
    }
}

TEST_F(Factories, EndHoldsItsSimulatorUnlikeTheSentinels)
{
    // Created with index 4, it must return 5 from Execute, one past its own index, and leave the
    // stop request set.
    std::unique_ptr<Instruction> end(FindInstructionFactory("end")(4, nullptr, nullptr, nullptr, &simulator));
    auto* e = dynamic_cast<endInstruction*>(end.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->simulator, &simulator);
    EXPECT_EQ(e->Execute(), 5);
    EXPECT_EQ(simulator.stopRequested, 1);
}

}  // namespace
