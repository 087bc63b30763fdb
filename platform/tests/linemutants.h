#pragma once
// The mutants of a text file that the reader tests feed to every reader of
// user files: each line deleted, doubled, swapped with the next, cut to half
// its length, with text appended, and each of its numbers replaced by
// 1e400, nan, nothing, 0x10 and 1,5. A reader must refuse a mutant naming
// its line, read it to the same state, or say where it read leniently.

#include <cctype>
#include <string>
#include <vector>

namespace linemutants {

struct Mutant {
    std::string text;
    int line;          // the mutated line, from 1
    std::string what;  // how, for the failure message
};

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

inline std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// The numbers of a line: decimal words that stand alone (after the start,
// a blank, '=' or ',', before the end, a blank or ','; also after and
// before the characters of `delimiters`, where a file kind separates its
// numbers with others), so that the 0 of "T0" is none.
inline std::vector<std::pair<std::size_t, std::size_t>> Numbers(const std::string& line,
                                                                const std::string& delimiters = {})
{
    std::vector<std::pair<std::size_t, std::size_t>> found;
    auto isDelimiter = [&](char c) {
        return c == ' ' || c == '\t' || c == '=' || c == ',' || c == '\r' || delimiters.find(c) != std::string::npos;
    };
    std::size_t i = 0;
    while (i < line.size()) {
        if (i > 0 && !isDelimiter(line[i - 1])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        if (j < line.size() && (line[j] == '-' || line[j] == '+')) ++j;
        const std::size_t digits = j;
        while (j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == '.' ||
                                   line[j] == 'e' || line[j] == 'E' ||
                                   ((line[j] == '-' || line[j] == '+') && (line[j - 1] == 'e' || line[j - 1] == 'E'))))
            ++j;
        const bool number = j > digits && std::isdigit(static_cast<unsigned char>(line[digits])) &&
                            (j == line.size() || isDelimiter(line[j]));
        if (number) found.emplace_back(i, j - i);
        i = number ? j : i + 1;
    }
    return found;
}

inline std::vector<Mutant> Mutants(const std::string& text, const std::string& delimiters = {})
{
    const std::vector<std::string> lines = Lines(text);
    std::vector<Mutant> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        auto with = [&](auto change, const std::string& what) {
            std::vector<std::string> copy = lines;
            change(copy);
            out.push_back({Joined(copy), line, what});
        };
        with([&](auto& c) { c.erase(c.begin() + static_cast<long>(i)); }, "deleted");
        with([&](auto& c) { c.insert(c.begin() + static_cast<long>(i), lines[i]); }, "doubled");
        if (i + 1 < lines.size()) with([&](auto& c) { std::swap(c[i], c[i + 1]); }, "swapped with the next");
        if (lines[i].size() > 1) with([&](auto& c) { c[i] = lines[i].substr(0, lines[i].size() / 2); }, "cut");
        with([&](auto& c) { c[i] = lines[i] + " x1"; }, "text appended");
        for (const auto& [at, length] : Numbers(lines[i], delimiters))
            for (const char* replacement : {"1e400", "nan", "", "0x10", "1,5"})
                with([&](auto& c) { c[i] = lines[i].substr(0, at) + replacement + lines[i].substr(at + length); },
                     "number " + lines[i].substr(at, length) + " -> '" + replacement + "'");
    }
    return out;
}

// Whether a message names the line ("line N", "lines N and M" or "line M
// and N", each a whole number).
inline bool NamesLine(const std::string& message, int line)
{
    for (const std::string prefix : {"line ", "lines ", " and "}) {
        const std::string key = prefix + std::to_string(line);
        for (std::size_t at = message.find(key); at != std::string::npos; at = message.find(key, at + 1)) {
            const std::size_t end = at + key.size();
            if (end == message.size() || !std::isdigit(static_cast<unsigned char>(message[end]))) return true;
        }
    }
    return false;
}

}  // namespace linemutants
