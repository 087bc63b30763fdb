/*
 * Reads and writes the lines of a key and value text, with numbers converted by std::to_chars and
 * std::from_chars so that no locale takes part. The reader hands out one line at a time and
 * remembers where it began; a refusal names that line, so checks on a line have to come before the
 * next one is read. The free functions then split the line into key and value and convert the
 * value, and the Key functions leave the caller's variable unchanged when they return false.
 */
#include "simulator/scene3d/sceneryio.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/roundtripnumbers.h"
#include "simulator/experiment/experimentlines.h"
#include "simulator/scene3d/scenekeyvalues.h"

namespace {

std::string General(double value, int precision)
{
    // At 13 digits the longest text, such as -1.234567890123e-308, takes 20 characters, so the
    // buffer cannot run out.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    return std::string(buffer, r.ptr);
}

}  // namespace

std::string SceneryWriter::Format(double value) const
{
    if (value == 0) value = 0;  // no "-0" from rotations that left a zero
    // Below file precision digits are lost on purpose: with precision 6, 1234567 becomes
    // 1.23457e+06.
    return precision == kFilePrecision ? platform::RoundTripText(value) : General(value, precision);
}

std::string SceneryWriter::FormatFloat(float value) const
{
    if (value == 0) value = 0;
    // Widening to double is exact, so at 13 digits 0.1f is written as 0.1000000014901 and reads
    // back as the same float.
    return General(value, precision);
}

void SceneryReader::Refuse(const std::string& why)
{
    if (!refused.empty()) return;
    // The state bits are set aside while the line number is looked up, since a stream with failbit
    // set refuses to seek, and are put back so that the caller's own tests of the stream still
    // hold.
    const std::istream::iostate state = in.rdstate();
    in.clear();
    const bool atEnd = lastLineStart == std::istream::pos_type(-1);
    refused = "line " + std::to_string(LineNumberAt(in, lastLineStart)) + (atEnd ? " (the end of the text)" : "") +
              ": " + why;
    in.setstate(state);
}

long SceneryReader::LastLineNumber()
{
    const std::istream::iostate state = in.rdstate();
    in.clear();
    const long number = LineNumberAt(in, lastLineStart);
    in.setstate(state);
    return number;
}

bool SceneryReader::RefuseKeyLine(const std::string& line)
{
    if (!strict) return false;
    if (!IsKeyLine(line)) {
        Refuse("\"" + ShownText(line) + "\" is not a key alone or a key, a TAB and its value");
        return true;
    }
    // A whole number outside the key's values (a switch of 2, a type one
    // past the last, a negative render quality) would be read as another.
    std::string rest;
    const std::string word = FirstWord(line, &rest);
    long long value = 0;
    // Only the leading whole number is checked; a key without an entry in the table, or a value
    // such as a quoted text, passes.
    if (!FindKeyValues(SceneKeyValues(), word) || !ParseInteger(rest, value)) return false;
    const std::string problem = KeyValueProblem(SceneKeyValues(), word, value);
    if (problem.empty()) return false;
    Refuse(problem);
    return true;
}

void SceneryWriter::Int(const char* key, long long value)
{
    // std::to_string keeps a locale imbued in the stream from putting separators between the
    // digits.
    out << key << '\t' << std::to_string(WrittenKeyValue(SceneKeyValues(), key, value)) << '\n';
}

bool SceneryReader::ReadLine(std::string& line)
{
    // Taken before any character is read, as Refuse and LastLineNumber count lines up to this
    // position.
    lastLineStart = in.tellg();
    // Nothing left: a refusal names the end of the text, its last line.
    if (in.peek() == std::char_traits<char>::eof()) lastLineStart = std::istream::pos_type(-1);
    line.clear();
    for (;;) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) {
            // Last text without a line end still counts as a line; the call after it finds nothing
            // and returns false.
            if (line.empty()) return false;
            break;
        }
        if (c == '\n') break;
        // 65536 characters pass, a CR included; one more sets failbit, so later calls return false
        // as well.
        if (line.size() >= kMaxLine) {
            in.setstate(std::ios::failbit);
            return false;
        }
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::string FirstWord(const std::string& line, std::string* rest)
{
    std::size_t a = 0;
    while (a < line.size() && std::isspace(static_cast<unsigned char>(line[a]))) ++a;
    std::size_t b = a;
    while (b < line.size() && !std::isspace(static_cast<unsigned char>(line[b]))) ++b;
    // The rest keeps its separator: "width<TAB>5" leaves "<TAB>5", which the number parsers take
    // because they skip leading blanks. It must not be the same string as line, which is still
    // needed for the word.
    if (rest) *rest = line.substr(b);
    return line.substr(a, b - a);
}

