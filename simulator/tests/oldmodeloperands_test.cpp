// Every mnemonic of a model file (.l) against the operands it takes: the
// line as it should be loads; each operand the instruction needs left out,
// a word after its last operand, a cell it may not write or reset, and a
// number where a name belongs fail the load naming the line; ".5", "+0.5"
// and "5." in each place that takes a number are those numbers.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kernel/instruction.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "modelfiletest.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/oldmodeloperands.h"
#include "simulator/model/tables.h"
#include "simulatortest.h"

namespace {

// Two #string parameters (names), two states, six unnamed cells; the
// instruction under test is the last of #Edynamic, at line 24 (26 after
// an "hlg" and an "flk").
const char* const kHead =
    "Model m version 1\n#DParam 2\n#string lib\n#string fn\n#DIncond 2\n#real x0\n#real y0\n"
    "#Dstate_ind 2\n#real x\n#real y\n#DRate_ind 2\n#real dx\n#real dy\n"
    "#DUnnamed 6\n#real\n#real\n#real\n#real\n#real\n#real\n";
const int kLine = 24;

class InstructionOperands : public simtest::ModelFileTest {
protected:
    // The model with the line as the last dynamic instruction (after an
    // "hlg" and an "flk" for a user-library call).
    int LoadLine(const OldInstructionShape& shape, const std::string& line)
    {
        std::string text = kHead;
        text += "#Edynamic 3\nmov R0 1\nmov R1 1\n";
        if (shape.userDll) text.replace(text.find("#Edynamic 3\n"), 12, "#Edynamic 5\nhlg none U0 1\nflk U1 1\n");
        return Load(text + line + "\n");
    }
    // The operands the instruction was made with.
    Instruction* Last()
    {
        InstructionList& list = *SimulatorFromIndex(sim)->continuousSystem->dynamicList;
        return list.items[list.items.count - 2];
    }
    std::string Error() { return GetModelErrorCount(model) ? GetModelError(model, GetModelErrorCount(model) - 1) : ""; }
};

bool IsTable(const OldInstructionShape& s) { return ReadsTableFileName(s.mnemonic); }

// A good word for each place of a shape.
std::string GoodWord(const OldInstructionShape& s, int k)
{
    switch (s.operands[k]) {
    case 'w': case 'o': return "U4";
    case 'c': case '-': return "U5";
    case 's': return "s0";
    case 't': case 'm': return IsTable(s) ? "tab.txt" : "P0";
    case 'd': case 'i': case 'n': return "1";
    case 'a': case 'W': return "U0";
    default: return "none";  // 'x'
    }
}

int LastRead(const OldInstructionShape& s)
{
    int last = -1;
    for (int k = 0; k < 3; ++k)
        if (OperandIsRead(s.operands[k])) last = k;
    return last;
}

// The line with the given words in place of the good ones; empty words at
// the end are left out.
std::string Line(const OldInstructionShape& s, std::vector<std::string> words)
{
    while (!words.empty() && words.back().empty()) words.pop_back();
    std::string line = s.mnemonic;
    for (const std::string& w : words) line += " " + w;
    return line;
}

std::vector<std::string> GoodWords(const OldInstructionShape& s)
{
    std::vector<std::string> words;
    for (int k = 0; k <= LastRead(s); ++k) words.push_back(GoodWord(s, k));
    return words;
}

double* Operand(Instruction* i, int k) { return k == 0 ? i->p : k == 1 ? i->q : i->r; }

TEST_F(InstructionOperands, EveryMnemonicTakesItsOperandsAndNoOthers)
{
    int mnemonics = 0;
    for (const OldInstructionShape& s : OldInstructionShapes()) {
        if (!s.operands) continue;  // matrix records: refused whatever the words
        ++mnemonics;
        SCOPED_TRACE(s.mnemonic);
        const std::string where =
            " at line " + std::to_string(kLine + (s.userDll ? 2 : 0)) + " of the #Edynamic section";
        const std::vector<std::string> good = GoodWords(s);
        ASSERT_EQ(LoadLine(s, Line(s, good)), 1) << Line(s, good) << ": " << Error();

        // Each operand the instruction needs, left out: dropped at the end
        // of the line, an empty word before another.
        for (int k = 0; k <= LastRead(s); ++k) {
            const char kind = s.operands[k];
            const bool needed = std::string("cwtdaWi").find(kind) != std::string::npos &&
                                !((kind == 'a' || kind == 'W') && std::string(s.operands).find('n') != std::string::npos);
            if (!needed) continue;
            std::vector<std::string> words = good;
            // A table's name as an empty word would be a file's name.
            if (k == static_cast<int>(words.size()) - 1 || (IsTable(s) && k == 1))
                words.resize(static_cast<std::size_t>(k));
            else
                words[static_cast<std::size_t>(k)] = "none";
            const std::string line = Line(s, words);
            EXPECT_EQ(LoadLine(s, line), 0) << line;
            const std::string said = words.size() > static_cast<std::size_t>(k) ? "none" : "missing operand " + std::to_string(k + 1);
            EXPECT_EQ(Error().rfind("Error in instruction operand: " + said, 0), 0u) << line << ": " << Error();
            EXPECT_NE(Error().find(where), std::string::npos) << line << ": " << Error();
        }

        // A word after the last operand it reads.
        {
            std::vector<std::string> words = good;
            words.push_back("U5");
            const std::string line = Line(s, words);
            EXPECT_EQ(LoadLine(s, line), 0) << line;
            EXPECT_EQ(Error(), "Error in instruction operand: U5 (a word after the operands of \"" + std::string(s.mnemonic) +
                                   "\")" + where)
                << line;
        }

        for (int k = 0; k <= LastRead(s); ++k) {
            const char kind = s.operands[k];
            // A number in each place that takes one, written as the C
            // locale writes numbers.
            if (OperandTakesNumber(kind)) {
                // A branch of 0.5 would be one to itself.
                const std::vector<std::pair<const char*, double>> spellings =
                    kind == 'd' ? std::vector<std::pair<const char*, double>>{{".1e1", 1.0}, {"+1", 1.0}, {"5.", 5.0}}
                                : std::vector<std::pair<const char*, double>>{{".5", 0.5}, {"+0.5", 0.5}, {"5.", 5.0}};
                for (const auto& [word, value] : spellings) {
                    std::vector<std::string> words = good;
                    words[static_cast<std::size_t>(k)] = word;
                    const std::string line = Line(s, words);
                    ASSERT_EQ(LoadLine(s, line), 1) << line << ": " << Error();
                    const double* cell = Operand(Last(), k);
                    ASSERT_NE(cell, nullptr) << line;
                    EXPECT_EQ(*cell, value) << line;
                }
            }
            // A number where a name belongs.
            if ((kind == 't' || kind == 'm')) {
                std::vector<std::string> words = good;
                words[static_cast<std::size_t>(k)] = ".5";
                const std::string line = Line(s, words);
                EXPECT_EQ(LoadLine(s, line), 0) << line;
                EXPECT_EQ(Error().rfind("Error in instruction operand: .5 (a number where", 0), 0u) << line << ": " << Error();
            }
            // Cells the instruction may not write, or reset.
            if (std::string("woWs").find(kind) != std::string::npos) {
                for (const char* cell : {"P1", "s1", "U5", "1"}) {
                    std::vector<std::string> words = good;
                    words[static_cast<std::size_t>(k)] = cell;
                    const std::string line = Line(s, words);
                    const bool refused = kind == 's' ? std::string(cell) != "s1"
                                                     : std::string(cell) == "P1" || std::string(cell) == "s1" ||
                                                           (kind == 'W' && std::string(cell) == "1");
                    EXPECT_EQ(LoadLine(s, line), refused ? 0 : 1) << line << ": " << Error();
                    if (refused)
                        EXPECT_EQ(Error().rfind(std::string("Error in instruction operand: ") + cell + " (", 0), 0u)
                            << line << ": " << Error();
                }
            }
        }
    }
    EXPECT_GT(mnemonics, 90);
}

// A name of a declaration holding a NUL or another control character would
// be cut or unreadable where the variable takes it: refused with its line.
TEST_F(InstructionOperands, ANameWithAControlCharacterIsRefused)
{
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {std::string("Model m version 1\n#DParam 1\n#real k\0junk\n", 40),
         "Error in Parameter section at line 3: the name \"k\\x00junk\" holds the control character 0, which no name "
         "can hold, at entry 1 of 1"},
        {"Model m version 1\n#DVariable 1\n#real v w\x01\n",
         "Error in Variables section at line 3: the name \"w\\x01\" holds the control character 1, which no name can "
         "hold, at entry 1 of 1"},
        {std::string("Model m\0x version 1\n", 20),
         "Error in model file header at line 1: the model's name \"m\\x00x\" holds a control character, which no name "
         "can hold"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Load(c.text), 0) << c.error;
        EXPECT_EQ(Error(), c.error);
    }
    EXPECT_EQ(Load("Model m version 1\n#DParam 1\n#real k_1\n"), 1);
}

}  // namespace
