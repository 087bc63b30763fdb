#pragma once
// Every line of a plug-in's written SettingsBlock (and the first line of
// the text after it) mutated with platform/tests/linemutants.h and read by
// a fresh model: each mutant reads to the same settings (compared through
// the block the model writes back), or is said with its line (a doubled or
// swapped line: it or the next; a deleted line: the key it held; an entry
// of a counted list deleted or doubled: the count it no longer matches), or
// holds two entries of a counted list in another order.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "MaskDll/maskeditor.h"
#include "platform/tests/linemutants.h"

namespace masktests {

// What a fresh model made of a text: the block it writes back, its notes.
struct SettingsRead {
    std::string block;
    std::vector<std::string> notes;
};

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

inline bool SaysCount(const std::vector<std::string>& notes)
{
    for (const std::string& n : notes)
        if (n.find(" counts") != std::string::npos) return true;
    return false;
}

// What a fresh Model makes of text: the network models take it whole, the
// profile wizards' models read their block from it.
template <typename Model>
SettingsRead ReadFresh(const std::string& text)
{
    Model read;
    if constexpr (requires { read.SetImplementationText(text); }) {
        read.SetImplementationText(text);
    } else {
        read.implementationText = text;
        read.ReadSettingsBlock();
    }
    return SettingsRead{read.SettingsBlockText(), read.settingsNotes};
}

// text: the implementation text of a model whose settings differ from a
// fresh model's, beginning with its block.
inline void ExpectSettingsMutantsReadOrSaid(const std::string& text, const std::string& block,
                                            const std::function<SettingsRead(const std::string&)>& read)
{
    const std::vector<std::string> lines = linemutants::Lines(block);
    ASSERT_GT(lines.size(), 3u);
    ASSERT_EQ(text.rfind(block, 0), 0u);
    const SettingsRead whole = read(text);
    EXPECT_EQ(whole.block, block);
    EXPECT_TRUE(whole.notes.empty()) << whole.notes.front();
    EXPECT_NE(read("").block, block);
    int same = 0, said = 0, mutants = 0;
    for (const auto& m : linemutants::Mutants(text)) {
        if (m.line > int(lines.size()) + 1) continue;  // the code after the block is not read
        ++mutants;
        SCOPED_TRACE("line " + std::to_string(m.line) + " " + m.what);
        const SettingsRead r = read(m.text);
        if (r.block == block) {
            ++same;
            continue;
        }
        const bool twoLines = m.what == "doubled" || m.what == "swapped with the next";
        const bool deleted = m.what == "deleted";
        const std::string key = MaskSettingKey(lines[std::size_t(m.line - 1)]);
        // Two entries of a counted list (names between quotes) in another
        // order make a list as valid as the one written.
        const bool names = key.rfind('"', 0) == 0;
        if (m.what == "swapped with the next" && names && MaskSettingKey(lines[std::size_t(m.line)]).rfind('"', 0) == 0) {
            ++same;
            continue;
        }
        // An entry of a counted list deleted or doubled: what is said is
        // that the entries and their count differ.
        const bool counted = names && (deleted || m.what == "doubled") && SaysCount(r.notes);
        const bool ok = SaysLine(r.notes, m.line) || (twoLines && SaysLine(r.notes, m.line + 1)) ||
                        (deleted && SaysWithout(r.notes, key)) || counted;
        EXPECT_TRUE(ok) << (r.notes.empty() ? std::string("no note") : r.notes.front());
        said += ok;
    }
    EXPECT_GT(said, 0);
    std::printf("%d mutants: %d read to the same settings, %d said with their line\n", mutants, same, said);
}

}  // namespace masktests
