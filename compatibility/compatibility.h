#pragma once
// Conversion of models of the 2.x generation into current model text.

#include "compatibility/export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Converts the 2.x model in the file with all its submodels. Returns the
// model text (valid until the next successful call or ClearModelDescription),
// or null when the main model cannot be set up or the models name each other
// in a cycle; the previous text then stays valid.
KVX_COMPATIBILITY_API const char* ConvertModel(const char* fileName);

// Frees the text of the last conversion; harmless when there is none.
KVX_COMPATIBILITY_API void ClearModelDescription(void);
#ifdef __cplusplus
}  // extern "C"
#endif
