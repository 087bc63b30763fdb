#pragma once
// Every line of a plug-in's written SettingsBlock (and the first line of
// the text after it) mutated with platform/tests/linemutants.h and read by
// a fresh model: each mutant reads to the same settings (compared through
// the block the model writes back), or is said with its line (a doubled or
// swapped line: it or the next; a deleted line: the key it held; an entry
// of a counted list deleted or doubled: the count it no longer matches), or
// holds two entries of a counted list in another order. Three further
// kinds are said with their line whatever they read to: a key line doubled
// with another value, a key's value one past its values (the caller names
// them), and a name of the plug-in's tables (a bare word after its key)
// changed to one it lacks.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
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

// A key and a value one past its values.
struct PastValue {
    std::string key;
    long value;
};

// The further kinds of mutant of the block's lines, each said (see above).
inline std::vector<linemutants::Mutant> MoreMutants(const std::string& text, std::size_t blockLines,
                                                    const std::vector<PastValue>& past)
{
    const std::vector<std::string> lines = linemutants::Lines(text);
    std::vector<linemutants::Mutant> out;
    for (std::size_t i = 0; i < lines.size() && i < blockLines; ++i) {
        const int line = static_cast<int>(i) + 1;
        const std::string key = MaskSettingKey(lines[i]);
        const std::vector<std::string> words = MaskSettingWords(lines[i]);
        if (key.empty() || !std::isalpha(static_cast<unsigned char>(key[0])) || words.size() != 2) continue;
        auto with = [&](const std::string& changed, bool after, const std::string& what) {
            std::vector<std::string> copy = lines;
            if (after)
                copy.insert(copy.begin() + static_cast<long>(i) + 1, changed);
            else
                copy[i] = changed;
            out.push_back({linemutants::Joined(copy), line, what});
        };
        const auto numbers = linemutants::Numbers(lines[i]);
        if (!numbers.empty()) {
            const auto [at, length] = numbers.front();
            const std::string other = std::strtod(lines[i].substr(at, length).c_str(), nullptr) == 0 ? "1" : "0";
            with(lines[i].substr(0, at) + other + lines[i].substr(at + length), true, "doubled with another value");
        } else if (words[1].find('"') == std::string::npos) {
            with(lines[i] + "q", false, "a name changed to one the plug-in lacks");
        }
        for (const PastValue& p : past)
            if (p.key == key && !numbers.empty()) {
                const auto [at, length] = numbers.front();
                with(lines[i].substr(0, at) + std::to_string(p.value) + lines[i].substr(at + length), false,
                     "one past its values: " + std::to_string(p.value));
            }
    }
    return out;
}

// text: the implementation text of a model whose settings differ from a
// fresh model's, beginning with its block; past: values one past the
// values of its whole-number keys.
inline void ExpectSettingsMutantsReadOrSaid(const std::string& text, const std::string& block,
                                            const std::function<SettingsRead(const std::string&)>& read,
                                            const std::vector<PastValue>& past = {})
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
    // The further kinds: said with their line (or, for a line doubled, the
    // line after it), whatever they read to.
    std::map<std::string, int> kinds;
    for (const auto& m : MoreMutants(text, lines.size(), past)) {
        ++kinds[m.what.substr(0, m.what.find(':'))];
        SCOPED_TRACE("line " + std::to_string(m.line) + " " + m.what);
        const SettingsRead r = read(m.text);
        const bool doubled = m.what == "doubled with another value";
        EXPECT_TRUE(SaysLine(r.notes, m.line) || (doubled && SaysLine(r.notes, m.line + 1)))
            << (r.notes.empty() ? std::string("no note") : r.notes.front());
    }
    EXPECT_GT(kinds["doubled with another value"], 0);
    EXPECT_EQ(kinds["one past its values"] > 0, !past.empty());
    for (const auto& [what, n] : kinds) std::printf("%d mutants %s\n", n, what.c_str());
}

}  // namespace masktests
