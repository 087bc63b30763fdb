#include "simulator/plots/plottext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/roundtripnumbers.h"

std::string FormatDouble13(double value)
{
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
    return std::string(buffer, r.ptr);
}

std::string FormatG(double value)
{
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, r.ptr);
}

void PlotTextWriter::Line(const std::string& text) { out << text << '\n'; }

// to_string: no digit grouping of the stream's locale.
void PlotTextWriter::Int(const char* key, long long value) { out << key << '\t' << std::to_string(value) << '\n'; }

void PlotTextWriter::Double(const char* key, double value)
{
    out << key << '\t' << platform::RoundTripText(value) << '\n';
}

void PlotTextWriter::Quoted(const char* key, const std::string& text) { out << key << "\t\"" << text << "\"\n"; }

bool ParseInt(const std::string& word, long long& value)
{
    const char* first = word.data();
    const char* last = first + word.size();
    if (first != last && *first == '+') ++first;
    auto r = std::from_chars(first, last, value);
    return r.ec == std::errc() && r.ptr == last;
}

bool ParseDouble(const std::string& word, double& value)
{
    const char* first = word.data();
    const char* last = first + word.size();
    if (first != last && *first == '+') ++first;
    double v = 0.0;
    auto r = std::from_chars(first, last, v);
    if (r.ec == std::errc::result_out_of_range) {
        v = (word.find('-') == 0) ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    } else if (r.ec != std::errc() || r.ptr != last) {
        return false;
    }
    value = v;
    return true;
}

bool BetweenQuotes(const std::string& line, std::string& text)
{
    const auto first = line.find('"');
    if (first == std::string::npos) return false;
    const auto second = line.find('"', first + 1);
    if (second == std::string::npos) return false;
    text = line.substr(first + 1, second - first - 1);
    return true;
}

std::string PlotTextReader::Word()
{
    std::string word;
    in >> word;
    return word;
}

std::string PlotTextReader::RestOfLine(std::size_t maxChars)
{
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > maxChars) line.resize(maxChars);
    return line;
}

bool PlotTextReader::AtEnd()
{
    in >> std::ws;
    return in.peek() == std::char_traits<char>::eof();
}

bool PlotTextReader::Int(long long& value) { return ParseInt(Word(), value); }

bool PlotTextReader::Int(int& value)
{
    long long v = 0;
    if (!Int(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(v);
    return true;
}

bool PlotTextReader::Color(std::uint32_t& value)
{
    long long v = 0;
    if (!Int(v) || v < 0 || v > 0xFFFFFFFFll) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

bool PlotTextReader::Double(double& value) { return ParseDouble(Word(), value); }

bool PlotTextReader::KeyInt(const char* key, int& value)
{
    if (Word() != key) {
        RestOfLine();
        return false;
    }
    return Int(value);
}

bool PlotTextReader::KeyDouble(const char* key, double& value)
{
    if (Word() != key) {
        RestOfLine();
        return false;
    }
    return Double(value);
}

bool PlotTextReader::KeyQuoted(const char* key, std::string& text)
{
    const bool matched = Word() == key;
    const std::string rest = RestOfLine();
    return matched && BetweenQuotes(rest, text);
}
