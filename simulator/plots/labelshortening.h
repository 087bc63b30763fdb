#pragma once
// Texts shortened to a room around "...": a plot's title, an axis's title
// and the names in a legend, where a name keeps its start and its end, and
// names that would shorten alike keep the part that tells them apart.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The length of a text as it is drawn, in pixels.
using TextLength = std::function<int(const std::string&)>;

// The fewest characters a shortened text keeps of its start and of its end.
constexpr std::size_t kLeastKeptEachSide = 3;

// The text, when it is longer than room, with as much of its start and its
// end as fit around "..."; the text itself (longer than room) when even
// kLeastKeptEachSide characters each side do not fit.
std::string Shortened(const std::string& text, int room, const TextLength& length);

struct ShortenedNames {
    std::vector<std::string> texts;
    // False for a name that no form fitting the room tells apart from a
    // name before it: it is not to be shown.
    std::vector<bool> apart;
};

// Each name shortened as Shortened does where that tells it from the
// other names; where two would read alike, each of them keeps the part in
// which it differs from the others ("engine.cylinder_1...perature" and
// "engine.cylinder_2...perature", or "...nder_1.ex..." where less fits), as
// does a name among others where no form of three characters each side
// fits; a name alone for which none fits stays whole, longer than room.
// Names that are the same text stay alike.
ShortenedNames ShortenedApart(const std::vector<std::string>& names, int room, const TextLength& length);

// Whether a person can read the text as shown: whole, or shortened with a
// piece of kLeastKeptEachSide characters or more between its "..." ("...1"
// and "e...t" tell nothing of the name).
bool Readable(const std::string& shown);
