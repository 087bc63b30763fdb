#pragma once
// Where tests put the pictures they draw for a person to look at: the
// folder KVX_PICTURE_DIR names in the environment, else the build tree's
// pictures/ folder (the compile definition of the same name where the
// program was built with one, else the folder beside the bin/ folder the
// program runs from). Made when missing.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testpictures {

inline std::string BuildTreeFolder()
{
#ifdef KVX_PICTURE_DIR
    return KVX_PICTURE_DIR;
#else
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ((ec ? std::filesystem::temp_directory_path() : program.parent_path().parent_path()) / "pictures").string();
#endif
}

inline std::string Folder()
{
    const char* chosen = std::getenv("KVX_PICTURE_DIR");
    const std::string folder = chosen && *chosen ? chosen : BuildTreeFolder();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

}  // namespace testpictures
