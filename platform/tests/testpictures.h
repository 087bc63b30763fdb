#pragma once
// Where tests put the pictures they draw for a person to look at: the
// folder KVX_PICTURE_DIR names in the environment, else the one the test
// program was built with (the build tree's pictures/ folder, the compile
// definition of the same name). Made when missing.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef KVX_PICTURE_DIR
namespace testpictures {

inline std::string Folder()
{
    const char* chosen = std::getenv("KVX_PICTURE_DIR");
    const std::string folder = chosen && *chosen ? chosen : KVX_PICTURE_DIR;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

}  // namespace testpictures
#endif
