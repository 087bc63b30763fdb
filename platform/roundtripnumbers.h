#pragma once
// Numbers of the files the system saves and reads back as settings: each
// double is written as the shortest decimal text that reads back to it.

#include <cstddef>
#include <locale>
#include <string>

#include "platform/export.h"

namespace platform {

// The shortest decimal text that reads back to the same double (-0 and
// the smallest denormal included), in the notation "%.13g" would choose
// for it: a number that 13 significant digits hold is written as "%.13g"
// writes it (3.3, 100000, 1e-05), one that needs more digits gets no more
// than it needs (0.30000000000000004). "nan", "inf" and "-inf" as they are.
// Settings that the system saves and reads back are written so.
KVX_PLATFORM_API std::string RoundTripText(double value);

// The same text into `text`, ended by a NUL, without taking any memory (for
// messages made when memory has run out); returns its length.
constexpr std::size_t kRoundTripCharsSize = 32;
KVX_PLATFORM_API std::size_t RoundTripChars(double value, char (&text)[kRoundTripCharsSize]);

// The "C" locale, but a stream's doubles in the default (general) format
// are written as RoundTripText writes them; fixed, scientific, a width or
// a sign asked for are written as usual.
KVX_PLATFORM_API const std::locale& RoundTripNumbersLocale();

}  // namespace platform
