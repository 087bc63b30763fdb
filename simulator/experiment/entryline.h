#pragma once
// One entry of a name-value section of an experiment ([Parameters],
// [Initial Values], [Units], the selections): a name, then at most one
// value, and nothing else on the line.

#include <string>

struct EntryLine {
    std::string name;   // between the first two double quotes, else the first word
    std::string value;  // a word, or a quoted text with its quotes; empty when none
    // Whether the line holds more than the name and one value (a second
    // entry, text after the value, a quote left open, a CR or a NUL inside).
    bool extra = false;
};

EntryLine SplitEntryLine(const std::string& line);

// A quoted value without its quotes, a doubled quote inside read as one.
std::string UnquotedEntryValue(const std::string& value);
