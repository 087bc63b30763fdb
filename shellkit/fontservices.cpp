/*
 * Answers the front end's questions about fonts through C functions. A name query describes a
 * font, makes it to prove that it exists, reads its description back into SharedFontDescription
 * and returns the face name from a static buffer. The size and attribute functions read that same
 * description, so they tell of the font last queried, set or chosen, and the order of calls
 * matters. The font dialog starts from the shared description and colour and, on OK, writes both
 * back.
 */
#include "shellkit/fontservices.h"

#include <cstring>
#include <string>

#include "platform/draw/gdi.h"
#include "platform/draw/screen.h"
#include "platform/ui/commondialogs.h"
#include "shellkit/canvasstate.h"
#include "shellkit/guardedexport.h"

namespace {

// The dialog base units of the system font at 96 dpi (width, height).
constexpr int kDialogBaseUnitY = 16;

char faceBuffer[32];

const char* Face(const std::string& face)
{
    // With 31 or more characters strncpy writes no terminator, so the last byte is set by hand and
    // a longer name is cut to 31 bytes.
    std::strncpy(faceBuffer, face.c_str(), sizeof faceBuffer - 1);
    faceBuffer[sizeof faceBuffer - 1] = '\0';
    return faceBuffer;
}

bool KnownCharSet(std::uint8_t charSet)
{
    return charSet == draw::ANSI_CHARSET || charSet == draw::DEFAULT_CHARSET || charSet == draw::SYMBOL_CHARSET ||
           charSet == draw::OEM_CHARSET;
}

draw::LOGFONT Described(int height, int weight, const char* face)
{
    draw::LOGFONT font;
    font.lfHeight = height;
    font.lfWeight = weight;
    draw::SetFaceName(font, face);
    return font;
}

draw::LOGFONT Fallback()
{
    draw::LOGFONT font = Described(-10, draw::FW_NORMAL, "Arial");
    font.lfCharSet = 0;
    font.lfPitchAndFamily = 2 | 0x20;  // variable pitch, Swiss family
    return font;
}

// The checks every font-name query makes: a known character set, a font
// that can be made (else the fallback), and the description read back.
const char* Checked(draw::LOGFONT font)
{
    if (!KnownCharSet(font.lfCharSet)) font.lfCharSet = draw::ANSI_CHARSET;
    draw::HGDIOBJ made = draw::CreateFontIndirect(font);
    // The fallback replaces the whole description, not just the face: a bold request of height -12
    // then reads back as normal weight and height -10.
    if (!made) {
        font = Fallback();
        made = draw::CreateFontIndirect(font);
        if (!made) return nullptr;
    }
    // Reading back into the shared object, not a local one, is what lets FontSize and
    // GetFontAttributes report on this font afterwards.
    draw::LOGFONT& shared = shellkit::SharedFontDescription();
    if (!draw::GetObject(made, shared)) return nullptr;
    draw::DeleteObject(made);
    return Face(shared.lfFaceName);
}

const char* StockFontName(int index)
{
    draw::LOGFONT font;
    // The stock font is only described here. Checked makes a font of its own from the description
    // and deletes that one, so the stock object is left alone.
    if (!draw::GetObject(draw::GetStockObject(index), font)) return nullptr;
    return Checked(font);
}

// A non-client font of the desktop, in the weight given.
const char* NonClientFontName(int weight) { return Checked(Described(-12, weight, "Arial")); }

// The guard of the font-name exports: null when the query fails.
template <class Query>
const char* GuardedFontName(Query query)
{
    // The cast sets the result type: a bare nullptr would make the template deduce nullptr_t
    // instead of const char*.
    return shellkit::GuardedExport(static_cast<const char*>(nullptr), query);
}

ui::LOGFONT ToDialog(const draw::LOGFONT& f)
{
    ui::LOGFONT u;
    u.lfHeight = f.lfHeight;
    u.lfWidth = f.lfWidth;
    u.lfEscapement = f.lfEscapement;
    u.lfOrientation = f.lfOrientation;
    u.lfWeight = f.lfWeight;
    u.lfItalic = f.lfItalic;
    u.lfUnderline = f.lfUnderline;
    u.lfStrikeOut = f.lfStrikeOut;
    u.lfCharSet = f.lfCharSet;
    u.lfOutPrecision = f.lfOutPrecision;
    u.lfClipPrecision = f.lfClipPrecision;
    u.lfQuality = f.lfQuality;
    u.lfPitchAndFamily = f.lfPitchAndFamily;
    // The count is the size of the destination, so the source array must be at least as long.
    std::memcpy(u.lfFaceName, f.lfFaceName, sizeof u.lfFaceName);
    return u;
}

draw::LOGFONT FromDialog(const ui::LOGFONT& u)
{
    draw::LOGFONT f;
    f.lfHeight = u.lfHeight;
    f.lfWidth = u.lfWidth;
    f.lfEscapement = u.lfEscapement;
    f.lfOrientation = u.lfOrientation;
    f.lfWeight = u.lfWeight;
    f.lfItalic = u.lfItalic;
    f.lfUnderline = u.lfUnderline;
    f.lfStrikeOut = u.lfStrikeOut;
    f.lfCharSet = u.lfCharSet;
    f.lfOutPrecision = u.lfOutPrecision;
    f.lfClipPrecision = u.lfClipPrecision;
    f.lfQuality = u.lfQuality;
    f.lfPitchAndFamily = u.lfPitchAndFamily;
    std::memcpy(f.lfFaceName, u.lfFaceName, sizeof f.lfFaceName);
    // Ends the name whatever the dialog left in the last byte, since the face is later read as a C
    // string.
    f.lfFaceName[sizeof f.lfFaceName - 1] = '\0';
    return f;
}

}  // namespace

