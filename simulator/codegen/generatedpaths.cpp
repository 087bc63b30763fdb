/*
 * Splits a path at its separators and looks for a component that is exactly "..", a test that the
 * folder check and the file name check both build on; each fills `why` only when it returns false.
 */
#include "simulator/codegen/generatedpaths.h"

#include "platform/paths.h"

bool HasParentComponent(const std::string& path)
{
    std::size_t start = 0;
    // The index runs one past the last character so that the final component is tested too: "a/.."
    // matches at i = 4 with start at 2.
    for (std::size_t i = 0; i <= path.size(); ++i)
        if (i == path.size() || platform::IsPathSeparator(path[i])) {
            if (path.compare(start, i - start, "..") == 0 && i - start == 2) return true;
            start = i + 1;
        }
    return false;
}

bool IsAcceptableGenerationFolder(const std::string& folder, std::string& why)
{
    if (folder.empty()) {
        why = "is empty";
        return false;
    }
    if (folder.find('\0') != std::string::npos || HasParentComponent(folder)) {
        why = "may not name a parent folder (\"..\")";
        return false;
    }
    return true;
}

bool IsAcceptableGeneratedName(const std::string& name, std::string& why)
{
    if (name.empty() || name.find('\0') != std::string::npos) {
        why = "is empty";
        return false;
    }
    if (platform::IsAbsoluteStoredPath(name.c_str()) || HasParentComponent(name)) {
        why = "must stay inside the target directory";
        return false;
    }
    return true;
}
