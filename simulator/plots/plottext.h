#pragma once
// The line-oriented text of the plot specifications in an experiment:
// key lines ("Key<TAB>value"), words and whole lines. Numbers are written
// and read in the C locale whatever the process locale is; doubles are
// written so that they read back the same, as the rest of the experiment
// file.

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>

class PlotTextWriter {
public:
    explicit PlotTextWriter(std::ostream& out) : out(out) {}
    void Line(const std::string& text);
    void Int(const char* key, long long value);
    void Color(const char* key, std::uint32_t value) { Int(key, value); }
    void Double(const char* key, double value);
    // Key, a tab and the text between double quotes.
    void Quoted(const char* key, const std::string& text);
    bool Good() const { return static_cast<bool>(out); }

private:
    std::ostream& out;
};

// "%.13g" in the C locale (descriptions for people).
std::string FormatDouble13(double value);
// "%g" in the C locale; with a precision, "%.<precision>g".
std::string FormatG(double value, int precision = 6);

class PlotTextReader {
public:
    explicit PlotTextReader(std::istream& in) : in(in) {}
    // The next whitespace-separated word, on this line or a later one; empty
    // at the end. Its line becomes the one a refusal names.
    std::string Word();
    // The rest of the current line (without the line end), at most
    // maxChars characters kept.
    std::string RestOfLine(std::size_t maxChars = 8095);
    // Whether only blanks are left on the current line (its end stays).
    bool LineEnds();
    // The next word of the current line as a number; false (nothing
    // consumed beyond the word) when it is none or the line has no more.
    bool Int(long long& value);
    bool Int(int& value);
    bool Color(std::uint32_t& value);
    bool Double(double& value);
    // Word; when it equals the key the value is read, else the rest of
    // the line is skipped. True when the key matched and the value was read.
    bool KeyInt(const char* key, int& value);
    bool KeyDouble(const char* key, double& value);
    // The text between the first and second double quote of the rest of the
    // line; false (text unchanged) when the key does not match or a quote
    // is missing.
    bool KeyQuoted(const char* key, std::string& text);
    bool AtEnd();
    std::istream& Stream() { return in; }
    // Says that the text is not what its block holds, with the number of
    // the line read last; the first reason given is kept.
    void Refuse(const std::string& why);
    // Says that the text ends where more of its block belongs, naming its
    // last line.
    void RefuseAtEnd(const std::string& why)
    {
        lineStart = std::istream::pos_type(-1);
        Refuse(why);
    }
    // The number of the line a refusal would name now.
    long LineNumber();
    // The first reason given, with its line; empty when there is none.
    const std::string& Refused() const { return refused; }
    // Takes the refusal of a reader of a part of the text ("line N: why").
    void TakeRefusal(const std::string& lineAndWhy)
    {
        if (refused.empty()) refused = lineAndWhy;
    }
    // Whether a variable's name is one of the model's, for the names a
    // block binds (curves, scene values); without a check every name is.
    using NameCheck = std::function<bool(const std::string&)>;
    void SetNameCheck(NameCheck check) { nameCheck = std::move(check); }
    const NameCheck& GetNameCheck() const { return nameCheck; }
    bool Knows(const std::string& name) const { return !nameCheck || nameCheck(name); }

private:
    // The next word of the current line; empty when it has no more.
    std::string LineWord();

    std::istream& in;
    std::istream::pos_type lineStart = 0;
    std::string refused;
    NameCheck nameCheck;
};

// The text between the first and the second double quote; false when
// either is missing.
bool BetweenQuotes(const std::string& line, std::string& text);
// The text between double quotes that, blanks around it aside, is the
// whole field; false when the field is not such a text.
bool WholeQuoted(const std::string& field, std::string& text);
bool ParseInt(const std::string& word, long long& value);
bool ParseDouble(const std::string& word, double& value);
