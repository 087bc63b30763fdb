#pragma once
// The logical-font record of dialogs and the font chooser, and the screen the
// layer pretends to have (96 pixels per inch).

#include <cstdint>
#include <string>

#include "platform/ui/export.h"

namespace ui {

inline constexpr int kScreenDpi = 96;

enum : std::uint8_t {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    OEM_CHARSET = 255,
};

enum : int { FW_NORMAL = 400, FW_BOLD = 700 };

enum : std::uint8_t { VARIABLE_PITCH = 2, FF_SWISS = 0x20 };

struct KVX_UI_API LOGFONT {
    int lfHeight = 0;  // < 0: character height, > 0: cell height, in pixels
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};

    std::string FaceName() const { return std::string(lfFaceName); }
    // Copies at most 31 characters.
    void SetFaceName(const std::string& name);
};

// The rounded a * b / c of the system's arithmetic (halves away from 0); -1
// when c is 0.
KVX_UI_API int MulDiv(int a, int b, int c);

}  // namespace ui
