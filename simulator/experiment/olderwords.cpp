/*
 * Cuts text into words that carry their line, and builds the quoted excerpts and places for
 * messages. Refusal scopes form a stack per thread, linked through `outer`, so they must end in
 * reverse order, as locals do. A posted refusal reaches the top scope only.
 */
#include "simulator/experiment/olderwords.h"

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

thread_local OlderRefusalScope* refusalScope = nullptr;

}  // namespace

std::vector<OlderWord> SplitOlderWords(const std::string& text)
{
    std::vector<OlderWord> words;
    long line = 1;
    std::size_t at = 0;
    while (at < text.size()) {
        if (IsSpace(text[at])) {
            // Only LF counts, so a CR LF pair ends one line, not two.
            if (text[at] == '\n') ++line;
            ++at;
            continue;
        }
        const std::size_t begin = at;
        while (at < text.size() && !IsSpace(text[at])) ++at;
        // Never empty, as text[begin] is no space: readers can test a word's first character.
        words.push_back({text.substr(begin, at - begin), line});
    }
    return words;
}

std::string OlderPlace(const char* kind, const std::string& file, long line)
{
    return std::string("the ") + kind + " \"" + file.substr(0, 1000) + "\" at line " + std::to_string(line);
}

std::string OlderWordsFrom(const std::vector<OlderWord>& words, std::size_t from, std::size_t count)
{
    if (from >= words.size()) return "the end of the file";
    std::string text;
    for (std::size_t k = from; k < words.size() && k < from + count; ++k) {
        if (!text.empty()) text += ' ';
        text += words[k].text.substr(0, 200);
    }
    return "\"" + text + "\"";
}

long OlderLineOf(const std::vector<OlderWord>& words, std::size_t at, long lastLine)
{
    return at < words.size() ? words[at].line : lastLine;
}

OlderRefusalScope::OlderRefusalScope() : outer(refusalScope) { refusalScope = this; }

OlderRefusalScope::~OlderRefusalScope() { refusalScope = outer; }

std::string OlderRefusalPlace(const char* kind, const std::string& file, long line)
{
    std::string place = OlderPlace(kind, file, line);
    // A later refusal often follows from the first, so it does not replace it.
    if (refusalScope && refusalScope->place.empty()) refusalScope->place = place;
    return place;
}
