// docs/instructions.md against the instruction table: the reference's
// tables (those whose first column is headed "Mnemonic") name in their first
// column every mnemonic of the table, each once, and no other.

#include <filesystem>
#include <fstream>
#include <istream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/instructiontable.h"

namespace {

std::filesystem::path ReferencePage()
{
    return std::filesystem::path(KORVEX_TEST_DATA_DIR).parent_path() / "docs" / "instructions.md";
}

// The cells of a table row "| a | b |", without their blanks.
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '|' && line[i - 1] != '\\') {
            const auto first = cell.find_first_not_of(' ');
            const auto last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

// The first word of every `code` span of a cell.
std::vector<std::string> CodeWords(const std::string& cell)
{
    std::vector<std::string> words;
    for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
        const std::size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        std::istringstream span(cell.substr(open + 1, close - open - 1));
        std::string word;
        if (span >> word) words.push_back(word);
        open = close + 1;
    }
    return words;
}

// How often each mnemonic is named in the first column of a reference table.
std::map<std::string, int> DocumentedMnemonics(std::istream& in)
{
    std::map<std::string, int> named;
    bool inReference = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("|", 0) != 0) {
            inReference = false;
            continue;
        }
        const std::vector<std::string> cells = Cells(line);
        if (cells.empty()) continue;
        if (cells[0] == "Mnemonic") {
            inReference = true;
            continue;
        }
        if (!inReference || cells[0].find_first_not_of("-") == std::string::npos) continue;
        for (const std::string& word : CodeWords(cells[0])) ++named[word];
    }
    return named;
}

TEST(InstructionReference, NamesEveryMnemonicOfTheTableOnceAndNoOther)
{
    ASSERT_TRUE(std::filesystem::exists(ReferencePage())) << ReferencePage();
    std::ifstream page(ReferencePage());
    const std::map<std::string, int> named = DocumentedMnemonics(page);
    const std::set<std::string> table(instructionMnemonics, instructionMnemonics + instructionMnemonicCount);
    for (const std::string& mnemonic : table) {
        const auto found = named.find(mnemonic);
        EXPECT_TRUE(found != named.end()) << "\"" << mnemonic << "\" is missing from docs/instructions.md";
        if (found != named.end()) EXPECT_EQ(found->second, 1) << "\"" << mnemonic << "\" is listed more than once";
    }
    for (const auto& [word, count] : named)
        EXPECT_TRUE(table.count(word)) << "docs/instructions.md lists \"" << word
                                       << "\", which the instruction table does not know";
}

// The reading above finds what a reference table names, and a name the
// table does not know: otherwise the comparison could pass on nothing.
TEST(InstructionReference, ReadsTheMnemonicsOfReferenceTablesOnly)
{
    std::istringstream page(
        "| Section | Runs |\n|---|---|\n| `#Edynamic` | always |\n\n"
        "| Mnemonic | Operands |\n|---|---|\n| `mov` | p, q |\n| `add`, `xyz p` | p \\| q |\n");
    const std::map<std::string, int> named = DocumentedMnemonics(page);
    EXPECT_EQ(named, (std::map<std::string, int>{{"add", 1}, {"mov", 1}, {"xyz", 1}}));
}

}  // namespace
