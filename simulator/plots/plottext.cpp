/*
 * Writes key lines and reads them back, converting numbers with to_chars and from_chars, which do
 * not depend on a locale. The key methods of the reader fetch the key with Word, which notes where
 * its line is, and then take the value from that same line. When something does not fit, Refuse
 * turns the noted position into a line number and keeps the reason. The stream position is the
 * only cursor, so calls have to follow the order of the text, and the stream must be able to seek.
 */
#include "simulator/plots/plottext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/roundtripnumbers.h"
#include "simulator/experiment/experimentlines.h"
#include "simulator/plots/plotkeyvalues.h"

// Thirteen digits hide rounding noise: 0.1 + 0.2 comes out as 0.3. The text is not meant to be
// read back exactly; PlotTextWriter::Double does that.
std::string FormatDouble13(double value)
{
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
    return std::string(buffer, r.ptr);
}

// Large values switch to an exponent: 1234567 at precision 6 gives 1.23457e+06. The text has to
// fit the buffer of 64 characters.
std::string FormatG(double value, int precision)
{
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    return std::string(buffer, r.ptr);
}

void PlotTextWriter::Line(const std::string& text) { out << text << '\n'; }

// to_string: no digit grouping of the stream's locale. A key of the
// blocks is written within the values its reader takes.
void PlotTextWriter::Int(const char* key, long long value)
{
    out << key << '\t' << std::to_string(WrittenKeyValue(PlotKeyValues(), key, value)) << '\n';
}

void PlotTextWriter::Double(const char* key, double value)
{
    out << key << '\t' << platform::RoundTripText(value) << '\n';
}

void PlotTextWriter::Quoted(const char* key, const std::string& text) { out << key << "\t\"" << text << "\"\n"; }

bool ParseInt(const std::string& word, long long& value)
{
    const char* first = word.data();
    const char* last = first + word.size();
    // from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over.
    if (first != last && *first == '+') ++first;
    auto r = std::from_chars(first, last, value);
    // The whole word must be used up. For "12x" the result is false although value already holds
    // 12, so callers must not use it after a failure.
    return r.ec == std::errc() && r.ptr == last;
}

