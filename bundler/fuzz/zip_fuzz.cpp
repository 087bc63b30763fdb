// libFuzzer target of unpacking: the input is an archive, listed and
// unpacked into a fresh folder (then removed) with the default bounds;
// anything written beside that folder aborts as a finding.
//   zip_fuzz -max_len=65536 -rss_limit_mb=2048 corpus/

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "bundler/zipinterface.h"
#include "kernel/fuzz/memoryfolder.h"

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        return MakeFuzzFolder("kvx_zip_fuzz");
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string archive = Folder() + "/input.zip";
    const std::string target = Folder() + "/out";
    std::ofstream(archive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::filesystem::remove_all(target);
    std::filesystem::create_directory(target);
    ZipInterface zip;
    zip.SetZipFileName(archive.c_str());
    ZipInterface::NameList names;
    if (zip.GetContentsOfFile(names)) {
        zip.ExtractAllFilesToPath(names, target.c_str(), 1);
        zip.ExtractAllFilesToPath(names, target.c_str(), 0);
    }
    zip.CloseZipFile();
    ZipInterface::CleanStringArray(names);
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        if (entry.path() == archive || entry.path() == target) continue;
        std::fprintf(stderr, "unpacking wrote %s outside %s\n", entry.path().c_str(), target.c_str());
        std::abort();
    }
    std::filesystem::remove_all(target);
    return 0;
}
