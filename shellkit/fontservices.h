#pragma once
// Font services of the front-end support library: the system's font names,
// the shared font description (SharedFontDescription, also filled by
// SetFont) and the font dialog, system metrics and colours. Face names
// come back in one static buffer, valid until the next call that fills it.

#include <cstdint>

#include "shellkit/export.h"

extern "C" {

// The face names of the system's fonts, each also put into the shared font
// description; null when the font cannot be made.
KVX_SHELLKIT_API const char* CaptionFontName();
KVX_SHELLKIT_API const char* SmallCaptionFontName();
KVX_SHELLKIT_API const char* MenuFontName();
KVX_SHELLKIT_API const char* StatusFontName();
KVX_SHELLKIT_API const char* MessageFontName();
KVX_SHELLKIT_API const char* GUIFontName();
KVX_SHELLKIT_API const char* SystemFontName();
KVX_SHELLKIT_API const char* IconFontName();

// The size in points of the shared description: a character height h
// (negative) gives -h * 72 / 96; a cell height gives 0.733 of that.
KVX_SHELLKIT_API int FontSize();
KVX_SHELLKIT_API int GetFontSize();
// The description's height as stored.
KVX_SHELLKIT_API int FontSizeOrg();
// The font dialog on the shared description (with the face, when given)
// and the current colour; the chosen face, or "" when cancelled.
KVX_SHELLKIT_API const char* GetFontName(const char* faceName);
KVX_SHELLKIT_API std::uint32_t GetFontColor();
// 1 bold, 2 italic, 4 underline, 8 strike-out, 16 symbol, 32 OEM.
KVX_SHELLKIT_API int GetFontAttributes();
// The height unit of dialogs (the high half of the dialog base units).
KVX_SHELLKIT_API int MenuHeight();
KVX_SHELLKIT_API std::uint32_t ToolTipBackground();
KVX_SHELLKIT_API std::uint32_t ToolTipForeground();
// The stock system font, as an opaque handle that lives as long as the
// library.
KVX_SHELLKIT_API const void* GetSystemFont();

}  // extern "C"