bool ParseDouble(const std::string& word, double& value)
{
    const char* first = word.data();
    const char* last = first + word.size();
    if (first != last && *first == '+') ++first;
    // Parsed into a local, so that value stays unchanged on failure.
    double v = 0.0;
    // As every number of an experiment: the whole word, finite (an axis
    // bound of nan or 1e400 would be written back as another number).
    auto r = std::from_chars(first, last, v);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool BetweenQuotes(const std::string& line, std::string& text)
{
    const auto first = line.find('"');
    if (first == std::string::npos) return false;
    const auto second = line.find('"', first + 1);
    if (second == std::string::npos) return false;
    // Anything after the second quote is ignored: a "b" c "d" gives b.
    text = line.substr(first + 1, second - first - 1);
    return true;
}

bool WholeQuoted(const std::string& field, std::string& text)
{
    const std::size_t begin = field.find_first_not_of(" \t\r");
    const std::size_t end = field.find_last_not_of(" \t\r");
    // The test end == begin refuses a lone quote, which would otherwise count as both the opening
    // and the closing one.
    if (begin == std::string::npos || end == begin || field[begin] != '"' || field[end] != '"') return false;
    // Quotes inside the text are kept, so what Quoted writes without escaping reads back whole. A
    // pair of quotes with nothing between gives an empty text.
    text = field.substr(begin + 1, end - begin - 1);
    return true;
}

namespace {

// The line feed is left out on purpose: LineWord and LineEnds stop at it and so stay on their
// line.
bool IsLineBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string PlotTextReader::Word()
{
    in >> std::ws;
    // Noted after the blanks are skipped, so it lies on the word's own line. At the end of the
    // text tellg gives -1, which Refuse takes as the end.
    lineStart = in.tellg();
    std::string word;
    in >> word;
    return word;
}

std::string PlotTextReader::LineWord()
{
    while (IsLineBlank(in.peek())) in.get();
    std::string word;
    // Looks ahead instead of using >>, which would run on to the next line. A key with no value
    // thus yields an empty word, not the key below it.
    for (int c = in.peek(); c != std::char_traits<char>::eof() && c != '\n' && !IsLineBlank(c); c = in.peek())
        word += static_cast<char>(in.get());
    return word;
}

bool PlotTextReader::LineEnds()
{
    while (IsLineBlank(in.peek())) in.get();
    const int c = in.peek();
    return c == '\n' || c == std::char_traits<char>::eof();
}

std::string PlotTextReader::RestOfLine(std::size_t maxChars)
{
    // A line read whole from its start is the one a refusal names.
    const std::istream::pos_type here = in.tellg();
    if (here != std::istream::pos_type(-1)) {
        bool atStart = here == std::istream::pos_type(0);
        if (!atStart) {
            // Steps back one character to see whether a line feed stands before this place;
            // reading it returns the stream to where it was. After a key has been read this is not
            // so, and the position Word noted stays.
            in.seekg(here - std::streamoff(1));
            atStart = in.get() == '\n';
        }
        if (atStart) lineStart = here;
    }
    // Nothing left: the refusal names the end of the text.
    if (in.peek() == std::char_traits<char>::eof()) lineStart = std::istream::pos_type(-1);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Cut only after the whole line was read, so the next read starts on the following line even
    // when this one was too long.
    if (line.size() > maxChars) line.resize(maxChars);
    return line;
}

bool PlotTextReader::AtEnd()
{
    in >> std::ws;
    return in.peek() == std::char_traits<char>::eof();
}

void PlotTextReader::Refuse(const std::string& why)
{
    // Later failures often follow from the first one, so only the first is kept.
    if (!refused.empty()) return;
    const std::istream::iostate state = in.rdstate();
    // A stream that has failed or hit its end cannot be positioned, so its state is cleared for
    // the line count and put back afterwards.
    in.clear();
    // A text that ends inside a block is refused at its last line, said
    // to be the end.
    const bool atEnd = lineStart == std::istream::pos_type(-1);
    refused = "line " + std::to_string(LineNumberAt(in, lineStart)) + (atEnd ? " (the end of the text)" : "") + ": " + why;
    in.setstate(state);
}

long PlotTextReader::LineNumber()
{
    const std::istream::iostate state = in.rdstate();
    in.clear();
    const long line = LineNumberAt(in, lineStart);
    in.setstate(state);
    return line;
}

bool PlotTextReader::Int(long long& value) { return ParseInt(LineWord(), value); }

bool PlotTextReader::Int(int& value)
{
    long long v = 0;
    // 3000000000 parses as a long long but lies above the largest int, so it is refused and value
    // stays as it was.
    if (!Int(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(v);
    return true;
}

bool PlotTextReader::Color(std::uint32_t& value)
{
    long long v = 0;
    // Read through long long because colours use all 32 bits: 4294967295 passes, -1 and 4294967296
    // do not.
    if (!Int(v) || v < 0 || v > 0xFFFFFFFFll) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

bool PlotTextReader::Double(double& value) { return ParseDouble(LineWord(), value); }

// A key line: the key, one value and nothing else.
bool PlotTextReader::KeyInt(const char* key, int& value)
{
    const std::string word = Word();
    if (word != key) {
        Refuse(std::string("\"") + word.substr(0, 64) + "\" stands where " + key + " belongs");
        // The rest of the wrong line is dropped, so that the next key is looked for on a new line.
        RestOfLine();
        return false;
    }
    if (!Int(value) || !LineEnds()) {
        Refuse(std::string(key) + " is not followed by a whole number alone");
        return false;
    }
    // The value is already stored when its range is checked, so after false it may hold the number
    // just refused.
    const std::string problem = KeyValueProblem(PlotKeyValues(), key, value);
    if (problem.empty()) return true;
    Refuse(problem);
    return false;
}

bool PlotTextReader::KeyDouble(const char* key, double& value)
{
    const std::string word = Word();
    if (word != key) {
        Refuse(std::string("\"") + word.substr(0, 64) + "\" stands where " + key + " belongs");
        RestOfLine();
        return false;
    }
    if (Double(value) && LineEnds()) return true;
    Refuse(std::string(key) + " is not followed by a number alone");
    return false;
}

bool PlotTextReader::KeyQuoted(const char* key, std::string& text)
{
    const std::string word = Word();
    // Read before the key is compared, so the line is used up either way. At most 8095 characters
    // are kept: with the tab and both quotes, a text of up to 8092 fits, and a longer one loses
    // its closing quote and is refused.
    const std::string rest = RestOfLine();
    if (word != key) {
        Refuse(std::string("\"") + word.substr(0, 64) + "\" stands where " + key + " belongs");
        return false;
    }
    if (WholeQuoted(rest, text)) return true;
    Refuse(std::string(key) + " is not followed by a text between double quotes alone");
    return false;
}
