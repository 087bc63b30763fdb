#pragma once
// Message boxes. Every box goes to the installed message host; nothing ever
// blocks waiting for a person. The default host writes one line
// "caption: text" to stderr and answers with the style's default button.

#include "platform/export.h"

namespace platform {

// Button sets, icons and options of a message box style (the values the
// system's callers pass and store).
enum MessageBoxStyle : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
    MB_APPLMODAL = 0x0000,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
    MB_SETFOREGROUND = 0x10000,
    MB_TOPMOST = 0x40000,
};

// Answers of a message box.
enum MessageBoxAnswer : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

class KVX_PLATFORM_API MessageHost {
public:
    virtual ~MessageHost();
    // Shows one box and returns the answer (one of MessageBoxAnswer).
    virtual int Show(const char* text, const char* caption, unsigned style) = 0;
};

// Shows a message box through the installed host. Null texts count as empty.
KVX_PLATFORM_API int MessageBox(const char* text, const char* caption, unsigned style);

// Installs a host (null restores the default); returns the previous one, or
// null when the default was installed. The caller keeps ownership.
KVX_PLATFORM_API MessageHost* SetMessageHost(MessageHost* host);

// The answer of the style's default button (MB_DEFBUTTONn of its button set).
KVX_PLATFORM_API int DefaultButton(unsigned style);

}  // namespace platform
