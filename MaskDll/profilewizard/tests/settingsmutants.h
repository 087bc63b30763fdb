#pragma once
// Every line of a wizard's written SettingsBlock (and the first line of the
// code after it) mutated with platform/tests/linemutants.h and read into a
// fresh model: each mutant reads to the same settings (compared through the
// block the model writes back), or is said with its line (a doubled or
// swapped line: it or the next; a deleted line: the key it held, or the
// line now in its place).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "MaskDll/maskeditor.h"
#include "platform/tests/linemutants.h"

namespace profiles {

inline bool SaysLine(const std::vector<std::string>& notes, int line)
{
    for (const std::string& n : notes)
        if (linemutants::NamesLine(n, line)) return true;
    return false;
}

inline bool SaysWithout(const std::vector<std::string>& notes, const std::string& key)
{
    for (const std::string& n : notes)
        if (n.find("without " + key + ";") != std::string::npos) return true;
    return false;
}

// written: a model whose values are set and differ from a fresh Model's.
template <class Model>
void ExpectSettingsMutantsReadOrSaid(Model& written)
{
    written.GenerateImplementationText();
    const std::string block = written.SettingsBlockText();
    const std::vector<std::string> lines = linemutants::Lines(block);
    ASSERT_GT(lines.size(), 5u);
    {
        Model fresh;
        ASSERT_NE(fresh.SettingsBlockText(), block);
        fresh.implementationText = written.implementationText;
        fresh.ReadSettingsBlock();
        EXPECT_EQ(fresh.SettingsBlockText(), block);
        EXPECT_TRUE(fresh.settingsNotes.empty()) << fresh.settingsNotes.front();
    }
    int same = 0, said = 0, mutants = 0;
    for (const auto& m : linemutants::Mutants(written.implementationText)) {
        if (m.line > int(lines.size()) + 1) continue;  // the code after the block is not read
        ++mutants;
        SCOPED_TRACE("line " + std::to_string(m.line) + " " + m.what);
        Model read;
        read.implementationText = m.text;
        read.ReadSettingsBlock();
        if (read.SettingsBlockText() == block) {
            ++same;
            continue;
        }
        const bool twoLines = m.what == "doubled" || m.what == "swapped with the next";
        const bool deleted = m.what == "deleted";
        const std::string key = MaskSettingKey(lines[std::size_t(m.line - 1)]);
        const bool ok = SaysLine(read.settingsNotes, m.line) || (twoLines && SaysLine(read.settingsNotes, m.line + 1)) ||
                        (deleted && SaysWithout(read.settingsNotes, key));
        EXPECT_TRUE(ok) << (read.settingsNotes.empty() ? std::string("no note") : read.settingsNotes.front());
        said += ok;
    }
    EXPECT_GT(said, 0);
    std::printf("%d mutants: %d read to the same settings, %d said with their line\n", mutants, same, said);
}

}  // namespace profiles
