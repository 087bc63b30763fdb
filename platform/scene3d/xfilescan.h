#pragma once
// A check of an X file before the importer sees it. The importer sizes its
// arrays by the counts a file declares (vertices, faces, corners, normals,
// weights) before it reads the elements, and a compressed file by the number
// of its blocks, so a few hundred bytes could make it ask for gigabytes.
// The scan walks the file as the importer does, without keeping anything,
// and accepts it only when every declared element is really there; the
// importer is then given the plain (inflated) data, whose size bounds what
// it allocates.

#include <cstddef>
#include <string>

#include "platform/scene3d/export.h"

namespace scene3d {

// No X file of a scene comes near this, inflated or not.
inline constexpr std::size_t kMaxXFileBytes = std::size_t(128) << 20;

// `data` is a whole X file (text, binary, or either compressed). True with
// the file as the importer is to read it in `plain` (a compressed file
// inflated, its header naming the plain form); false with a sentence in
// `error` when the file is damaged, declares more elements than it holds,
// nests deeper than a scene does, or inflates beyond kMaxXFileBytes.
KVX_SCENE3D_API bool PrepareXFileData(const std::string& data, std::string& plain, std::string& error);

}  // namespace scene3d
