// libFuzzer target of unpacking packed model archives: the first byte
// chooses the way (bit 0: to a folder, else with full paths; bit 1: keep
// relative paths); the rest is the archive. The question before placing
// files at the paths a manifest records is answered No. After each input
// nothing may have been written outside the folder the way allows (the
// chosen folder, or the archive's own), nor beside the sandbox; a finding
// aborts.
//
// Build with clang, every library instrumented, as kernel/fuzz/modelfile_fuzz.cpp
// says (the target is in simulator/CMakeLists.txt), and run
//   LD_PRELOAD=$(clang -print-file-name=libclang_rt.asan-x86_64.so) \
//     build-fuzz/bin/packing_fuzz -max_len=65536 -timeout=10 corpus/

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <unistd.h>

#include "kernel/fuzz/memoryfolder.h"
#include "platform/messagebox.h"
#include "simulator/packing/simzipinterface.h"

namespace fs = std::filesystem;

namespace {

class AnswerNo : public platform::MessageHost {
public:
    int Show(const char*, const char*, unsigned type) override
    {
        return (type & 0xF) == platform::MB_YESNO ? platform::IDNO : platform::IDOK;
    }
};

struct Sandbox {
    fs::path root;    // where each input is unpacked
    fs::path parent;  // the temporary folder it lies in
};

// Both folders are this process's own: the parent is made afresh and
// becomes TMPDIR, so what the unpacking leaves in the temporary folder is
// found, and other processes' files in a shared one are not taken for it.
const Sandbox& TheSandbox()
{
    static const Sandbox box = [] {
        static AnswerNo no;
        platform::SetMessageHost(&no);
        Sandbox b;
        b.parent = MakeFuzzFolder("kvx_packing_fuzz");
        b.root = b.parent / "box";
        ::setenv("TMPDIR", b.parent.c_str(), 1);
        return b;
    }();
    return box;
}

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) names.insert(entry.path().filename());
    return names;
}

bool Inside(const fs::path& path, const fs::path& folder)
{
    const std::string p = path.lexically_normal().string(), f = folder.lexically_normal().string();
    return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const Sandbox& box = TheSandbox();
    std::error_code ignored;
    fs::remove_all(box.root, ignored);
    const fs::path archiveFolder = box.root / "arch";
    const fs::path target = archiveFolder / "out";
    fs::create_directories(target);
    const fs::path archive = archiveFolder / "input.zip";
    std::ofstream(archive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    const std::set<std::string> before = Names(box.parent);

    const bool toFolder = data[0] & 1;
    {
        SimZipInterface zip;
        zip.Extract(archive.string(), target.string(), toFolder, (data[0] >> 1) & 1);
        MyCString model;
        zip.GetModelFileName(model);
    }

    const fs::path allowed = toFolder ? target : archiveFolder;
    for (auto it = fs::recursive_directory_iterator(box.root, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        const fs::path& p = it->path();
        if (p == archiveFolder || p == archive || Inside(p, allowed)) continue;
        std::fprintf(stderr, "unpacking wrote %s outside %s\n", p.c_str(), allowed.c_str());
        std::abort();
    }
    if (Names(box.parent) != before) {
        std::fprintf(stderr, "unpacking changed the folder %s\n", box.parent.c_str());
        std::abort();
    }
    return 0;
}
