/*
 * Gives C callers one shared canvas: DrawInitialize or a PrintInitialize function opens it, the
 * drawing functions add to it, and DrawTerminate or PrintTerminate finishes it and delivers the
 * picture. Pen settings made while no canvas is open are kept for later. PrintText, the paste
 * buffer and the screen copy work without an open canvas.
 */
#pragma once
// The drawing canvas and printing of the front-end support library: plain C
// functions called one at a time on the front end's thread.

#ifdef __cplusplus
#include <cstdint>
#endif
#include <stdint.h>

#include "shellkit/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t KvxWindow;  // a window handle of the platform layer
typedef struct {
    int32_t x;
    int32_t y;
} KvxPoint;
typedef struct {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} KvxRect;

// A null fileName sends the finished picture to the clipboard, a path to that file; a zero window
// or a file that cannot be created gives 0.
KVX_SHELLKIT_API int DrawInitialize(KvxWindow window, KvxRect rect, const char* fileName);
KVX_SHELLKIT_API int DrawLine(KvxPoint from, KvxPoint to);
KVX_SHELLKIT_API int DrawPolyline(const KvxPoint* points, int count);
KVX_SHELLKIT_API int FillPolyline(const KvxPoint* points, int count);
KVX_SHELLKIT_API int DrawAndFillPolyline(const KvxPoint* points, int count);
KVX_SHELLKIT_API int DrawRectangle(KvxRect rect);
KVX_SHELLKIT_API int FillRectangle(KvxRect rect);
KVX_SHELLKIT_API int DrawAndFillRectangle(KvxRect rect);
KVX_SHELLKIT_API int DrawEllipse(KvxRect rect);
KVX_SHELLKIT_API int FillEllipse(KvxRect rect);
KVX_SHELLKIT_API int DrawAndFillEllipse(KvxRect rect);
KVX_SHELLKIT_API int DrawTextString(KvxRect rect, const char* text);
KVX_SHELLKIT_API int DrawBitmap(int x, int y, int width, int height, int ignored, int bitsPerPixel,
                                const void* pixels);
KVX_SHELLKIT_API int DrawPallettedBitmap(int x, int y, int width, int height, int bitsPerPixel, const void* pixels,
                                         const void* palette);
KVX_SHELLKIT_API int SetDrawColor(uint32_t colour);
KVX_SHELLKIT_API int SetWidth(int width);
KVX_SHELLKIT_API int SetStyle(int style);
KVX_SHELLKIT_API int SetFillColor(uint32_t colour);
KVX_SHELLKIT_API int SetFont(const char* face, int height, int bold, int underline, int italic,
                             const char* charsetName);
KVX_SHELLKIT_API int DrawTerminate(void);
KVX_SHELLKIT_API int PrintInitialize(KvxWindow window, KvxRect rect);
// Gives 1 to print all, 2 for the selection and 0 when cancelled or failed.
KVX_SHELLKIT_API int PrintInitializeWithSelection(KvxWindow window, KvxRect all, KvxRect selection, int preselect);
KVX_SHELLKIT_API int PrintTerminate(void);
KVX_SHELLKIT_API int PrintText(int ignored, const char* text);
// source is cut to the picture in place, so the caller's rectangle may change.
KVX_SHELLKIT_API void* StretchBitmap(const KvxRect* picture, KvxRect* source, const KvxRect* target,
                                     int bitsPerPixel, const void* pixels);
KVX_SHELLKIT_API void* StretchPallettedBitmap(const KvxRect* picture, KvxRect* source, const KvxRect* target,
                                              int bitsPerPixel, const void* pixels);
// The result points into the library's own buffer: copy it before the next GetPasteBuffer or
// SetPasteBuffer call. Null when there is no text.
KVX_SHELLKIT_API const char* GetPasteBuffer(void);
// Null or empty text is ignored and leaves the earlier text in place.
KVX_SHELLKIT_API void SetPasteBuffer(const char* text);
KVX_SHELLKIT_API void CopyScreenToClipboard(void);
#ifdef __cplusplus
}  // extern "C"
#endif
