#pragma once
// Replacing a file as a whole: the text goes to a temporary file beside it,
// which is renamed over the old one only once it is complete on disk.

#include <string>

namespace unitsdb {

// False, with the old file untouched, when the text cannot be written.
bool WriteFileAtomically(const std::string& path, const std::string& text);

}  // namespace unitsdb
