#include "simulator/experiment/experimentlines.h"

namespace {

constexpr std::size_t kShownCharacters = 64;

}  // namespace

bool ReadExperimentLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::string ShownText(std::string_view text)
{
    const char* const blanks = " \t\r\v\f";
    const std::size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos) return std::string();
    text = text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
    std::string shown;
    for (std::size_t i = 0; i < text.size() && i < kShownCharacters; ++i) {
        // A NUL would end the message there.
        if (text[i] == '\0')
            shown += "\\0";
        else
            shown += text[i];
    }
    return text.size() > kShownCharacters ? shown + "..." : shown;
}

long LineNumberAt(std::istream& in, std::istream::pos_type at)
{
    const std::istream::iostate state = in.rdstate();
    in.clear();
    const std::istream::pos_type here = in.tellg();
    long number = 1;
    // No position (a read that met the end of the text gives none) stands
    // for the end: the text's last line, not its first (a file cut inside
    // a block was refused at "line 1").
    const bool toEnd = at == std::istream::pos_type(-1);
    if (in.seekg(0)) {
        int last = std::char_traits<char>::eof();
        for (std::streamoff i = 0; toEnd || i < static_cast<std::streamoff>(at); ++i) {
            const int c = in.get();
            if (c == std::char_traits<char>::eof()) break;
            if (c == '\n') ++number;
            last = c;
        }
        if (toEnd && last == '\n' && number > 1) --number;
    }
    in.clear();
    in.seekg(here);
    in.setstate(state);
    return number;
}
