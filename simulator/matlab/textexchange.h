#pragma once
// Texts handed to the front end in doubles: the double holds the id of a
// text in the process-wide text table (0.0: no text), never an address.

#include "simulator/export.h"

class MyCString;

KVX_SIMULATOR_API double AllocateCharPointer(const char* text);
// C++ linkage: the front end passes the library's own text type.
__attribute__((visibility("default"))) double AllocateCharPointerFromCString(MyCString& text);
// The text, or null for 0.0 and for a double that carries no text.
KVX_SIMULATOR_API const char* DoubleToCharPointer(double d);
KVX_SIMULATOR_API void ReleaseCharPointerFromDouble(double d);
// Releases the old text (when there is one) and gives a new one.
KVX_SIMULATOR_API double ReallocateCharPointer(double old, const char* text);
