#pragma once
// Numbers are formatted and parsed in the "C" locale, whatever locale the
// process runs in.

#include <locale.h>

#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform/export.h"

namespace platform {

// vsnprintf / snprintf in the "C" locale.
KVX_PLATFORM_API int VFormatC(char* buffer, std::size_t size, const char* format, va_list args);
KVX_PLATFORM_API int FormatC(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// printf-style formatting into a string, in the "C" locale.
KVX_PLATFORM_API std::string VStringFormatC(const char* format, va_list args);
KVX_PLATFORM_API std::string StringFormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Switches the calling thread to the "C" locale while the scope lasts, for
// the C library's other number functions (fscanf and the like).
class KVX_PLATFORM_API CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

// strtod / strtol in the "C" locale.
KVX_PLATFORM_API double ParseDoubleC(const char* text, char** end = nullptr);
KVX_PLATFORM_API long ParseLongC(const char* text, char** end = nullptr, int base = 10);

}  // namespace platform
