#pragma once
// The manifest "ReadMe.txt" of a packed model archive: the model file and,
// for each packed file, the name by which the experiment refers to it and
// the full path it had.

#include <string>
#include <vector>

struct PackedFileEntry {
    std::string name;      // as the experiment writes it
    std::string fullPath;  // where the file was
    int pack = 1;          // 1: to be packed
};

inline constexpr char kManifestName[] = "ReadMe.txt";
inline constexpr char kManifestSection[] = "Packed Files";

// The manifest's bytes (CR LF line ends) for the entries given.
std::string ManifestText(const std::string& modelFileName, const std::vector<PackedFileEntry>& entries);

// Reads a manifest file: 1 when it has the "Packed Files" section (then
// `modelFileName` holds the model file's name without its folder, and
// `entries` the files in manifest order), else 0.
int ReadManifest(const std::string& path, std::string& modelFileName, std::vector<PackedFileEntry>& entries);
