#pragma once
// Reading an input file whole, for the readers of files a user names: only
// a regular file is read (a device or a pipe under the name could give data
// without end or block for ever), and only up to a size the reader sets.

#include <cstddef>
#include <string>

#include "platform/export.h"

namespace platform {

// The whole file in `text`. False, with `text` empty and the reason in
// `error`, when the file cannot be opened or read, is not a regular file,
// or holds more than maxBytes bytes; `opened` (when given) tells whether
// the name could be opened at all.
KVX_PLATFORM_API bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text,
                                      std::string& error, bool* opened = nullptr);

}  // namespace platform
