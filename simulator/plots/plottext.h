#pragma once
// The line-oriented text of the plot specifications in an experiment:
// key lines ("Key<TAB>value"), words and whole lines. Numbers are written
// and read in the C locale whatever the process locale is; doubles are
// written so that they read back the same, as the rest of the experiment
// file.

#include <cstdint>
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
// "%g" in the C locale.
std::string FormatG(double value);

class PlotTextReader {
public:
    explicit PlotTextReader(std::istream& in) : in(in) {}
    // The next whitespace-separated word; empty at the end.
    std::string Word();
    // The rest of the current line (without the line end), at most
    // maxChars characters kept.
    std::string RestOfLine(std::size_t maxChars = 8095);
    // The next word as a number; false (nothing consumed beyond the word)
    // when it is none.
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

private:
    std::istream& in;
};

// The text between the first and the second double quote; false when
// either is missing.
bool BetweenQuotes(const std::string& line, std::string& text);
bool ParseInt(const std::string& word, long long& value);
bool ParseDouble(const std::string& word, double& value);
