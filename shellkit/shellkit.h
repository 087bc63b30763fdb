#pragma once
// The drawing canvas and printing of the front-end support library: plain C
// functions called one at a time on the front end's thread.

#include <cstdint>

#include "shellkit/export.h"

extern "C" {

typedef std::uint64_t KvxWindow;  // a window handle of the platform layer
typedef struct {
    std::int32_t x;
    std::int32_t y;
} KvxPoint;
typedef struct {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
} KvxRect;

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
KVX_SHELLKIT_API int SetDrawColor(std::uint32_t colour);
KVX_SHELLKIT_API int SetWidth(int width);
KVX_SHELLKIT_API int SetStyle(int style);
KVX_SHELLKIT_API int SetFillColor(std::uint32_t colour);
KVX_SHELLKIT_API int SetFont(const char* face, int height, int bold, int underline, int italic,
                             const char* charsetName);
KVX_SHELLKIT_API int DrawTerminate();
KVX_SHELLKIT_API int PrintInitialize(KvxWindow window, KvxRect rect);
KVX_SHELLKIT_API int PrintInitializeWithSelection(KvxWindow window, KvxRect all, KvxRect selection, int preselect);
KVX_SHELLKIT_API int PrintTerminate();
KVX_SHELLKIT_API int PrintText(int ignored, const char* text);
KVX_SHELLKIT_API void* StretchBitmap(const KvxRect* picture, KvxRect* source, const KvxRect* target,
                                     int bitsPerPixel, const void* pixels);
KVX_SHELLKIT_API void* StretchPallettedBitmap(const KvxRect* picture, KvxRect* source, const KvxRect* target,
                                              int bitsPerPixel, const void* pixels);
KVX_SHELLKIT_API const char* GetPasteBuffer();
KVX_SHELLKIT_API void SetPasteBuffer(const char* text);
KVX_SHELLKIT_API void CopyScreenToClipboard();
}
