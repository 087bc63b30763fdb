/*
 * Formats and parses numbers with a decimal point whatever locale is set, by two routes.
 * Formatting switches the calling thread to a shared "C" locale through CLocaleScope and back
 * again, while parsing hands that locale straight to the strtod_l and strtol_l calls. If the
 * locale could not be made, both routes run in the current one.
 */
#include "platform/cnumbers.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace platform {

namespace {

// One "C" locale for the process, made once and never freed.
locale_t CLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

// uselocale affects the calling thread alone and returns what was set before, so nested scopes
// unwind in order.
CLocaleScope::CLocaleScope() : previous_(CLocale() ? ::uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}

CLocaleScope::~CLocaleScope()
{
    if (previous_) ::uselocale(previous_);
}

int VFormatC(char* buffer, std::size_t size, const char* format, va_list args)
{
    CLocaleScope scope;
    return std::vsnprintf(buffer, size, format, args);
}

int FormatC(char* buffer, std::size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = VFormatC(buffer, size, format, args);
    va_end(args);
    return n;
}

std::string VStringFormatC(const char* format, va_list args)
{
    CLocaleScope scope;
    char small[256];
    va_list copy;
    // The first pass uses up its argument list, so it gets a copy and args stays fresh for the
    // second.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    // 255 characters still fit beside the terminating zero; 256 need the second pass.
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    std::string result(static_cast<std::size_t>(n), '\0');
    std::vsnprintf(result.data(), result.size() + 1, format, args);
    return result;
}

std::string StringFormatC(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VStringFormatC(format, args);
    va_end(args);
    return result;
}

double ParseDoubleC(const char* text, char** end)
{
    if (!text) {
        if (end) *end = nullptr;
        return 0.0;
    }
    if (CLocale()) return ::strtod_l(text, end, CLocale());
    return std::strtod(text, end);
}

long ParseLongC(const char* text, char** end, int base)
{
    if (!text) {
        if (end) *end = nullptr;
        return 0;
    }
    if (CLocale()) return ::strtol_l(text, end, base, CLocale());
    return std::strtol(text, end, base);
}

}  // namespace platform
