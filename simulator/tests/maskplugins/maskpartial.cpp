// A test mask editor with a few functions: an icon getter that has nothing
// to give, and a type getter exported only under its underscored name.

#include "MaskDll/maskeditor.h"

namespace {
MaskReturnBuffer returned;
}

KVX_MASK_EXPORT const char* GetQuilletIconText() { return nullptr; }
KVX_MASK_EXPORT const char* _GetQuilletTypeText() { return returned.Return("underscored type"); }
