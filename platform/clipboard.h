#pragma once
// The clipboard: an in-process store of formats (text, pictures, registered
// names), used the way the system used the real one: open, empty, set, close.
// Tests can make opening or emptying fail.

#include <string>

#include "platform/export.h"

namespace platform {

// Standard clipboard formats.
enum ClipboardFormat : unsigned {
    CF_TEXT = 1,
    CF_BITMAP = 2,
    CF_METAFILEPICT = 3,
    CF_OEMTEXT = 7,
    CF_DIB = 8,
    CF_UNICODETEXT = 13,
    CF_ENHMETAFILE = 14,
};

// Opens the clipboard for an owner (any identifying pointer, may be null);
// false when another owner or thread holds it open or a failure is injected.
// Closing, emptying and setting need the thread that opened it.
KVX_PLATFORM_API bool OpenClipboard(const void* owner);
KVX_PLATFORM_API bool CloseClipboard();
// Removes all formats; the clipboard must be open.
KVX_PLATFORM_API bool EmptyClipboard();
// Stores data of one format (replacing it); the clipboard must be open.
// Texts are stored without a terminating zero; CF_UNICODETEXT holds UTF-8.
KVX_PLATFORM_API bool SetClipboardData(unsigned format, const std::string& data);
// Reads one format; false when it is not there. Needs no open clipboard.
KVX_PLATFORM_API bool GetClipboardData(unsigned format, std::string& data);
KVX_PLATFORM_API bool IsClipboardFormatAvailable(unsigned format);
// The owner that last emptied the clipboard (as given to OpenClipboard);
// null when none has.
KVX_PLATFORM_API const void* GetClipboardOwner();
// Registers a named format; the same name gives the same id (from 0xC000).
KVX_PLATFORM_API unsigned RegisterClipboardFormat(const char* name);

// Test seams: make the next opens or empties fail until cleared.
enum class ClipboardFailure { None, Open, Empty };
KVX_PLATFORM_API void InjectClipboardFailure(ClipboardFailure failure);

}  // namespace platform
