#pragma once
// One field of a text file read as one number, the same way wherever the
// system's own files give numbers: the whole field, blanks around it aside,
// in the "C" locale.

#include <string_view>

#include "platform/export.h"

namespace platform {

// A double is written in decimal ("-0.4", "2.5e-3", ".5", "+1"; not
// "0x10"); "inf", "nan", one that overflows and one that underflows to 0
// from a non-zero spelling ("1e-400") are out of range, while a denormal
// ("4.9e-324") is kept. A whole number is decimal and must lie in
// [min, max]. The value is written only on FieldRead.
enum class FieldResult { FieldRead, NotANumber, OutOfRange };
KVX_PLATFORM_API FieldResult ReadDoubleField(std::string_view field, double& value);
KVX_PLATFORM_API FieldResult ReadWholeField(std::string_view field, long min, long max, long& value);

}  // namespace platform