extern "C" {

// The non-client fonts of a 96-dpi desktop: 9-point Arial, the caption bold.
const char* CaptionFontName() { return GuardedFontName([] { return NonClientFontName(draw::FW_BOLD); }); }
// This query and the four below it ask for the same normal-weight font, so they leave the same
// shared description behind.
const char* SmallCaptionFontName() { return GuardedFontName([] { return NonClientFontName(draw::FW_NORMAL); }); }
const char* MenuFontName() { return GuardedFontName([] { return NonClientFontName(draw::FW_NORMAL); }); }
const char* StatusFontName() { return GuardedFontName([] { return NonClientFontName(draw::FW_NORMAL); }); }
const char* MessageFontName() { return GuardedFontName([] { return NonClientFontName(draw::FW_NORMAL); }); }
const char* IconFontName() { return GuardedFontName([] { return NonClientFontName(draw::FW_NORMAL); }); }
const char* GUIFontName() { return GuardedFontName([] { return StockFontName(draw::DEFAULT_GUI_FONT); }); }
const char* SystemFontName() { return GuardedFontName([] { return StockFontName(draw::SYSTEM_FONT); }); }

int FontSize()
{
    const int height = shellkit::SharedFontDescription().lfHeight;
    const int dpi = draw::ScreenMetrics().dpiY;
    // The product is widened before the division, which drops the fraction: at 96 dpi a height of
    // -13 gives -9.75, cut to -9, and so 9 points. A cell height of 16 gives 12, then 8.796, cut
    // to 8.
    const int points = static_cast<int>(static_cast<long long>(height) * 72 / dpi);
    if (points < 0) return -points;
    return static_cast<int>(points * 0.733);
}

int GetFontSize() { return FontSize(); }

int FontSizeOrg() { return shellkit::SharedFontDescription().lfHeight; }

const char* GetFontName(const char* faceName)
{
    return shellkit::GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        // A cancelled dialog returns the buffer as it stands, so without this it would give the
        // name left by an earlier call.
        faceBuffer[0] = '\0';
        draw::LOGFONT& shared = shellkit::SharedFontDescription();
        // The face goes into the shared description before the dialog opens, so it stays there
        // even when the user cancels.
        if (faceName) draw::SetFaceName(shared, faceName);
        const ui::LOGFONT start = ToDialog(shared);
        ui::CFontDialog dialog(&start, ui::CF_SCREENFONTS | ui::CF_EFFECTS);
        dialog.SetColor(shellkit::SharedDrawSettings().currentColour);
        if (dialog.DoModal() != ui::IDOK) return faceBuffer;
        shared = FromDialog(dialog.GetCurrentFont());
        // Keeps the low 24 bits, the three colour bytes, and drops whatever the dialog has in the
        // top one.
        shellkit::SharedDrawSettings().currentColour = dialog.GetColor() & 0xFFFFFFu;
        if (!KnownCharSet(shared.lfCharSet)) {
            shared.lfHeight = -10;
            return Face("Arial");
        }
        return Face(shared.lfFaceName);
    });
}

std::uint32_t GetFontColor() { return shellkit::SharedDrawSettings().currentColour; }

int GetFontAttributes()
{
    const draw::LOGFONT& f = shellkit::SharedFontDescription();
    int bits = 0;
    // Weights between normal and bold, such as 500, also count as bold here.
    if (f.lfWeight > draw::FW_NORMAL) bits |= 1;
    if (f.lfItalic) bits |= 2;
    if (f.lfUnderline) bits |= 4;
    if (f.lfStrikeOut) bits |= 8;
    // Adding works like setting a bit, because a font has one character set and so gets 16 or 32
    // but not both. A bold italic symbol font gives 1 + 2 + 16 = 19.
    if (f.lfCharSet == draw::SYMBOL_CHARSET) bits += 16;
    if (f.lfCharSet == draw::OEM_CHARSET) bits += 32;
    return bits;
}

int MenuHeight() { return kDialogBaseUnitY; }

std::uint32_t ToolTipBackground() { return draw::GetSysColor(draw::COLOR_INFOBK); }
std::uint32_t ToolTipForeground() { return draw::GetSysColor(draw::COLOR_INFOTEXT); }

const void* GetSystemFont()
{
    return shellkit::GuardedExport(static_cast<const void*>(nullptr), [&]() -> const void* {
        // Stock objects are kept by the drawing layer for the whole run.
        static const draw::HGDIOBJ systemFont = draw::GetStockObject(draw::SYSTEM_FONT);
        // The static handle outlives the call, so the pointer stays valid and is the same one each
        // time.
        return systemFont.get();
    });
}

}  // extern "C"
