#include "platform/ui/bitmaps.h"

#include <iterator>
#include <map>
#include <string>

namespace ui {

namespace {

// Rows of the probe glyphs side by side, one character a pixel:
// '.' white, 'k' box outline, 'f' box face, 'i' the input arrow, 'o' the
// output arrow.
const char* const kProbeRows[] = {
    "................................",
    "................................",
    ".....kkkkkkkkkk..kkkkkkkkkk.....",
    ".....kffffffffk..kffffffffk.....",
    ".....kffiiffffk..kffffffffkoo...",
    ".....kfffiifffk..kffffffffk.oo..",
    ".....kffffiiffk..kffffffffk..oo.",
    ".iiiiiiiiiiiifk..kffoooooooooooo",
    ".iiiiiiiiiiiifk..kffoooooooooooo",
    ".....kffffiiffk..kffffffffk..oo.",
    ".....kfffiifffk..kffffffffk.oo..",
    ".....kffiiffffk..kffffffffkoo...",
    ".....kffffffffk..kffffffffk.....",
    ".....kkkkkkkkkk..kkkkkkkkkk.....",
    "................................",
    "................................",
};

// The tool-bar button that starts a multiple run: a run arrow over the
// stacked runs. 'd' frame, 'b' button face, 'g' the arrow, 'r' the runs.
const char* const kMultipleRunRows[] = {
    "dddddddddddddddddddd",
    "dbbbbbbbbbbbbbbbbbbd",
    "dbbbbbbbbbbbbbbbbbbd",
    "dbbbbgbbbbbbbbbbbbbd",
    "dbbbbggbbbbbbbbbbbbd",
    "dbbbbgggbbbbbbbbbbbd",
    "dbbbbggggbbbbbbbbbbd",
    "dbbbbgggggbbbbbbbbbd",
    "dbbbbggggggbbbbbbbbd",
    "dbbbbgggggggbbbbbbbd",
    "dbbbbggggggbbbbbbbbd",
    "dbbbbgggggbbbbbbbbbd",
    "dbbbbggggbbbbbbbbbbd",
    "dbbbbgggbbbbbbbbbbbd",
    "dbbbbggbbbbbbbbbbbbd",
    "dbbbbgbbbbbbbbbbbbbd",
    "dbbrrrrrrrrrrrrrrbbd",
    "dbbbbbbbbbbbbbbbbbbd",
    "dbbrrrrrrrrrrrrrrbbd",
    "dddddddddddddddddddd",
};

COLORREF Colour(char c)
{
    switch (c) {
    case 'k': return RGB(0, 0, 128);
    case 'f': return RGB(224, 232, 255);
    case 'i': return RGB(0, 128, 0);
    case 'o': return RGB(192, 0, 0);
    case 'd': return RGB(128, 128, 128);
    case 'b': return RGB(225, 225, 225);
    case 'g': return RGB(0, 160, 0);
    case 'r': return RGB(0, 0, 192);
    default: return RGB(255, 255, 255);
    }
}

BitmapResource FromRows(const char* const* rows, int count)
{
    BitmapResource bitmap;
    bitmap.width = static_cast<int>(std::string(rows[0]).size());
    bitmap.height = count;
    for (int y = 0; y < count; ++y)
        for (int x = 0; x < bitmap.width; ++x) bitmap.pixels.push_back(Colour(rows[y][x]));
    return bitmap;
}

}  // namespace

const BitmapResource* FindBitmapResource(int id)
{
    static const std::map<int, BitmapResource> bitmaps = {
        {IDB_PROBES, FromRows(kProbeRows, static_cast<int>(std::size(kProbeRows)))},
        {IDB_MULTIPLE_RUN, FromRows(kMultipleRunRows, static_cast<int>(std::size(kMultipleRunRows)))},
    };
    const auto found = bitmaps.find(id);
    return found == bitmaps.end() ? nullptr : &found->second;
}

}  // namespace ui
