#pragma once
// The words of a model file (.l), read from its whole text as a stream of
// the "C" locale would read them: separated by spaces, tabs, line breaks,
// CR, VT and FF. Line numbers are counted on from the last one asked for,
// so that naming the line of every word costs as much as reading the text
// once.

#include <cstddef>
#include <string>
#include <string_view>

class OldModelWords {
public:
    // Characters an instruction line may hold after its mnemonic.
    static constexpr std::size_t kMaxOperandsLength = 4096;

    explicit OldModelWords(std::string_view text) : text_(text) {}

    bool Next(std::string_view& word);
    // One word is given again by the next Next.
    void PutBack(std::string_view word)
    {
        pending_ = word;
        hasPending_ = true;
    }
    // The next word as a whole decimal integer; false (the word read all the
    // same) when it is not one or the text has ended.
    bool Integer(int& value);

    // The line (from 1) of a word of the text, or of where the reader stands.
    int LineOf(std::string_view word) { return LineAt(static_cast<std::size_t>(word.data() - text_.data())); }
    int LineHere() { return LineAt(at_); }
    // The word and up to `more` words after it, as they stand in the text.
    std::string WordsFrom(std::string_view word, int more) const;
    // The words from `first` to the end of the line of `last`, one blank
    // between them.
    std::string WordsToLineEnd(std::string_view first, std::string_view last) const;

    // The rest of the current line (a word put back first) as operand
    // words: the first three in `words`, and how many there were in all
    // (counting on past three). A word that begins with a double quote runs
    // to the next double quote, blanks and all (a table file's name); one
    // whose closing quote is missing runs to the line's end and is kept in
    // `unclosed`. False when the line goes on for more than
    // kMaxOperandsLength characters after the mnemonic (a CR ending the
    // line not counted). The reader goes on at the next line.
    struct OperandWords {
        std::string_view words[3];
        int count = 0;
        std::string_view extra;     // the fourth word, when there is one
        std::string_view unclosed;  // a quoted word without its closing quote
    };
    bool RestOfLine(OperandWords& out);

private:
    static bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    int LineAt(std::size_t offset);

    std::string_view text_;
    std::size_t at_ = 0;
    std::string_view pending_;
    bool hasPending_ = false;
    // The line of the last offset asked for.
    std::size_t countedTo_ = 0;
    int countedLine_ = 1;
};
