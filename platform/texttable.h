#pragma once
// Texts held in double cells. A process-wide table hands out small positive
// integer ids, stored exactly in the cell as a double; 0 means no text. Ids
// are never reused. Thread-safe.

#include "platform/export.h"

namespace platform {

// Stores a copy of the text; returns its id (0 for a null text).
KVX_PLATFORM_API double StoreText(const char* text);

// The text of an id; null for 0, an unknown or released id, or a cell that
// does not hold an id (not a whole positive number). The pointer stays valid
// until the id is released.
KVX_PLATFORM_API const char* LookupText(double id);

// Releases the text of an id; nothing for 0 or an unknown id.
KVX_PLATFORM_API void ReleaseText(double id);

}  // namespace platform