namespace {

// std::from_chars takes neither leading blanks nor a plus sign, so both are skipped by hand first.
template <typename T>
bool ParseNumber(const std::string& text, T& value, std::size_t* end)
{
    std::size_t a = 0;
    while (a < text.size() && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    if (a < text.size() && text[a] == '+') ++a;
    T v{};
    const auto r = std::from_chars(text.data() + a, text.data() + text.size(), v);
    // std::from_chars also reads "inf" and "nan"; these are refused here, before value is touched.
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    value = v;
    // Counted from the start of text, skipped characters included: "  +2.5 x" gives 6.
    if (end) *end = static_cast<std::size_t>(r.ptr - text.data());
    return true;
}

}  // namespace

bool ParseFloat(const std::string& text, float& value, std::size_t* end) { return ParseNumber(text, value, end); }
bool ParseDouble(const std::string& text, double& value, std::size_t* end) { return ParseNumber(text, value, end); }

bool ParseInteger(const std::string& text, long long& value)
{
    std::size_t a = 0;
    while (a < text.size() && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    if (a < text.size() && text[a] == '+') ++a;
    // Text after the digits is accepted, so "12abc" gives 12; without digits or on overflow value
    // stays as it was.
    const auto r = std::from_chars(text.data() + a, text.data() + text.size(), value);
    return r.ec == std::errc();
}

namespace {

// The cast is needed because std::isspace is undefined for negative char values.
bool Blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Nothing but blanks from `at` on.
bool BlankFrom(const std::string& text, std::size_t at)
{
    // The position is clamped to the size, so one past the end counts as blank.
    return std::all_of(text.begin() + static_cast<long>(std::min(at, text.size())), text.end(), Blank);
}

}  // namespace

bool IsKeyLine(const std::string& line)
{
    const std::size_t tab = line.find('\t');
    // Without a TAB, substr takes the whole line as the key, so an empty line is refused below.
    const std::string key = line.substr(0, tab);
    if (key.empty() || std::any_of(key.begin(), key.end(), Blank)) return false;
    if (tab == std::string::npos) return true;
    const std::string value = line.substr(tab + 1);
    if (value.empty()) return false;
    // Blanks and TABs may stand inside the quotes; the size test keeps a lone quote from serving
    // as both ends.
    if (value.front() == '"') return value.size() >= 2 && value.back() == '"';
    // Each round takes one field: "1<TAB>2" passes, while "1<TAB><TAB>2" and "1<TAB>" fail on an
    // empty field.
    for (std::size_t at = 0;;) {
        const std::size_t end = value.find('\t', at);
        const std::string field = value.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (field.empty() || std::any_of(field.begin(), field.end(), Blank)) return false;
        if (end == std::string::npos) return true;
        at = end + 1;
    }
}

bool KeyInt(const std::string& line, int& value)
{
    std::string rest;
    FirstWord(line, &rest);
    long long v = 0;
    std::size_t a = 0;
    while (a < rest.size() && Blank(rest[a])) ++a;
    if (a < rest.size() && rest[a] == '+') ++a;
    const auto r = std::from_chars(rest.data() + a, rest.data() + rest.size(), v);
    // ParseInteger does not tell where the number ended, so it is parsed here: "2.5" is refused
    // for the ".5" left over, and the range is checked before the cast to int.
    if (r.ec != std::errc() || !BlankFrom(rest, static_cast<std::size_t>(r.ptr - rest.data())) || v < INT32_MIN ||
        v > INT32_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool KeyDouble(const std::string& line, double& value)
{
    std::string rest;
    FirstWord(line, &rest);
    std::size_t end = 0;
    double v = 0;
    if (!ParseDouble(rest, v, &end) || !BlankFrom(rest, end)) return false;
    value = v;
    return true;
}

bool KeyFloat(const std::string& line, float& value)
{
    std::string rest;
    FirstWord(line, &rest);
    std::size_t end = 0;
    float v = 0;
    if (!ParseFloat(rest, v, &end) || !BlankFrom(rest, end)) return false;
    value = v;
    return true;
}

bool QuotedText(const std::string& line, std::string& text)
{
    // Searching from both ends keeps quotes inside the text: "a"b" gives a"b, which suits Quoted,
    // as it writes them without escaping.
    const std::size_t a = line.find('"'), b = line.rfind('"');
    if (a == std::string::npos || b == a) return false;
    text = line.substr(a + 1, b - a - 1);
    return true;
}
