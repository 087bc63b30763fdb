#pragma once
// The contract between the mask-editor host of the main library and a
// mask-editor plug-in: the by-name C functions, the ready message, the
// plug-in's return buffer and the SettingsBlock lines at the head of an
// implementation text. Header only: each plug-in keeps its own copies.
//
// A plug-in is a shared library with C linkage and only these names
// exported (every one optional):
//   void RegisterReadyMessage(MaskWindow, unsigned, MaskWParam, MaskLParam);
//   void SetQuillet{Icon,Type,Heading,Implementation}Text(const char*);
//   const char* GetQuillet{Icon,Type,Heading,Implementation}Text();
//   const char* GetFullQuilletText();
//   int GetPasteInParent();
//   int ShowEditor();
//   void CloseEditor();
//   void DeleteContents();
// The host copies a returned text at once; null means "no text".

#include <stdint.h>

#ifdef __cplusplus
#include <climits>
#include <initializer_list>
#include <map>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cnumbers.h"
#include "platform/numberfield.h"
#include "platform/threads.h"
#include "platform/windows.h"

using MaskWindow = platform::HWND;
using MaskWParam = platform::WPARAM;
using MaskLParam = platform::LPARAM;

#define KVX_MASK_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
#else
// A plug-in written in C sees the same types (platform/threads.h).
typedef uint64_t MaskWindow;
typedef uintptr_t MaskWParam;
typedef intptr_t MaskLParam;

#define KVX_MASK_EXPORT __attribute__((visibility("default")))
#endif
typedef void (*MaskRegisterReadyMessageFn)(MaskWindow, unsigned, MaskWParam, MaskLParam);
typedef void (*MaskSetTextFn)(const char*);
typedef const char* (*MaskGetTextFn)(void);
typedef int (*MaskIntFn)(void);
typedef void (*MaskVoidFn)(void);
#ifdef __cplusplus
}  // extern "C"

// The notification a plug-in posts when the user confirms its editor.
struct MaskReadyMessage {
    MaskWindow window = 0;
    unsigned message = 0;
    MaskWParam wParam = 0;
    MaskLParam lParam = 0;

    void Register(MaskWindow w, unsigned m, MaskWParam wp, MaskLParam lp)
    {
        window = w;
        message = m;
        wParam = wp;
        lParam = lp;
    }
    // Posts the registered message; nothing without a window.
    void Post() const
    {
        if (window) platform::PostMessage(window, message, wParam, lParam);
    }
};

// The one text a plug-in has most recently returned: each Return frees the
// previous block before it makes the new one.
class MaskReturnBuffer {
public:
    const char* Return(const std::string& text)
    {
        block.reset();
        block = std::make_unique<char[]>(text.size() + 1);
        std::memcpy(block.get(), text.c_str(), text.size() + 1);
        return block.get();
    }
    void Free() { block.reset(); }

private:
    std::unique_ptr<char[]> block;
};

// ---- SettingsBlock lines ----

inline std::string MaskSettingInt(const char* key, int value) { return std::string(key) + "\t" + std::to_string(value) + "\n"; }

inline std::string MaskSettingReal(const char* key, double value)
{
    char text[40];
    platform::FormatC(text, sizeof text, "%.13g", value);
    return std::string(key) + "\t" + text + "\n";
}

// Strings go between double quotes; a quote inside is doubled so that the
// text reads back whole.
inline std::string MaskSettingString(const char* key, const std::string& value)
{
    std::string out = std::string(key) + "\t\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"\n";
}

// Lines are taken 2047 characters at a time, as the reader's buffer holds;
// false once the text is spent.
inline bool MaskSettingReadLine(std::istream& in, std::string& line)
{
    line.clear();
    if (!in.good()) return false;
    int c;
    while (line.size() < 2047 && (c = in.get()) != EOF) {
        if (c == '\n') return true;
        line += char(c);
    }
    return !line.empty() || in.good();
}

// A settings text read line by line: first is its "/*" line, line the one
// being read and at its number.
struct MaskSettingsLines {
    explicit MaskSettingsLines(const std::string& text) : in(text)
    {
        MaskSettingReadLine(in, line);
        first = line;
    }
    bool Next()
    {
        ++at;
        return MaskSettingReadLine(in, line);
    }
    // The first key line: the one after "/*", or after one empty line there.
    bool FirstKeyLine()
    {
        bool more = Next();
        if (more && line.empty()) more = Next();
        return more;
    }
    std::istringstream in;
    std::string line;
    std::string first;
    int at = 1;
};

