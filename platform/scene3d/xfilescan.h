#pragma once
// A check of an X file before the importer sees it. The importer sizes its
// arrays by the counts a file declares (vertices, faces, corners, normals,
// weights) before it reads the elements, and a compressed file by the number
// of its blocks, so a few hundred bytes could make it ask for gigabytes.
// The scan walks the file as the importer does, without keeping anything,
// and accepts it only when every declared element is really there and every
// index points at one. It also refuses where the importer would fail (which
// leaks what it has read) or reach past what it made: more material indices
// than faces, a frame name longer than its name field, meshes outside a
// single top-level frame (which replace the frame's own). The text alone
// does not bound what the importer builds: it makes a vertex of every face
// corner with every channel the mesh has (positions, normals, eight sets
// each of texture points and colours, bone weights), so a few bytes of text
// may cost hundreds in memory. The scan adds up what the importer and the
// scene will build and do, and refuses a file that would cost more than a
// scene takes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/scene3d/export.h"

namespace scene3d {

// No X file of a scene comes near this, inflated or not.
inline constexpr std::size_t kMaxXFileBytes = std::size_t(128) << 20;
// Nor does any come near building this many bytes from it, or taking this
// many steps (the importer sorts faces into one mesh per material, looks
// materials up by name and key tracks among the frames).
inline constexpr std::uint64_t kMaxXFileBuildBytes = std::uint64_t(1) << 30;
inline constexpr std::uint64_t kMaxXFileWork = std::uint64_t(1) << 30;

// `data` is a whole X file (text, binary, or either compressed). True with
// the file as the importer is to read it in `plain` (a compressed file
// inflated, its header naming the plain form); false with a sentence in
// `error` when the file is damaged, declares more elements than it holds,
// nests deeper than a scene does, inflates beyond kMaxXFileBytes, or would
// cost the importer more than kMaxXFileBuildBytes or kMaxXFileWork.
// A text file is read as its format has it: numbers decimal, finite and
// within a float's range, whole numbers digits alone; ';' after each
// member and at the end of a list, ',' between a list's elements (so that
// a count that does not match its list is told); names, braces and
// templates whole. `place` (optional) gets where the file is refused:
// "line N" of a text file, "byte N" of a binary one, or nothing.
KVX_SCENE3D_API bool PrepareXFileData(const std::string& data, std::string& plain, std::string& error,
                                      std::string* place = nullptr);

}  // namespace scene3d
