#include "simulator/plots/labelshortening.h"

#include <algorithm>
#include <cstddef>

namespace {

// Whether byte i of a UTF-8 text starts a character.
bool StartsCharacter(const std::string& text, std::size_t i)
{
    return i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
}

std::size_t Back(const std::string& text, std::size_t i)
{
    i = std::min(i, text.size());
    while (i > 0 && !StartsCharacter(text, i)) --i;
    return i;
}

std::size_t On(const std::string& text, std::size_t i)
{
    i = std::min(i, text.size());
    while (i < text.size() && !StartsCharacter(text, i)) ++i;
    return i;
}

// The text's start up to `head`, its part from `from` to `to` and its end
// from `tail`, with "..." for each part left out between them.
std::string Pieces(const std::string& text, std::size_t head, std::size_t from, std::size_t to, std::size_t tail)
{
    head = Back(text, head);
    from = Back(text, std::max(from, head));
    to = On(text, std::max(to, from));
    tail = On(text, std::max(tail, to));
    std::string shown = text.substr(0, head);
    if (from > head) shown += "...";
    shown += text.substr(from, to - from);
    if (tail > to) shown += "...";
    return shown + text.substr(tail);
}

// The most k from 0 for which form(k) fits the room (forms grow with k,
// up to `most`); -1 where not even form(0) fits.
int MostThatFits(int most, int room, const std::function<std::string(int)>& form, const TextLength& length)
{
    if (length(form(0)) > room) return -1;
    int low = 0, high = most;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (length(form(mid)) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

std::size_t CommonStart(const std::string& a, const std::string& b)
{
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

std::size_t CommonEnd(const std::string& a, const std::string& b)
{
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
    return n;
}

// The shortest form of the text that fits the room and shows its part
// from d0 to d1 whole: with its start up to that part and as much of its
// end as fits, or its end from that part and as much of its start, which
// ever keeps more; else that part with as much on each side as fits,
// between two "...". Empty where none fits.
std::string KeepingPart(const std::string& text, std::size_t d0, std::size_t d1, int room, const TextLength& length)
{
    const int n = static_cast<int>(text.size());
    const auto headThrough = [&](int k) { return Pieces(text, d1, d1, d1, text.size() - k); };
    const auto tailFrom = [&](int k) { return Pieces(text, k, d0, d0, d0); };
    const int most = n - 1;
    const int byHead = MostThatFits(std::max(0, n - static_cast<int>(d1) - 1), room, headThrough, length);
    const int byTail = MostThatFits(std::max(0, static_cast<int>(d0) - 1), room, tailFrom, length);
    if (byHead >= 0 || byTail >= 0) {
        const int keptByHead = byHead < 0 ? -1 : static_cast<int>(d1) + byHead;
        const int keptByTail = byTail < 0 ? -1 : n - static_cast<int>(d0) + byTail;
        return keptByHead >= keptByTail ? headThrough(byHead) : tailFrom(byTail);
    }
    const auto around = [&](int k) {
        const std::size_t before = static_cast<std::size_t>((k + 1) / 2), after = static_cast<std::size_t>(k / 2);
        return Pieces(text, 0, d0 > before ? d0 - before : 0, std::min(text.size(), d1 + after), text.size());
    };
    const int k = MostThatFits(most, room, around, length);
    return k < 0 ? std::string() : around(k);
}

}  // namespace

std::string Shortened(const std::string& text, int room, const TextLength& length)
{
    if (length(text) <= room) return text;
    auto cut = [&](std::size_t kept) {
        const std::size_t head = (kept + 1) / 2, tail = text.size() - (kept - (kept + 1) / 2);
        return Pieces(text, head, head, head, tail);
    };
    // The most characters kept that fit, found by halving; no fewer than
    // three each side, which a person can still read ("e...t" told nothing).
    std::size_t low = 2 * kLeastKeptEachSide, high = text.size() - 1;
    if (text.size() <= low + 2 || length(cut(low)) > room) return text;
    while (low < high) {
        const std::size_t mid = low + (high - low + 1) / 2;
        if (length(cut(mid)) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    return cut(low);
}

ShortenedNames ShortenedApart(const std::vector<std::string>& names, int room, const TextLength& length)
{
    ShortenedNames out;
    const std::size_t n = names.size();
    for (const std::string& name : names) out.texts.push_back(Shortened(name, room, length));
    out.apart.assign(n, true);
    // Whether two names that differ are shown alike.
    const auto alike = [&](std::size_t i, std::size_t j) {
        return names[i] != names[j] && out.texts[i] == out.texts[j];
    };
    // Name a shortened again to keep the part where it differs from each
    // of the others.
    const auto keepPart = [&](std::size_t a, const std::vector<std::size_t>& others) {
        const std::string& text = names[a];
        if (text.empty()) return;
        std::size_t d0 = text.size(), d1 = 0;
        for (std::size_t b : others) {
            if (names[b] == text) continue;
            const std::size_t start = CommonStart(text, names[b]);
            const std::size_t end = std::min({CommonEnd(text, names[b]), text.size() - start, names[b].size() - start});
            d0 = std::min(d0, start);
            d1 = std::max(d1, text.size() - end);
        }
        d0 = std::min(d0, text.size() - 1);
        d1 = std::min(std::max(d1, d0 + 1), text.size());
        const std::string form = KeepingPart(text, d0, d1, room, length);
        if (!form.empty()) out.texts[a] = form;
    };
    std::vector<bool> reshortened(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::size_t> others;
        for (std::size_t j = 0; j < n; ++j)
            if (j != i && alike(i, j)) others.push_back(j);
        if (others.empty() || reshortened[i]) continue;
        // Shortened again, each of those alike keeps the part where it
        // differs from every other of them.
        others.push_back(i);
        for (std::size_t a : others) {
            keepPart(a, others);
            reshortened[a] = true;
        }
    }
    // A name that no readable start and end fit is told by the part where
    // it differs from all the others, where that fits (seven names that
    // differ in their middle, in a narrow room); one with no other stays
    // longer than the room, not to be shown.
    for (std::size_t i = 0; i < n; ++i) {
        if (reshortened[i] || length(out.texts[i]) <= room) continue;
        std::vector<std::size_t> others;
        for (std::size_t j = 0; j < n; ++j)
            if (names[j] != names[i]) others.push_back(j);
        if (!others.empty()) keepPart(i, others);
    }
    // A name still shown as one before it, or that like one before it
    // fits no form (no form fits that tells them apart), is not shown.
    const auto unfit = [&](std::size_t i) { return length(out.texts[i]) > room; };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < i && out.apart[i]; ++j)
            if (out.apart[j] && (alike(i, j) || (names[i] != names[j] && unfit(i) && unfit(j)))) out.apart[i] = false;
    return out;
}

bool Readable(const std::string& shown)
{
    if (shown.find("...") == std::string::npos) return true;
    std::size_t longest = 0, start = 0;
    for (;;) {
        const std::size_t dots = shown.find("...", start);
        const std::size_t end = dots == std::string::npos ? shown.size() : dots;
        std::size_t characters = 0;
        for (std::size_t i = start; i < end; ++i) characters += StartsCharacter(shown, i);
        longest = std::max(longest, characters);
        if (dots == std::string::npos) return longest >= kLeastKeptEachSide;
        start = dots + 3;
    }
}
