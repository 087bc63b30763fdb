/*
 * Turns character rows and small drawing routines into the pictures that FindBitmapResource and
 * FindIconResource hand out by id. Art makes a picture from rows, and Over, Recoloured and Strip
 * derive further ones from it. MakeBitmaps and MakeIcons collect the results in maps that are
 * built on the first lookup and not changed afterwards, so a pointer handed out stays good until
 * the maps go at exit. Undrawn pixels of the rows are plain white, which AsIcon turns into
 * CLR_NONE for icons. NoteMissingPicture keeps names of pictures that were not found, under a
 * mutex, until TakeMissingPictures empties the list.
 */
#include "platform/ui/bitmaps.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/ui/illustrations.h"
#include "platform/ui/palette.h"

namespace ui {

namespace {

// Pictures are written one character a pixel; '.' is white, the colour
// the image lists take as transparent. The letters name the colours of
// Colour below.

// Rows of the probe glyphs side by side: 'k' box outline, 'f' box face,
// 'i' the input arrow, 'o' the output arrow.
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

// A submodel: a closed folder ('Y' edge, 'y' face, 'l' light face, 'd'
// shadow) and an open one.
const char* const kFolderRows[] = {
    "................",
    "................",
    "................",
    ".YYYY...........",
    "YllllY..........",
    "YyyyyyYYYYYYYYY.",
    "YlllllllllllllYd",
    "YlyyyyyyyyyyyyYd",
    "YlyyyyyyyyyyyyYd",
    "YlyyyyyyyyyyyyYd",
    "YlyyyyyyyyyyyyYd",
    "YlyyyyyyyyyyyyYd",
    "YlyyyyyyyyyyyyYd",
    "YYYYYYYYYYYYYYYd",
    ".ddddddddddddddd",
    "................",
};
// Must stay 16 x 16 like the closed folder: WithBadge puts a badge at the same place on both, and
// Strip sets them side by side.
const char* const kOpenFolderRows[] = {
    "................",
    "................",
    "................",
    ".YYYY...........",
    "YyyyyY..........",
    "YyyyyyYYYYYYY...",
    "YyyyyyyyyyyyY...",
    "YyyyYYYYYYYYYYYY",
    "YyyYllllllllllYd",
    "YyyYlllllllllYd.",
    "YyYllllllllllYd.",
    "YyYlllllllllYd..",
    "YYllllllllllYd..",
    "YYYYYYYYYYYYd...",
    "................",
    "................",
};

// Badges drawn over a folder's lower right corner: favourites (a star),
// input probes (an arrow into the folder), output probes (one out of it),
// and the units editor's domain, quantity and unit marks.
const char* const kStarBadge[] = {
    "...o...",
    "..oOo..",
    "ooOOOoo",
    ".oOOOo.",
    "..OOO..",
    ".oOoOo.",
    ".o...o.",
};
const char* const kInputBadge[] = {
    "...i...",
    "..ii...",
    ".iiiiii",
    "iiiiiii",
    ".iiiiii",
    "..ii...",
    "...i...",
};
const char* const kOutputBadge[] = {
    "...o...",
    "...oo..",
    "oooooo.",
    "ooooooo",
    "oooooo.",
    "...oo..",
    "...o...",
};
// The diamond of kDiamondRows in small, without its highlight and shadow.
const char* const kDomainBadge[] = {
    "...k...",
    "..kgk..",
    ".kgggk.",
    "kgggggk",
    ".kgggk.",
    "..kgk..",
    "...k...",
};
const char* const kQuantityBadge[] = {
    "..kkk..",
    ".kmmmk.",
    "kmmmmmk",
    "kmmmmmk",
    "kmmmmmk",
    ".kmmmk.",
    "..kkk..",
};
// The ruler in small. The blank rows above and below bring it to the seven rows of the other
// badges, so that it sits at the same height on the folder.
const char* const kUnitBadge[] = {
    ".......",
    ".......",
    "kkkkkkk",
    "kykykyk",
    "kyyyyyk",
    "kkkkkkk",
    ".......",
};

// A unit: a ruler.
const char* const kRulerRows[] = {
    "................",
    "................",
    "................",
    "................",
    "................",
    "kkkkkkkkkkkkkkkk",
    "kyykyykyykyykyyk",
    "kyykyyyyykyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kkkkkkkkkkkkkkkk",
    "................",
    "................",
    "................",
    "................",
    "................",
};

// A domain: a diamond.
const char* const kDiamondRows[] = {
    "................",
    ".......kk.......",
    "......kwgk......",
    ".....kwgggk.....",
    "....kwgggggk....",
    "...kwgggggggk...",
    "..kwgggggggggk..",
    ".kwgggggggggggk.",
    ".kgggggggggggGk.",
    "..kgggggggggGk..",
    "...kgggggggGk...",
    "....kgggggGk....",
    ".....kgggGk.....",
    "......kgGk......",
    ".......kk.......",
    "................",
};

// Letters of the row pictures, 5 x 7, '#' drawn.
const char* const kLetterV[] = {".....", ".....", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."};
const char* const kLetterS[] = {".....", ".....", ".####", "#....", ".###.", "....#", "####."};
const char* const kLetterD[] = {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"};
const char* const kLetterCapitalR[] = {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"};
const char* const kLetterR[] = {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."};
const char* const kLetterA[] = {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"};
const char* const kLetterX[] = {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"};
const char* const kLetterEquals[] = {".....", ".....", "#####", ".....", "#####", ".....", "....."};
const char* const kLetterP[] = {".....", "####.", "#...#", "#...#", "####.", "#....", "#...."};
const char* const kLetterI[] = {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."};
// Drawn by WithCTag onto an icon, not by LetterTag like the letters around it.
const char* const kLetterC[] = {".....", ".###.", "#...#", "#....", "#....", "#...#", ".###."};
const char* const kLetterQ[] = {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"};

// A curve of a plot with its sample points.
const char* const kCurveRows[] = {
    "................",
    "................",
    "k...........oo..",
    "k..........o..o.",
    "k.........o.....",
    "k...oo...o......",
    "k..o..o..o......",
    "k.o....oo.......",
    "ko..............",
    "k...............",
    "k...............",
    "k...............",
    "kkkkkkkkkkkkkkkk",
    "................",
    "................",
    "................",
};

// Scene objects. 'h', 'm', 'n' are the light, middle and dark faces that
// turn golden in the selected pictures; 'w' a highlight.
const char* const kFrameRows[] = {
    "................",
    "....g...........",
    "...ggg..........",
    "..ggggg.........",
    "....g...........",
    "....g...........",
    "....g...........",
    "....g...........",
    "....g.......R...",
    "...kkk......RR..",
    "...kmkRRRRRRRRR.",
    "...kkk......RR..",
    "B.B.........R...",
    "BB..............",
    "BBB.............",
    "................",
};
// The selected light is made by changing 'l' alone and laying kRaysRows over the result, so the
// rays have to lie on pixels outside the bulb or they would cover it.
const char* const kLightRows[] = {
    "................",
    "......kkkk......",
    "....kkllllkk....",
    "...kwwllllllk...",
    "...kwllllllyk...",
    "..kllllllllyyk..",
    "..kllllllllyyk..",
    "..kllllllllyyk..",
    "...kllllllyyk...",
    "....kllllyyk....",
    ".....kllyyk.....",
    ".....kdddsk.....",
    ".....ksssdk.....",
    ".....kdddsk.....",
    "......kkkk......",
    "................",
};
// The rays of a light that is on.
const char* const kRaysRows[] = {
    ".......OO.......",
    "..O..........O..",
    "................",
    "................",
    "................",
    "................",
    "O..............O",
    "O..............O",
    "................",
    "................",
    "..O..........O..",
    "................",
    "................",
    "................",
    "................",
    "................",
};
// When selected, the 's' body turns golden along with the lens, as Golden changes 's' too. The 'k'
// outline, the 'd' hump and the 'O' dot keep their colours.
const char* const kCameraRows[] = {
    "................",
    "................",
    "................",
    "...kkkk.........",
    "..kddddk........",
    ".kkkkkkkkkkkkkk.",
    ".kssssssssssssk.",
    ".ksssskkkksOssk.",
    ".ksssknmmnksssk.",
    ".ksssknhmnksssk.",
    ".ksssknmmnksssk.",
    ".ksssskkkkssssk.",
    ".kssssssssssssk.",
    ".kkkkkkkkkkkkkk.",
    "................",
    "................",
};
// The paper is 'w' and not '.', since '.' would make it transparent and let the background show
// through the page.
const char* const kGeometryFileRows[] = {
    "................",
    "..kkkkkkkkk.....",
    "..kwwwwwwwkk....",
    "..kwwwwwwwkwk...",
    "..kwwwwwwwkkkk..",
    "..kwwwwwwwwwwk..",
    "..kwwwwnwwwwwk..",
    "..kwwwnmnwwwwk..",
    "..kwwnmmmnwwwk..",
    "..kwnmmmmmnwwk..",
    "..kwnnnnnnnwwk..",
    "..kwwwwwwwwwwk..",
    "..kwwwwwwwwwwk..",
    "..kwwwwwwwwwwk..",
    "..kkkkkkkkkkkk..",
    "................",
};
// Three faces lit differently: 'h' on top, 'm' in front, 'n' at the side. Golden maps the three to
// three different golds, so the cube still looks solid when selected.
const char* const kCubeRows[] = {
    "................",
    "................",
    ".....kkkkkkkkk..",
    "....khhhhhhhhkk.",
    "...khhhhhhhhknk.",
    "..khhhhhhhhknnk.",
    ".kkkkkkkkkknnnk.",
    ".kmmmmmmmmknnnk.",
    ".kmmmmmmmmknnnk.",
    ".kmmmmmmmmknnnk.",
    ".kmmmmmmmmknnnk.",
    ".kmmmmmmmmknnk..",
    ".kmmmmmmmmknk...",
    ".kmmmmmmmmkk....",
    ".kkkkkkkkkk.....",
    "................",
};
const char* const kCylinderRows[] = {
    "................",
    ".....kkkkkk.....",
    "...kkhhhhhhkk...",
    "..khhhhhhhhhhk..",
    "..kkhhhhhhhhkk..",
    "..khkkkkkkkknk..",
    "..khmmmmmmmnnk..",
    "..khmmmmmmmnnk..",
    "..khmmmmmmmnnk..",
    "..khmmmmmmmnnk..",
    "..khmmmmmmmnnk..",
    "..khmmmmmmmnnk..",
    "..kkmmmmmmnnkk..",
    "...kkmmmmnnkk...",
    ".....kkkkkk.....",
    "................",
};
const char* const kConeRows[] = {
    "................",
    ".......kk.......",
    ".......khk......",
    "......khmk......",
    "......khmnk.....",
    ".....khmmnk.....",
    ".....khmmmnk....",
    "....khmmmmnk....",
    "....khmmmmmnk...",
    "...khmmmmmmnk...",
    "...khmmmmmmmnk..",
    "..khmmmmmmmmnk..",
    "..khmmmmmmmmmnk.",
    "...kkmmmmmmnkk..",
    ".....kkkkkkk....",
    "................",
};
const char* const kSquareRows[] = {
    "................",
    "................",
    "................",
    "................",
    "......kkkkkkkkkk",
    ".....khhhhhhhhk.",
    "....khhhhhhhmk..",
    "...khhhhhhhmk...",
    "..khhhhhhhmmk...",
    ".khhhhhhmmmk....",
    "kkkkkkkkkkk.....",
    "................",
    "................",
    "................",
    "................",
    "................",
};
const char* const kCircleRows[] = {
    "................",
    "................",
    "................",
    "................",
    ".....kkkkkk.....",
    "...kkhhhhhhkk...",
    "..khhhhhhhhhhk..",
    ".khhhhhhhhhhmmk.",
    ".khhhhhhhhhmmmk.",
    "..khhhhhhhmmmk..",
    "...kkmmmmmmkk...",
    ".....kkkkkk.....",
    "................",
    "................",
    "................",
    "................",
};
const char* const kSphereRows[] = {
    "................",
    ".....kkkkkk.....",
    "...kkhhhmmmkk...",
    "..khhwhhmmmmnk..",
    "..khwwhmmmmmnk..",
    ".khhhhmmmmmmmnk.",
    ".khhmmmmmmmmmnk.",
    ".kmmmmmmmmmmmnk.",
    ".kmmmmmmmmmmnnk.",
    ".kmmmmmmmmmnnnk.",
    ".kmmmmmmmmnnnnk.",
    "..kmmmmmnnnnnk..",
    "..knnnnnnnnnnk..",
    "...kknnnnnnkk...",
    ".....kkkkkk.....",
    "................",
};
// The hole is written with '.', so the background shows through it.
const char* const kTorusRows[] = {
    "................",
    "................",
    "................",
    "....kkkkkkkk....",
    "..kkhhhhhhhhkk..",
    ".khhwwhhhhhhmmk.",
    "khhhmkkkkkkmmmnk",
    "khhmk......kmmnk",
    "kmmmmkkkkkkmmmnk",
    ".kmmmnnnnnnnnnk.",
    "..kknnnnnnnnkk..",
    "....kkkkkkkk....",
    "................",
    "................",
    "................",
    "................",
};
// Drawn without a 'k' outline, from 'm' and 'n' alone, so the selected picture is golden
// throughout.
const char* const kSpiralRows[] = {
    "................",
    ".....mmmmmm.....",
    "...mm......mm...",
    "...nn......nn...",
    ".....nnnnnn.....",
    "...mm......mm...",
    "...nn......nn...",
    ".....nnnnnn.....",
    "...mm......mm...",
    "...nn......nn...",
    ".....nnnnnn.....",
    "...mm......mm...",
    "...nn......nn...",
    ".....nnnnnn.....",
    "................",
    "................",
};
const char* const kLineRows[] = {
    "................",
    "............kkk.",
    "............kmk.",
    "...........nkkk.",
    "..........nn....",
    ".........nn.....",
    "........nn......",
    ".......nn.......",
    "......nn........",
    ".....nn.........",
    "....nn..........",
    "...nn...........",
    ".kkkn...........",
    ".kmk............",
    ".kkk............",
    "................",
};
const char* const kVectorArrowRows[] = {
    "................",
    "................",
    "................",
    ".........k......",
    ".........kk.....",
    ".........khk....",
    "kkkkkkkkkkhmk...",
    "khhhhhhhhhhmmk..",
    "knnnnnnnnnnnnk..",
    "kkkkkkkkkknnk...",
    ".........knk....",
    ".........kk.....",
    ".........k......",
    "................",
    "................",
    "................",
};

// A magnifying glass: 'n' the rim, 'h' the glass with its 'w' gleam, 'Y'
// the handle.
const char* const kMagnifierRows[] = {
    "................",
    "....nnnnn.......",
    "..nnhhhhhnn.....",
    ".nhwwhhhhhhn....",
    ".nwhhhhhhhhn....",
    ".nwhhhhhhhhn....",
    ".nhhhhhhhhhn....",
    ".nhhhhhhhhhn....",
    ".nhhhhhhhhhn....",
    ".nhhhhhhhhhn....",
    "..nnhhhhhnnY....",
    "....nnnnn.YYY...",
    "...........YYY..",
    "............YYY.",
    ".............YYY",
    "..............YY",
};

// A parcel of files: papers over a box tied with tape ('O').
const char* const kParcelRows[] = {
    "................",
    "...dddddd.......",
    "...dwwwwddddd...",
    "...dwsssdwwwd...",
    "...dwwwwdsssd...",
    "...dwsssdwwwd...",
    ".YYYYYYYYYYYYYY.",
    ".YyyyyyOOyyyyyY.",
    ".YyyyyyOOyyyyyY.",
    ".YyyyyyOOyyyyyY.",
    ".YllllllllllllY.",
    ".YyyyyyOOyyyyyY.",
    ".YyyyyyOOyyyyyY.",
    ".YYYYYYYYYYYYYY.",
    "..dddddddddddddd",
    "................",
};

// Case matters: 'o' is a dark red, 'O' an orange. The letters all have different colours, and they
// must keep them, because Recoloured finds the pixels of a letter by their colour. If two letters
// shared one, changing the first would change the second as well.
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
    case 'G': return RGB(0, 112, 0);
    case 'r': return RGB(0, 0, 192);
    case 'R': return RGB(220, 0, 0);
    case 'B': return RGB(0, 0, 220);
    case 'Y': return RGB(160, 120, 0);
    case 'y': return RGB(240, 200, 80);
    case 'l': return RGB(255, 236, 150);
    // Five steps short of full white, so that it looks white but still counts as drawn. With 255
    // in all three parts, highlights and paper would become transparent.
    case 'w': return RGB(250, 250, 250);
    case 'h': return RGB(176, 200, 240);
    case 'm': return RGB(112, 144, 208);
    case 'n': return RGB(56, 80, 152);
    case 's': return RGB(192, 192, 192);
    case 'O': return RGB(255, 160, 0);
    // Takes '.' and also any letter not listed above, so a mistyped letter shows up as a hole in
    // the picture and not as an error.
    default: return RGB(255, 255, 255);
    }
}

// The mark of an undrawn pixel: Over skips it and AsIcon makes it transparent. It has to be the
// colour that Colour gives for '.'.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Makes a picture from rows, taking the height from the number of rows and the width from the
// first one. kProbeRows, 16 rows of 32 characters, gives 32 x 16 pixels.
template <std::size_t N>
BitmapResource Art(const char* const (&rows)[N])
{
    BitmapResource bitmap;
    bitmap.width = static_cast<int>(std::string(rows[0]).size());
    bitmap.height = static_cast<int>(N);
    // Starting all white means that a row shorter than the first leaves undrawn pixels at its
    // right end; one that is longer is cut at the width by the loop below.
    bitmap.pixels.assign(static_cast<std::size_t>(bitmap.width) * bitmap.height, kWhite);
    for (int y = 0; y < bitmap.height; ++y) {
        const std::string row = rows[y];
        for (int x = 0; x < bitmap.width && x < static_cast<int>(row.size()); ++x)
            bitmap.pixels[static_cast<std::size_t>(y) * bitmap.width + x] = Colour(row[x]);
    }
    return bitmap;
}

// The picture with the drawn pixels of the other one laid over it, the
// other's top-left corner at (left, top).
BitmapResource Over(BitmapResource base, const BitmapResource& top, int left, int topRow)
{
    for (int y = 0; y < top.height; ++y)
        for (int x = 0; x < top.width; ++x) {
            const int bx = left + x, by = topRow + y;
            // White pixels of the upper picture let the base show through. Whatever falls outside
            // the base is cut off, so the result keeps the base's size. The test is for plain
            // white alone: a CLR_NONE pixel would be copied like a colour.
            if (top.Pixel(x, y) == kWhite || bx < 0 || by < 0 || bx >= base.width || by >= base.height) continue;
            base.pixels[static_cast<std::size_t>(by) * base.width + bx] = top.Pixel(x, y);
        }
    return base;
}

// Replaces whole colours, comparing exactly. The picture is taken by value, so the caller's own
// copy keeps its colours.
BitmapResource Recoloured(BitmapResource bitmap, std::initializer_list<std::pair<COLORREF, COLORREF>> changes)
{
    for (COLORREF& pixel : bitmap.pixels)
        for (const auto& [from, to] : changes)
            if (pixel == from) {
                pixel = to;
                // A pixel changes at most once. Without the break, the pairs 'G' to 'g' and 'g' to
                // light green, given in that order, would carry a 'G' pixel on to light green.
                break;
            }
    return bitmap;
}

// A selected scene object: its faces and highlights turn golden.
BitmapResource Golden(const BitmapResource& bitmap)
{
    // No pair touches white or leads to it, so the selected picture covers exactly the same pixels
    // as the plain one. Outlines in 'k' are not listed and stay blue.
    return Recoloured(bitmap, {{Colour('h'), RGB(255, 236, 150)},
                               {Colour('m'), RGB(240, 192, 64)},
                               {Colour('n'), RGB(176, 120, 0)},
                               {Colour('w'), RGB(255, 250, 220)},
                               {Colour('s'), RGB(255, 224, 128)}});
}

// Pictures side by side, all of the first one's height.
BitmapResource Strip(std::initializer_list<BitmapResource> pictures)
{
    BitmapResource strip;
    // Reads the first picture without a check, so the list must not be empty. A taller picture
    // further on would lose its lower rows in Over, and a shorter one leaves white below it.
    strip.height = pictures.begin()->height;
    for (const BitmapResource& p : pictures) strip.width += p.width;
    strip.pixels.assign(static_cast<std::size_t>(strip.width) * strip.height, kWhite);
    int left = 0;
    for (const BitmapResource& p : pictures) {
        // The strip is moved into Over and back out, so its pixels are not copied again for every
        // picture added.
        strip = Over(std::move(strip), p, left, 0);
        left += p.width;
    }
    return strip;
}

// A rounded 14 x 12 tag with a letter: in the fill colour with a white
// letter, or, open, white with the letter in the fill colour.
BitmapResource LetterTag(COLORREF fill, const char* const (&letter)[7], bool open = false)
{
    BitmapResource tag;
    tag.width = tag.height = 16;
    // 256 is 16 x 16, the cell size of the tree and scene pictures. The tag itself is smaller, and
    // the white margin stays transparent.
    tag.pixels.assign(256, kWhite);
    // The edge has three fifths of the fill in each part; the shifts 0, 8 and 16 pick red, green
    // and blue from a COLORREF. For kVariableBlue, RGB(0, 64, 192), the integer division gives
    // RGB(0, 38, 115).
    const auto darker = [fill](int shift) { return static_cast<int>((fill >> shift) & 0xFF) * 3 / 5; };
    const COLORREF edge = RGB(darker(0), darker(8), darker(16));
    // The white here is 'w' and not kWhite: the face of an open tag or the letter of a filled one
    // would otherwise count as undrawn and let the background through.
    const COLORREF face = open ? Colour('w') : fill, ink = open ? fill : Colour('w');
    for (int y = 2; y <= 13; ++y)
        for (int x = 1; x <= 14; ++x) {
            const bool cornerX = x == 1 || x == 14, cornerY = y == 2 || y == 13;
            // Leaving the four corner pixels white is what rounds the tag.
            if (cornerX && cornerY) continue;
            tag.pixels[static_cast<std::size_t>(y) * 16 + x] = (cornerX || cornerY) ? edge : face;
        }
    // The letter fills columns 5 to 9 and rows 4 to 10, which centres it in the tag. The
    // parameter's type fixes the seven rows, but the length of a row is not checked, so a new
    // letter needs five characters in every row.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
            if (letter[y][x] == '#') tag.pixels[static_cast<std::size_t>(y + 4) * 16 + x + 5] = ink;
    return tag;
}

// Puts a badge on the lower right corner. At (9, 9) a badge of 7 x 7 reaches column and row 15,
// the last ones of a 16 x 16 folder; Over would cut off anything larger.
template <std::size_t N>
BitmapResource WithBadge(const BitmapResource& folder, const char* const (&badge)[N])
{
    return Over(folder, Art(badge), 9, 9);
}

// The same kind keeps its colour wherever it appears: this blue is in the tree's tags, in the
// strip of variable kinds and in the tag that WithCTag draws.
constexpr COLORREF kVariableBlue = RGB(0, 64, 192);
constexpr COLORREF kParameterRed = RGB(192, 0, 0);
constexpr COLORREF kInitialBrown = RGB(128, 80, 0);
constexpr COLORREF kQuantityBlue = RGB(0, 96, 176);
// Shared by the '=' tags of the variable kinds and of the units tree.
constexpr COLORREF kAliasCyan = RGB(0, 128, 160);

// Builds the whole table for FindBitmapResource, which calls it once and keeps the result. The
// pictures used several times are made first and copied into the entries.
std::map<int, BitmapResource> MakeBitmaps()
{
    const BitmapResource folder = Art(kFolderRows), open = Art(kOpenFolderRows);
    const BitmapResource light = Art(kLightRows);
    const BitmapResource ruler = Art(kRulerRows), diamond = Art(kDiamondRows);
    // In a strip a picture is found by its place in the list. With tags 16 pixels wide, the first
    // of IDB_VARIABLE_KINDS starts at x = 0 and the tenth, kLetterI, at x = 144, so an insertion
    // in the middle shifts the ones after it. In the selected frame only the single 'm' pixel at
    // the origin changes, to orange.
    std::map<int, BitmapResource> bitmaps = {
        {IDB_PROBES, Art(kProbeRows)},
        {IDB_MULTIPLE_RUN, Art(kMultipleRunRows)},

        {IDB_SUBMODEL, folder},
        {IDB_SUBMODEL_OPEN, open},
        {IDB_TREE_VARIABLE, LetterTag(kVariableBlue, kLetterV)},
        {IDB_TREE_VARIABLE_OPEN, LetterTag(kVariableBlue, kLetterV, true)},
        {IDB_TREE_PARAMETER, LetterTag(kParameterRed, kLetterP)},
        {IDB_TREE_PARAMETER_OPEN, LetterTag(kParameterRed, kLetterP, true)},
        {IDB_FAVORITES, WithBadge(folder, kStarBadge)},
        {IDB_FAVORITES_OPEN, WithBadge(open, kStarBadge)},
        {IDB_INPUT_PROBES, WithBadge(folder, kInputBadge)},
        {IDB_INPUT_PROBES_OPEN, WithBadge(open, kInputBadge)},
        {IDB_OUTPUT_PROBES, WithBadge(folder, kOutputBadge)},
        {IDB_OUTPUT_PROBES_OPEN, WithBadge(open, kOutputBadge)},

        {IDB_VARIABLE_KINDS,
         Strip({LetterTag(kVariableBlue, kLetterV), LetterTag(RGB(0, 128, 0), kLetterS),
                LetterTag(RGB(192, 96, 0), kLetterD), LetterTag(RGB(0, 112, 96), kLetterCapitalR),
                LetterTag(RGB(160, 64, 0), kLetterR), LetterTag(RGB(128, 0, 128), kLetterA),
                LetterTag(RGB(96, 96, 96), kLetterX), LetterTag(kAliasCyan, kLetterEquals),
                LetterTag(kParameterRed, kLetterP), LetterTag(kInitialBrown, kLetterI)})},
        {IDB_PARAMETER_KINDS, Strip({LetterTag(kParameterRed, kLetterP), LetterTag(kInitialBrown, kLetterI)})},
        {IDB_CURVE, Art(kCurveRows)},

        {IDB_LIGHT, light},
        {IDB_LIGHT_SELECTED, Over(Recoloured(light, {{Colour('l'), RGB(255, 255, 96)}}), Art(kRaysRows), 0, 0)},
        {IDB_FRAME, Art(kFrameRows)},
        {IDB_FRAME_SELECTED, Recoloured(Art(kFrameRows), {{Colour('m'), Colour('O')}})},
    };
    // The objects whose selected picture is simply the golden one. The light and the frame have
    // both of their pictures in the table above.
    const std::pair<int, BitmapResource> objects[] = {
        {IDB_CAMERA, Art(kCameraRows)},     {IDB_GEOMETRY_FILE, Art(kGeometryFileRows)},
        {IDB_CUBE, Art(kCubeRows)},         {IDB_CYLINDER, Art(kCylinderRows)},
        {IDB_CONE, Art(kConeRows)},         {IDB_SQUARE, Art(kSquareRows)},
        {IDB_CIRCLE, Art(kCircleRows)},     {IDB_SPHERE, Art(kSphereRows)},
        {IDB_LINE, Art(kLineRows)},         {IDB_SPIRAL, Art(kSpiralRows)},
        {IDB_TORUS, Art(kTorusRows)},       {IDB_VECTOR_ARROW, Art(kVectorArrowRows)},
    };
    // Each object's selected picture has the next id.
    for (const auto& [id, picture] : objects) {
        bitmaps.emplace(id, picture);
        // The id after each object must be kept free for this picture. emplace does not replace an
        // entry, so if two ids met, the earlier picture would stay and the later one be dropped
        // without a word.
        bitmaps.emplace(id + 1, Golden(picture));
    }

    // Both greens move one step lighter: the face becomes a pale green, and the shadow takes the
    // colour that the face had. Outline and highlight stay.
    const BitmapResource openDiamond =
        Recoloured(diamond, {{Colour('g'), RGB(144, 224, 144)}, {Colour('G'), Colour('g')}});
    // Fourteen pictures in pairs, the plain one at an even place and its open or lighter form
    // right after it. The folder with the unit badge, for example, has places 10 and 11 and so
    // starts at x = 160 and x = 176. Both the order and the pairing have to survive any addition.
    bitmaps.emplace(IDB_UNITS_TREE,
                    Strip({diamond, openDiamond, LetterTag(kQuantityBlue, kLetterQ),
                           LetterTag(kQuantityBlue, kLetterQ, true), ruler,
                           Recoloured(ruler, {{Colour('y'), Colour('l')}}), WithBadge(folder, kDomainBadge),
                           WithBadge(open, kDomainBadge), WithBadge(folder, kQuantityBadge),
                           WithBadge(open, kQuantityBadge), WithBadge(folder, kUnitBadge),
                           WithBadge(open, kUnitBadge), LetterTag(kAliasCyan, kLetterEquals),
                           LetterTag(kAliasCyan, kLetterEquals, true)}));
    // The pictures in the sizes of the controls that show them.
    bitmaps.emplace(IDB_MULTIPLE_RUN_WIZARD, MultipleRunWizardPicture(105, 233, palette::kFace));
    // The two sample pictures come from the same routine at the same size; the flag alone tells
    // them apart.
    bitmaps.emplace(IDB_SAMPLE_FROM_GRID, SampleEventPicture(211, 104, true, palette::kFace));
    bitmaps.emplace(IDB_SAMPLE_FROM_PREVIOUS, SampleEventPicture(211, 104, false, palette::kFace));
    bitmaps.emplace(IDB_UNITS_START, UnitsPicture(32, palette::kFace));
    return bitmaps;
}

// Colours of the page that DocumentPicture draws: its outline, the turned-down corner and the
// lines of text.
constexpr COLORREF kPageEdge = RGB(96, 96, 96);
constexpr COLORREF kPageFold = RGB(208, 208, 208);
constexpr COLORREF kPageLine = RGB(168, 168, 168);

// Lays a blue tag with a white C over the lower left of a page. The page must be square, as its
// width also serves to work out the rows.
BitmapResource WithCTag(BitmapResource page)
{
    const int size = page.width, scale = size >= 32 ? 2 : 1;
    // The tag is the 5 x 7 letter with a border of one cell. At size 16 it takes columns 2 to 8
    // and rows 7 to 15, at size 32 columns 4 to 17 and rows 14 to 31. It thus ends exactly on the
    // bottom row, which matters because the writes below are not checked against the page.
    const int left = size / 8, top = size / 2 - scale, width = 7 * scale, height = 9 * scale;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Goes from a pixel back to a cell of the letter, with -1 and 5 or 7 standing for the
            // border. At scale 2 the pixels 0 and 1 give -1, and 2 and 3 give 0. The range tests
            // must come before the lookup in kLetterC, which would otherwise be read outside the
            // letter.
            const int lx = x / scale - 1, ly = y / scale - 1;
            const bool ink = lx >= 0 && lx < 5 && ly >= 0 && ly < 7 && kLetterC[ly][lx] == '#';
            // Plain white is a visible colour here, because an icon marks its transparent pixels
            // with CLR_NONE.
            page.pixels[static_cast<std::size_t>(top + y) * size + left + x] = ink ? kWhite : kVariableBlue;
        }
    return page;
}

// Drawn art as an icon: each pixel scale times as wide and high, white
// (the art's ground) transparent.
BitmapResource AsIcon(const BitmapResource& art, int scale)
{
    BitmapResource icon;
    icon.width = art.width * scale;
    icon.height = art.height * scale;
    // Just reserved, not filled: the loops append the pixels and therefore have to run row by row,
    // from left to right.
    icon.pixels.reserve(static_cast<std::size_t>(icon.width) * icon.height);
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            // The integer division repeats the art's pixels: at scale 2, columns 0 and 1 of the
            // icon both read column 0 of the art.
            const COLORREF c = art.Pixel(x / scale, y / scale);
            icon.pixels.push_back(c == kWhite ? CLR_NONE : c);
        }
    return icon;
}

// Builds the icons for FindIconResource under the pair of id and size. An icon has to be added in
// both sizes, because NoteMissingPicture looks for the large one only and takes the small one to
// be there too.
std::map<std::pair<int, int>, BitmapResource> MakeIcons()
{
    std::map<std::pair<int, int>, BitmapResource> icons;
    for (int size : {16, 32}) {
        // The page is drawn anew for each size, so the large one gets finer detail, whereas the
        // two icons below are the 16 x 16 art, doubled for size 32.
        icons.emplace(std::pair{IDI_DOCUMENT, size}, DocumentPicture(size));
        icons.emplace(std::pair{IDI_CODE_TARGET, size}, WithCTag(DocumentPicture(size)));
        icons.emplace(std::pair{IDI_FIND, size}, AsIcon(Art(kMagnifierRows), size / 16));
        icons.emplace(std::pair{IDI_PACK, size}, AsIcon(Art(kParcelRows), size / 16));
    }
    return icons;
}

}  // namespace

// Draws a square icon of a page with a folded corner, transparent around the page. At size 32 the
// page takes columns 5 to 27 and the fold is 8 pixels. The text then lies on every third row from
// 11 to 29, and row 20, the one divisible by four, ends 4 pixels earlier than the others, like the
// last line of a paragraph.
BitmapResource DocumentPicture(int size)
{
    // Smaller requests get a picture of 8 x 8, so a caller should go by the width of the result
    // and not by the size it asked for.
    size = std::max(size, 8);
    BitmapResource page;
    page.width = page.height = size;
    page.pixels.assign(static_cast<std::size_t>(size) * size, CLR_NONE);
    // A page a little narrower than high, its top right corner folded.
    const int left = size / 8 + 1, right = size - size / 8 - 1, top = 0, bottom = size - 1;
    const int fold = std::max(3, size / 4);
    // Coordinates are not checked, so the loops below must keep within the picture. size is the
    // raised value from above, the one the pixels were allocated for.
    const auto at = [&](int x, int y) -> COLORREF& { return page.pixels[static_cast<std::size_t>(y) * size + x]; };
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            // At size 16 the right edge is 13 and the fold 4, so the diagonal starts at column 9.
            // Column 11 then has a cut of 2: rows 0 and 1 stay transparent, and row 2 is the edge.
            // Left of column 9 the cut is negative and removes nothing.
            const int cut = x - (right - fold);  // beyond the fold's diagonal
            if (y - top < cut) continue;
            const bool edge = x == left || x == right || y == top || y == bottom || y - top == cut;
            const bool inFold = cut >= 0 && y - top <= fold;
            // The edge is tested before the fold, since the pixels on the diagonal belong to both
            // and should get the darker outline.
            at(x, y) = edge ? kPageEdge : inFold ? kPageFold : kWhite;
        }
    // These two lines close the turned-down corner on its left and lower side; the loops above
    // drew just its diagonal and the page's outline.
    for (int y = top; y <= top + fold; ++y) at(right - fold, y) = kPageEdge;
    for (int x = right - fold; x <= right; ++x) at(x, top + fold) = kPageEdge;
    // Lines of text below the fold.
    for (int y = top + fold + 3; y < bottom - 1; y += size >= 32 ? 3 : 2)
        for (int x = left + 2; x <= right - 2 - (y % 4 == 0 ? size / 8 : 0); ++x) at(x, y) = kPageLine;
    return page;
}

// Returns a pointer into the table, which the caller must not free, or null for an unknown id.
// There are two sizes: 16 gives the small picture, and any other size, 24 or 48 for instance,
// gives the one of 32, so the result need not have the size asked for.
const BitmapResource* FindIconResource(int id, int size)
{
    // Built by the first call; the language makes other threads wait until it is complete.
    // MakeIcons must not call back into this function, as entering the initialisation a second
    // time is undefined.
    static const std::map<std::pair<int, int>, BitmapResource> icons = MakeIcons();
    const auto found = icons.find({id, size == 16 ? 16 : 32});
    return found == icons.end() ? nullptr : &found->second;
}

namespace {

// Guards the list below, which may be added to and taken from on different threads.
std::mutex missingLock;
// Names in the order they were first noted, without duplicates.
std::vector<std::string> missing;

}  // namespace

// Looks the picture up itself, so it can be called with any id and notes just those that have no
// picture; 0 is ignored. An unknown icon 7 is noted as "icon 7", the same number as a bitmap as
// "bitmap 7", so the two do not hide each other.
void NoteMissingPicture(int id, bool icon)
{
    if (id == 0 || (icon ? FindIconResource(id, 32) != nullptr : FindBitmapResource(id) != nullptr)) return;
    const std::string name = (icon ? "icon " : "bitmap ") + std::to_string(id);
    // Taken after the lookup, which may have to build a whole table first; other threads are not
    // held up by that.
    std::lock_guard<std::mutex> hold(missingLock);
    if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
}

// Hands over the list and leaves an empty one in a single step under the lock, so a name noted at
// the same time is either in this result or in the next. A picture still missing can be noted
// again afterwards.
std::vector<std::string> TakeMissingPictures()
{
    std::lock_guard<std::mutex> hold(missingLock);
    return std::exchange(missing, {});
}

// Returns a pointer into the table, owned by the table, or null for an unknown id. The table is
// built by the first call, and as it is constant afterwards, lookups need no lock.
const BitmapResource* FindBitmapResource(int id)
{
    static const std::map<int, BitmapResource> bitmaps = MakeBitmaps();
    const auto found = bitmaps.find(id);
    return found == bitmaps.end() ? nullptr : &found->second;
}

}  // namespace ui
