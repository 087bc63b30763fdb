#pragma once
// The profile wizards' SettingsBlock: "/*", the motion type, the real
// values, the profile, the integer values, "DescriptionEnd", "*/". Each
// wizard gives its keys as tables bound to its model's values, so that the
// writer and the reader cannot drift apart.

#include <functional>
#include <string>
#include <vector>

namespace profiles {

struct NamedValue {
    const char* key;
    int* value;
    std::vector<const char*> names;  // index = value; others write "Unknown"
};

struct RealValue {
    const char* key;
    double* value;
};

struct IntValue {
    const char* key;
    int* value;
    // A switch takes 0 or 1 alone.
    bool flag = false;
    // When given, the values are 0 to count() - 1, checked once the whole
    // block is read (the count may follow from another key, as the
    // relations from the profile).
    std::function<int()> count = {};
};

struct SettingsKeys {
    NamedValue motionType;
    std::vector<RealValue> reals;
    NamedValue profileType;
    std::vector<IntValue> ints;
    // A further key for a real value (the motion wizard's "Amplitude").
    std::vector<RealValue> aliases;
};

// "%.13g" in the C locale, as the block and the generated texts write reals.
std::string FormatReal(double value);

std::string WriteSettingsBlock(const SettingsKeys& keys);

// One line: true when it held a known key (reading goes on). A value is
// taken only when the line is its key and one value that reads whole (a
// name of the table, a finite decimal number through the strict field
// reader, a whole number); otherwise problem says what was expected and the
// value stays.
bool ParseSettingsLine(const SettingsKeys& keys, const std::string& line, std::string& problem);

// Reads the block at the head of the text, line after line, until a line
// without a known key, as described. Values the text does not hold keep
// theirs; the callback hears the keys read. The result lists, each with its
// line, where the block was read leniently: a line that is not "/*" first, a
// value not taken, a key given again (the last counts), a key of the block
// missing, a value outside its count (the value before the read stays, or
// 0 where that is outside too), a block that does not end with
// "DescriptionEnd" and "*/". A text
// that holds no block gives none.
std::vector<std::string> ReadSettingsBlock(const SettingsKeys& keys, const std::string& text,
                                           const std::function<void(const std::string& key)>& onKey = {});

}  // namespace profiles
