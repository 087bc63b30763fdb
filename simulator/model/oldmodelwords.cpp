/*
 * Splits a text into words without copying them: the words handed out are views into the caller's
 * text, which must outlive them. Next and RestOfLine move one shared position forward and give out
 * a word put back first, while the two functions that join words for display leave the position
 * alone. Offsets and line numbers are worked out from a word's address, so the words passed back
 * in must be views of this same text, not copies.
 */
#include "simulator/model/oldmodelwords.h"

#include <algorithm>
#include <charconv>

bool OldModelWords::Next(std::string_view& word)
{
    if (hasPending_) {
        word = pending_;
        hasPending_ = false;
        return true;
    }
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
    // The position stays at the end, so further calls fail too, and word keeps its old value.
    if (at_ == text_.size()) return false;
    const std::size_t begin = at_;
    while (at_ < text_.size() && !IsSpace(text_[at_])) ++at_;
    word = text_.substr(begin, at_ - begin);
    return true;
}

bool OldModelWords::Integer(int& value)
{
    std::string_view word;
    if (!Next(word)) return false;
    // from_chars stops at the first character that does not fit, so the end must be checked as
    // well: "12x" returns false, yet value is already 12. A leading plus sign is refused, and a
    // number too large for int leaves value unchanged.
    const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
    return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

std::string OldModelWords::WordsFrom(std::string_view word, int more) const
{
    std::size_t at = static_cast<std::size_t>(word.data() - text_.data()) + word.size();
    std::string words(word);
    for (int n = 0; n < more; ++n) {
        while (at < text_.size() && IsSpace(text_[at])) ++at;
        if (at == text_.size()) break;
        const std::size_t begin = at;
        while (at < text_.size() && !IsSpace(text_[at])) ++at;
        words += ' ';
        words.append(text_.substr(begin, at - begin));
    }
    // Limits the text to 200 characters plus the dots, since a single word can be as long as the
    // file.
    return words.size() > 200 ? words.substr(0, 200) + "..." : words;
}

std::string OldModelWords::WordsToLineEnd(std::string_view first, std::string_view last) const
{
    std::size_t at = static_cast<std::size_t>(first.data() - text_.data());
    std::size_t end = static_cast<std::size_t>(last.data() - text_.data());
    while (end < text_.size() && text_[end] != '\n') ++end;
    std::string words;
    while (at < end) {
        while (at < end && IsSpace(text_[at])) ++at;
        const std::size_t begin = at;
        while (at < end && !IsSpace(text_[at])) ++at;
        // Only blanks were left before the end, such as the CR of a CR LF pair.
        if (begin == at) break;
        if (!words.empty()) words += ' ';
        words.append(text_.substr(begin, at - begin));
    }
    return words.size() > 200 ? words.substr(0, 200) + "..." : words;
}

bool OldModelWords::RestOfLine(OperandWords& out)
{
    out = OperandWords();
    // The position already stands behind a word put back, so that word is not found again below,
    // nor counted in the length limit.
    if (hasPending_) {
        out.words[out.count++] = pending_;
        hasPending_ = false;
    }
    std::size_t lineEnd = text_.find('\n', at_);
    if (lineEnd == std::string_view::npos) lineEnd = text_.size();
    std::string_view rest = text_.substr(at_, lineEnd - at_);
    // Moved on before the length check, so that a refused line is skipped as well.
    at_ = lineEnd == text_.size() ? lineEnd : lineEnd + 1;
    // Otherwise the CR would count towards the limit and end up in an unclosed name.
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    if (rest.size() > kMaxOperandsLength) return false;
    std::size_t i = 0;
    while (true) {
        while (i < rest.size() && IsSpace(rest[i])) ++i;
        if (i == rest.size()) break;
        const std::size_t begin = i;
        // The quotes stay part of the word, and characters directly after the closing one join it:
        // "a b"c is one word.
        if (rest[i] == '"') {
            const std::size_t close = rest.find('"', i + 1);
            if (close == std::string_view::npos) {
                out.unclosed = rest.substr(begin);
                i = rest.size();
            } else {
                i = close + 1;
            }
        }
        while (i < rest.size() && !IsSpace(rest[i])) ++i;
        const std::string_view word = rest.substr(begin, i - begin);
        // Five words fill words[0] to words[2], put the fourth in extra and leave count at 5.
        if (out.count < 3)
            out.words[out.count] = word;
        else if (out.count == 3)
            out.extra = word;
        ++out.count;
    }
    return true;
}

int OldModelWords::LineAt(std::size_t offset)
{
    offset = std::min(offset, text_.size());
    const auto from = text_.begin();
    if (offset >= countedTo_) {
        countedLine_ += static_cast<int>(std::count(from + static_cast<std::ptrdiff_t>(countedTo_),
                                                    from + static_cast<std::ptrdiff_t>(offset), '\n'));
    } else {
        countedLine_ -= static_cast<int>(std::count(from + static_cast<std::ptrdiff_t>(offset),
                                                    from + static_cast<std::ptrdiff_t>(countedTo_), '\n'));
    }
    countedTo_ = offset;
    return countedLine_;
}
