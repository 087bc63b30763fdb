#pragma once
// The folder and file parts of stored paths ("/" or "\" separators).

#include <string>

#include "platform/paths.h"

// The text before the last separator ("/" for a file in the root; empty
// without a separator).
inline std::string PathFolderPart(const std::string& path)
{
    std::size_t cut = path.size();
    while (cut > 0 && !platform::IsPathSeparator(path[cut - 1])) --cut;
    if (cut == 0) return std::string();
    return path.substr(0, cut == 1 ? 1 : cut - 1);
}

// The text after the last separator.
inline std::string PathFilePart(const std::string& path)
{
    std::size_t cut = path.size();
    while (cut > 0 && !platform::IsPathSeparator(path[cut - 1])) --cut;
    return path.substr(cut);
}
