/*
 * Writes the settings text from tables of keys bound by pointer to a caller's values, and reads
 * such a text back into the same values. ParseSettingsLine stores straight through the pointers,
 * one line at a time; ReadSettingsBlock drives it and records the line where each value was first
 * seen. Values are told apart by pointer rather than by key, so an alias and the key it stands for
 * count as one. Counts are checked only after the last line, so an integer may hold a value
 * outside its count during the read and be put back afterwards.
 */
#include "MaskDll/profilewizard/settingsblock.h"

#include <climits>
#include <cmath>
#include <map>
#include <cstdlib>
#include <sstream>

#include "MaskDll/maskeditor.h"
#include "platform/cnumbers.h"
#include "platform/numberfield.h"

namespace profiles {

namespace {

// The white-space-delimited words of a line.
std::vector<std::string> Words(const std::string& line)
{
    // Tabs, blanks and a trailing carriage return all separate words, so "A\t3\r" gives "A" and
    // "3", and a blank line gives no words at all.
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Only the first 60 bytes are quoted, so that a long line of equations cannot swell a note.
std::string Quoted(const std::string& text) { return "'" + text.substr(0, 60) + "'"; }

// The value word of a key line; empty (with the problem) unless the line
// is the key and one word.
bool ValueWord(const std::vector<std::string>& words, std::string& value, std::string& problem)
{
    // The caller must pass at least the key, as words[0] goes into both messages. For "A 3 4" the
    // problem names '4', the first word too many.
    if (words.size() == 2) {
        value = words[1];
        return true;
    }
    problem = words.size() < 2 ? "expected " + words[0] + " and its value, found no value"
                               : "expected " + words[0] + " and one value, found more: " + Quoted(words[2]);
    return false;
}

}  // namespace

std::string FormatReal(double value) { return platform::StringFormatC("%.13g", value); }

std::string WriteSettingsBlock(const SettingsKeys& keys)
{
    // An index outside the names, such as 2 or -1 for two names, is written as "Unknown". Reading
    // that back matches no name of such a table and leaves the bound value alone.
    auto name = [](const NamedValue& v) -> std::string {
        const int i = *v.value;
        return i >= 0 && std::size_t(i) < v.names.size() ? v.names[std::size_t(i)] : "Unknown";
    };
    std::string text = "/*\n";
    text += std::string(keys.motionType.key) + "\t" + name(keys.motionType) + "\n";
    // The aliases are not written, so a value read through one comes back under its key in reals.
    for (const RealValue& r : keys.reals) text += std::string(r.key) + "\t" + FormatReal(*r.value) + "\n";
    text += std::string(keys.profileType.key) + "\t" + name(keys.profileType) + "\n";
    for (const IntValue& i : keys.ints) text += MaskSettingInt(i.key, *i.value);
    return text + "DescriptionEnd\n*/\n";
}

bool ParseSettingsLine(const SettingsKeys& keys, const std::string& line, std::string& problem)
{
    // Cleared first because the caller reuses one string: true with an empty problem means the
    // value was taken, true with a text means the key was known but its value kept.
    problem.clear();
    const std::vector<std::string> words = Words(line);
    // A blank line counts as no key and so ends the block.
    if (words.empty()) return false;
    const std::string& key = words[0];
    std::string value;
    for (const NamedValue* named : {&keys.motionType, &keys.profileType}) {
        if (key != named->key) continue;
        if (!ValueWord(words, value, problem)) return true;
        // The match is exact, case included, and the position becomes the value: with the names
        // Step and Pulse, "Pulse" stores 1.
        for (std::size_t i = 0; i < named->names.size(); ++i)
            if (value == named->names[i]) {
                *named->value = int(i);
                return true;
            }
        problem = "expected a name of " + key + " (";
        for (std::size_t i = 0; i < named->names.size(); ++i) problem += (i ? ", " : "") + std::string(named->names[i]);
        problem += "), found " + Quoted(value);
        return true;
    }
    for (const auto* reals : {&keys.reals, &keys.aliases})
        for (const RealValue& r : *reals) {
            if (key != r.key) continue;
            if (!ValueWord(words, value, problem)) return true;
            // Read into a local first, so that a refused field such as "inf" never touches the
            // bound value.
            double v = 0.0;
            if (platform::ReadDoubleField(value, v) == platform::FieldResult::FieldRead)
                *r.value = v;
            else
                problem = "expected " + key + " and a finite decimal number, found " + Quoted(value);
            return true;
        }
    for (const IntValue& i : keys.ints) {
        if (key != i.key) continue;
        if (!ValueWord(words, value, problem)) return true;
        long v = 0;
        // The limits are those of int, so the narrowing below loses nothing. A count is not looked
        // at here, since it may depend on a line still to come.
        if (platform::ReadWholeField(value, INT_MIN, INT_MAX, v) != platform::FieldResult::FieldRead)
            problem = "expected " + key + " and a whole number, found " + Quoted(value);
        else if (i.flag && v != 0 && v != 1)
            problem = "expected " + key + " 0 or 1, found " + std::to_string(v);
        else
            *i.value = int(v);
        return true;
    }
    return false;
}

std::vector<std::string> ReadSettingsBlock(const SettingsKeys& keys, const std::string& text,
                                           const std::function<void(const std::string&)>& onKey)
{
    std::vector<std::string> notes;
    auto note = [&](int at, const std::string& what) { notes.push_back("line " + std::to_string(at) + ": " + what); };
    std::istringstream in(text);
    std::string line;
    int at = 1;
    // This line is never parsed for a value, even when it holds a key; it is judged only after the
    // loop.
    MaskSettingReadLine(in, line);  // the "/*" line
    const std::vector<std::string> first = Words(line);
    const bool opened = first.size() == 1 && first[0] == "/*";
    const std::string firstLine = line;
    bool more = MaskSettingReadLine(in, line);
    ++at;
    if (more && line.empty()) {
        more = MaskSettingReadLine(in, line);
        ++at;
    }
    // Each value's first line, so that a key given again is said with both.
    std::map<const void*, int> seen;
    // The counted values before the read, and the line that set each last.
    std::map<const int*, int> before, takenAt;
    // Must come before the loop, which overwrites the values through their pointers.
    for (const IntValue& i : keys.ints)
        if (i.count) before[i.value] = *i.value;
    std::string problem;
    // When the loop ends, line still holds the line that stopped it and at its number; the checks
    // of the block's end rely on both.
    while (more && ParseSettingsLine(keys, line, problem)) {
        const std::string key = MaskSettingKey(line);
        const void* value = nullptr;
        for (const NamedValue* named : {&keys.motionType, &keys.profileType})
            if (key == named->key) value = named->value;
        for (const auto* reals : {&keys.reals, &keys.aliases})
            for (const RealValue& r : *reals)
                if (key == r.key) value = r.value;
        for (const IntValue& i : keys.ints)
            if (key == i.key) {
                value = i.value;
                // Only a taken value is recorded, and a later one replaces the earlier line
                // number, so a count note points at the line whose value is in force.
                if (i.count && problem.empty()) takenAt[i.value] = at;
            }
        // emplace keeps the first entry, so a third occurrence still names the first line. An
        // alias after its main key is found here too, as both share the pointer.
        const auto [was, fresh] = seen.emplace(value, at);
        if (!fresh) note(at, key + " given again (line " + std::to_string(was->second) + " gave it); the last counts");
        if (!problem.empty()) note(at, problem + "; the value stays " + "as it was");
        // Called after the store and also for refused values, but before the count check, so the
        // callback may see an integer that is put back later.
        if (onKey) onKey(key);
        more = MaskSettingReadLine(in, line);
        ++at;
    }
    // A text without a block (the generated code alone) is no slip; a key
    // on the line "/*" belongs to is.
    bool keyFirst = false;
    const std::string firstKey = MaskSettingKey(firstLine);
    for (const char* k : {keys.motionType.key, keys.profileType.key}) keyFirst = keyFirst || firstKey == k;
    for (const auto* reals : {&keys.reals, &keys.aliases})
        for (const RealValue& r : *reals) keyFirst = keyFirst || firstKey == r.key;
    for (const IntValue& i : keys.ints) keyFirst = keyFirst || firstKey == i.key;
    // The loop enters each key it reads in seen, so with seen empty there are no notes yet and the
    // list returned is empty.
    if (seen.empty() && !opened && !keyFirst) return notes;
    if (!opened) notes.insert(notes.begin(), "line 1: expected \"/*\", found " + Quoted(firstLine));
    const std::vector<std::string> stop = Words(line);
    // Kept before at moves on to the closing line, so that missing keys are reported where the
    // settings stopped.
    const int end = at;
    if (!more) {
        note(at, "the text ends where DescriptionEnd belongs");
    } else if (stop.size() == 1 && stop[0] == "DescriptionEnd") {
        more = MaskSettingReadLine(in, line);
        ++at;
        const std::vector<std::string> close = Words(line);
        if (!more || close.size() != 1 || close[0] != "*/")
            note(at, "expected \"*/\" after DescriptionEnd, found " + (more ? Quoted(line) : "the end of the text"));
    } else {
        note(at, "expected a key of the settings or DescriptionEnd, found " + Quoted(line) +
                     "; the settings are read no further");
    }
    // A value outside its count would be written back as read while the
    // dialogs and the generated code take it for another.
    for (const IntValue& i : keys.ints) {
        // Values the text did not set are left alone, even when they lie outside their count.
        const auto taken = takenAt.find(i.value);
        if (!i.count || taken == takenAt.end()) continue;
        const int n = i.count();
        if (*i.value >= 0 && *i.value < n) continue;
        note(taken->second, "expected " + std::string(i.key) + " from 0 to " + std::to_string(n - 1) + ", found " +
                                std::to_string(*i.value) + "; the value stays as it was");
        // With a count of 3, a 7 read over an earlier 1 goes back to 1; read over an earlier 5 it
        // becomes 0.
        const int was = before[i.value];
        *i.value = was >= 0 && was < n ? was : 0;
    }
    // A key whose value was refused is in seen as well, so it gets its own note and not a second
    // one as missing.
    auto missing = [&](const char* key, const void* value) {
        if (!seen.count(value)) note(end, "the settings end without " + std::string(key) + "; its value stays as it was");
    };
    missing(keys.motionType.key, keys.motionType.value);
    for (const RealValue& r : keys.reals) missing(r.key, r.value);
    missing(keys.profileType.key, keys.profileType.value);
    for (const IntValue& i : keys.ints) missing(i.key, i.value);
    return notes;
}

}  // namespace profiles
