#pragma once
// What the canvas shares with the rest of shellkit: the drawing settings
// kept across canvases, the font description and the pending model text.

#include <cstdint>
#include <string>

#include "platform/draw/gdi.h"
#include "shellkit/export.h"

namespace shellkit {

struct DrawSettings {
    int penStyle = 0;
    int penWidth = 1;
    std::uint32_t currentColour = 0;  // pen, text and font-dialog colour
    std::uint32_t fillColour = 0;
};

KVX_SHELLKIT_API DrawSettings& SharedDrawSettings();
// The font description that SetFont fills and the font dialog shows.
KVX_SHELLKIT_API draw::LOGFONT& SharedFontDescription();
// The model text last put on or taken from the clipboard; dropped when a
// model file is read.
KVX_SHELLKIT_API std::string& PendingModelText();

// Front-end texts are Windows-1252; the drawing layer takes UTF-8.
std::string AnsiToUtf8(const std::string& text);

}  // namespace shellkit