// The first white-space-delimited word of a line (empty when none).
inline std::string MaskSettingKey(const std::string& line)
{
    const auto begin = line.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = line.find_first_of(" \t\r\n", begin);
    return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The text between the first double quote of the line and the closing one
// (a doubled quote stands for one; without a closing quote, the rest of the
// line); false when the line has no double quote.
inline bool MaskSettingStringValue(const std::string& line, std::string& value)
{
    auto at = line.find('"');
    if (at == std::string::npos) return false;
    value.clear();
    for (++at; at < line.size(); ++at) {
        if (line[at] == '"') {
            if (at + 1 < line.size() && line[at + 1] == '"') {
                value += '"';
                ++at;
                continue;
            }
            break;
        }
        value += line[at];
    }
    return true;
}

// ---- Reading a settings line whole ----
// Each reader below takes a line that must be its key and one value. When
// the line is anything else it says what was expected in problem and, but
// where noted, leaves the value as it was; the caller adds the line.

inline std::vector<std::string> MaskSettingWords(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

inline std::string MaskSettingQuoted(const std::string& text) { return "'" + text.substr(0, 60) + "'"; }

inline bool MaskSettingValueWord(const std::vector<std::string>& words, const char* kind, std::string& problem)
{
    if (words.size() == 2) return true;
    const std::string key = words.empty() ? std::string("a key") : words[0];
    problem = "expected " + key + " and " + kind + ", found " +
              (words.size() < 2 ? std::string("no value") : "more: " + MaskSettingQuoted(words[2]));
    return false;
}

// The number after the key, taken by read (a platform field reader that
// gives back a FieldResult) as the kind it names.
template <typename T, typename Read>
bool MaskSettingNumberLine(const std::string& line, const char* kind, Read read, T& value, std::string& problem)
{
    problem.clear();
    const std::vector<std::string> words = MaskSettingWords(line);
    if (!MaskSettingValueWord(words, kind, problem)) return false;
    T v{};
    if (read(words[1], v) != platform::FieldResult::FieldRead) {
        problem = "expected " + words[0] + " and " + kind + ", found " + MaskSettingQuoted(words[1]);
        return false;
    }
    value = v;
    return true;
}

inline bool MaskSettingIntLine(const std::string& line, int& value, std::string& problem)
{
    auto read = [](const std::string& word, int& v) {
        long whole = 0;
        const platform::FieldResult result = platform::ReadWholeField(word, INT_MIN, INT_MAX, whole);
        v = int(whole);
        return result;
    };
    return MaskSettingNumberLine(line, "a whole number", read, value, problem);
}

// A switch's line: the key and 0 or 1. Another whole number is said and
// leaves the value as it was.
inline bool MaskSettingFlagLine(const std::string& line, int& value, std::string& problem)
{
    int read = value;
    if (!MaskSettingIntLine(line, read, problem)) return false;
    if (read != 0 && read != 1) {
        problem = "expected " + MaskSettingKey(line) + " 0 or 1, found " + std::to_string(read);
        return false;
    }
    value = read;
    return true;
}

inline bool MaskSettingRealLine(const std::string& line, double& value, std::string& problem)
{
    auto read = [](const std::string& word, double& v) { return platform::ReadDoubleField(word, v); };
    return MaskSettingNumberLine(line, "a finite decimal number", read, value, problem);
}

// A string line: the key (none for a line that is a name alone) and the
// value between double quotes, nothing else. As described, a line without a
// quote leaves the value, and one whose quote is left open takes the rest of
// the line; both are said, as is text before the quote or after the closing
// one (the value between the quotes is then taken).
inline bool MaskSettingStringLine(const std::string& line, const char* key, std::string& value, std::string& problem)
{
    problem.clear();
    const std::string expected = std::string("expected ") + (*key ? std::string(key) + " and " : "") +
                                 "a text between double quotes";
    if (!MaskSettingStringValue(line, value)) {
        problem = expected + ", found " + MaskSettingQuoted(line);
        return false;
    }
    const std::size_t open = line.find('"');
    std::size_t close = open + 1;
    for (; close < line.size(); ++close) {
        if (line[close] != '"') continue;
        if (close + 1 < line.size() && line[close + 1] == '"') {
            ++close;
            continue;
        }
        break;
    }
    const std::vector<std::string> before = MaskSettingWords(line.substr(0, open));
    const bool keyRight = *key ? before.size() == 1 && before[0] == key : before.empty();
    if (close >= line.size())
        problem = expected + ", found its quote left open (the rest of the line is taken)";
    else if (!keyRight || line.find_first_not_of(" \t\r", close + 1) != std::string::npos)
        problem = expected + " alone, found " + MaskSettingQuoted(line);
    return problem.empty();
}

// What one reading of a SettingsBlock read leniently, each with its line.
struct MaskSettingsNotes {
    std::vector<std::string> notes;
    std::map<std::string, int> seen;  // each key's first line

    void Say(int line, const std::string& what) { notes.push_back("line " + std::to_string(line) + ": " + what); }
    // A key read at line; a key given again is said (the last counts).
    void Seen(const std::string& key, int line)
    {
        const auto [was, fresh] = seen.emplace(key, line);
        if (!fresh) Say(line, key + " given again (line " + std::to_string(was->second) + " gave it); the last counts");
    }
    // Each of the keys not read, said at line (where the keys ended).
    void Missing(std::initializer_list<const char*> keys, int line)
    {
        for (const char* key : keys)
            if (!seen.count(key)) Say(line, "the settings end without " + std::string(key) + "; its value stays as it was");
    }
};

// The first line of a block is "/*" alone.
inline bool MaskSettingOpening(const std::string& line)
{
    const std::vector<std::string> words = MaskSettingWords(line);
    return words.size() == 1 && words[0] == "/*";
}

#endif  // __cplusplus
