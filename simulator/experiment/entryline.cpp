#include "simulator/experiment/entryline.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::size_t SkipBlanks(const std::string& text, std::size_t at)
{
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}

// The end of a quoted text opening at `open` (a doubled quote inside is one
// quote of the text); npos when it is not closed.
std::size_t QuotedEnd(const std::string& text, std::size_t open)
{
    for (std::size_t at = open + 1; at < text.size(); ++at) {
        if (text[at] != '"') continue;
        if (at + 1 < text.size() && text[at + 1] == '"') {
            ++at;
            continue;
        }
        return at + 1;
    }
    return std::string::npos;
}

}  // namespace

EntryLine SplitEntryLine(const std::string& line)
{
    EntryLine entry;
    std::size_t at = SkipBlanks(line, 0);
    if (at < line.size() && line[at] == '"') {
        // Names are written without doubling a quote: the next one closes it.
        const std::size_t close = line.find('"', at + 1);
        if (close == std::string::npos) {
            entry.name = line.substr(at + 1);
            entry.extra = true;
            return entry;
        }
        entry.name = line.substr(at + 1, close - at - 1);
        at = close + 1;
    } else {
        const std::size_t end = at;
        while (at < line.size() && !IsBlank(line[at])) ++at;
        entry.name = line.substr(end, at - end);
    }
    at = SkipBlanks(line, at);
    if (at < line.size()) {
        std::size_t end = at;
        if (line[at] == '"') {
            end = QuotedEnd(line, at);
            if (end == std::string::npos) {
                entry.value = line.substr(at);
                entry.extra = true;
                return entry;
            }
        } else {
            // A NUL ends a word: what follows it is no part of the value.
            while (end < line.size() && !IsBlank(line[end]) && line[end] != '"' && line[end] != '\0') ++end;
            if (end == at) end = at + 1;
        }
        entry.value = line.substr(at, end - at);
        at = SkipBlanks(line, end);
    }
    entry.extra = at < line.size();
    // A CR or a NUL inside the line ends the text some readers take.
    const std::size_t end = line.find_last_not_of(" \t\r\v\f");
    if (end != std::string::npos && line.find_first_of(std::string("\r\0", 2)) < end) entry.extra = true;
    return entry;
}

std::string UnquotedEntryValue(const std::string& value)
{
    std::string text;
    for (std::size_t at = 1; at + 1 < value.size(); ++at) {
        text += value[at];
        if (value[at] == '"' && value[at + 1] == '"') ++at;
    }
    return text;
}
