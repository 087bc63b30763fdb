// Every line of a units file that the system writes, mutated: each mutant
// is refused or warned about with its line, or reads to the same database,
// or deletes a key line (every key is optional: the writer leaves out
// defaults).

#include <gtest/gtest.h>

#include <string>

#include "platform/testhosts.h"
#include "platform/tests/linemutants.h"
#include "unitseditor/database/tests/unitsdump.h"
#include "unitseditor/database/tests/unitstestfiles.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

using unitstest::TempFolder;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(UnitsFileMutants, EveryMutatedLineIsRefusedWarnedOrReadTheSame)
{
    TempFolder folder;
    UnitsDatabase written;
    written.fileName = KVX_UNITS_TESTDATA "/tables.ini";
    {
        platform::RecordingMessageHost quiet;
        ASSERT_EQ(written.Load(), 1);
    }
    written.fileName = folder.At("written.ini").c_str();
    ASSERT_EQ(written.Save(), 1);
    // The writer's line ends are CR LF: the mutants keep them.
    const std::string original = ReadAll(folder.At("written.ini"));
    auto load = [&](const std::string& text, std::vector<std::string>& said) {
        unitstest::WriteFile(folder.At("units.ini"), text);
        platform::RecordingMessageHost host;
        UnitsDatabase db;
        db.fileName = folder.At("units.ini").c_str();
        const int loaded = db.Load();
        said.clear();
        for (const auto& m : host.Messages()) said.push_back(m.text);
        return std::to_string(loaded) + "\n" + unitstest::Dump(db);
    };
    std::vector<std::string> said;
    const std::string expected = load(original, said);
    ASSERT_TRUE(said.empty()) << said[0];
    // Free text (names, symbols, descriptions) may be any text, and the
    // order of two lines of one kind is the writer's: such mutants read to
    // another database that is as good.
    auto kindOf = [](std::string line) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line[0] == ';') return 'c';
        if (line[0] == '[') return 'h';
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) return 'd';  // a declaration: an item's name
        const std::string key = line.substr(0, equals);
        for (const char* text : {"name", "description", "symbol", "varName", "SIsymbol", "alias"})
            if (key == text) return 't';
        return 'k';
    };
    const std::vector<std::string> lines = linemutants::Lines(original);
    int noticed = 0;
    for (const linemutants::Mutant& m : linemutants::Mutants(original)) {
        const std::size_t at = static_cast<std::size_t>(m.line - 1);
        const std::string& line = lines[at];
        SCOPED_TRACE("line " + std::to_string(m.line) + " " + m.what + ": " + line);
        const std::string state = load(m.text, said);
        if (state == expected) continue;
        ++noticed;
        const char kind = kindOf(line);
        const bool swapped = m.what == "swapped with the next";
        if (swapped && at + 1 < lines.size() && kind == kindOf(lines[at + 1]) && (kind == 'd' || kind == 't' || kind == 'k'))
            continue;
        if (kind == 't' && m.what != "deleted" && !swapped) continue;
        // A colour cut to its first number is a colour of one number; a
        // header swapped with its first key gives that key to the section
        // before, where it is as valid.
        if (m.what == "cut" && line.rfind("color=", 0) == 0) continue;
        if (swapped && kind == 'h' && at + 1 < lines.size() &&
            (kindOf(lines[at + 1]) == 'k' || kindOf(lines[at + 1]) == 't'))
            continue;
        if (m.what == "deleted" && (kind == 't' || kind == 'k')) continue;
        // A declaration or header that changes is said where the file no
        // longer fits; any other line is refused or warned about itself.
        if (kind == 'd' || kind == 'h' || m.what == "deleted" || swapped) {
            EXPECT_FALSE(said.empty());
            continue;
        }
        bool named = false;
        for (const std::string& s : said)
            named = named || linemutants::NamesLine(s, m.line) || linemutants::NamesLine(s, m.line + 1);
        EXPECT_TRUE(named) << (said.empty() ? std::string("no message") : said[0]);
    }
    EXPECT_GT(noticed, 50);
}

}  // namespace
