#pragma once
// A short way to a file or folder of the checkout or the build tree, whose
// paths are as long as the checkout's: a dialog that shows a whole path in
// a field or label of fixed width is pictured the same wherever the
// checkout lies.

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace gallery {

inline std::vector<std::string>& ShortLinks()
{
    static std::vector<std::string> links;
    return links;
}

// A link /tmp/<stem>_<pid> to `target` (not the temporary folder the
// environment names, which may be as long), removed when the program ends;
// `target` itself when the link cannot be made.
inline std::string ShortLink(const std::string& stem, const std::string& target)
{
    // Made before the removal is registered, so it is still there when the
    // removal runs.
    std::vector<std::string>& links = ShortLinks();
    static const bool removal = std::atexit([] {
                                    for (const std::string& link : ShortLinks()) ::unlink(link.c_str());
                                }) == 0;
    const std::string link = "/tmp/" + stem + "_" + std::to_string(::getpid());
    ::unlink(link.c_str());
    if (!removal || ::symlink(target.c_str(), link.c_str()) != 0) return target;
    links.push_back(link);
    return link;
}

}  // namespace gallery
