#pragma once
// Font services of the front-end support library: the system's font names,
// the shared font description (SharedFontDescription, also filled by
// SetFont) and the font dialog, system metrics and colours. Face names
// come back in one static buffer, valid until the next call that fills it.

#ifdef __cplusplus
#include <cstdint>
#endif
#include <stdint.h>

#include "shellkit/export.h"

#ifdef __cplusplus
extern "C" {
#endif

// The face names of the system's fonts, each also put into the shared font
// description; null when the font cannot be made.
KVX_SHELLKIT_API const char* CaptionFontName(void);
KVX_SHELLKIT_API const char* SmallCaptionFontName(void);
KVX_SHELLKIT_API const char* MenuFontName(void);
KVX_SHELLKIT_API const char* StatusFontName(void);
KVX_SHELLKIT_API const char* MessageFontName(void);
KVX_SHELLKIT_API const char* GUIFontName(void);
KVX_SHELLKIT_API const char* SystemFontName(void);
KVX_SHELLKIT_API const char* IconFontName(void);

// The size in points of the shared description: a character height h
// (negative) gives -h * 72 / 96; a cell height gives 0.733 of that.
KVX_SHELLKIT_API int FontSize(void);
KVX_SHELLKIT_API int GetFontSize(void);
// The description's height as stored.
KVX_SHELLKIT_API int FontSizeOrg(void);
// The font dialog on the shared description (with the face, when given)
// and the current colour; the chosen face, or "" when cancelled.
KVX_SHELLKIT_API const char* GetFontName(const char* faceName);
KVX_SHELLKIT_API uint32_t GetFontColor(void);
// 1 bold, 2 italic, 4 underline, 8 strike-out, 16 symbol, 32 OEM.
KVX_SHELLKIT_API int GetFontAttributes(void);
// The height unit of dialogs (the high half of the dialog base units).
KVX_SHELLKIT_API int MenuHeight(void);
KVX_SHELLKIT_API uint32_t ToolTipBackground(void);
KVX_SHELLKIT_API uint32_t ToolTipForeground(void);
// The stock system font, as an opaque handle that lives as long as the
// library.
KVX_SHELLKIT_API const void* GetSystemFont(void);

#ifdef __cplusplus
}  // extern "C"
#endif
