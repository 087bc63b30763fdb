#pragma once
// The files of an older experiment set (.p, .r, .mr) are read as words
// separated by white space, as a stream reads them. Each word keeps the
// line it stands on, so that every refusal and warning can name its place.

#include <string>
#include <vector>

struct OlderWord {
    std::string text;
    long line = 1;
};

// Every word of the text in order (CR, tab, VT and FF are white space).
std::vector<OlderWord> SplitOlderWords(const std::string& text);

// "the parameter file "F" at line N" for messages: `kind` names the file.
std::string OlderPlace(const char* kind, const std::string& file, long line);

// The words from `from` (at most `count`), one blank between them, for a
// message; "the end of the file" when there are none.
std::string OlderWordsFrom(const std::vector<OlderWord>& words, std::size_t from, std::size_t count);

// The line of word `at`, or the last line of the text when `at` is past the
// last word.
long OlderLineOf(const std::vector<OlderWord>& words, std::size_t at, long lastLine);

// The place of the first refusal that the readers of a set post while the
// innermost scope lives, so that the set's own message ("Error loading
// plot specifications") can say where its file failed.
class OlderRefusalScope {
public:
    OlderRefusalScope();
    ~OlderRefusalScope();
    OlderRefusalScope(const OlderRefusalScope&) = delete;
    OlderRefusalScope& operator=(const OlderRefusalScope&) = delete;
    // Empty when no refusal was posted.
    const std::string& Place() const { return place; }

private:
    friend std::string OlderRefusalPlace(const char* kind, const std::string& file, long line);
    OlderRefusalScope* outer;
    std::string place;
};

// OlderPlace for a refusal: kept by the innermost scope when it has none yet.
std::string OlderRefusalPlace(const char* kind, const std::string& file, long line);
