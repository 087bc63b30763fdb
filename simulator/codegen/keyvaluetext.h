#pragma once
// The text rules of "key = value" lines in the system's small INI files
// (targets file, packed-archive manifest).

#include <string>

// Without blanks, tabs, CR and LF at either end.
inline std::string TrimmedText(const std::string& text)
{
    const char* const blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Without one double quote at each end, when both are there.
inline std::string UnquotedText(const std::string& text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}
