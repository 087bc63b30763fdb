// libFuzzer target of the X-file check: the input is an X file; what the
// check accepts goes on to the importer, which must neither crash nor leak
// on it (the importer leaks what it has read when it refuses a file, so the
// check refuses first) nor ask for more memory than the input's size
// justifies (run with -rss_limit_mb and -malloc_limit_mb to catch that).
// The X files of the tests are its seeds:
//   xfile_fuzz -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb=512 corpus/ testdata/scene3d/xfiles/

#include <cstddef>
#include <cstdint>
#include <string>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "platform/scene3d/xfilescan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file(reinterpret_cast<const char*>(data), size);
    std::string plain, error;
    if (!scene3d::PrepareXFileData(file, plain, error)) return 0;
    Assimp::Importer importer;
    importer.ReadFileFromMemory(plain.data(), plain.size(), aiProcess_MakeLeftHanded | aiProcess_FlipWindingOrder, "x");
    return 0;
}
