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
    long line = 0;         // the manifest's line it was read from (0: none)
};

inline constexpr char kManifestName[] = "ReadMe.txt";
inline constexpr char kManifestSection[] = "Packed Files";

// The manifest's bytes (CR LF line ends) for the entries given.
std::string ManifestText(const std::string& modelFileName, const std::vector<PackedFileEntry>& entries);

// What a manifest's reader found beyond its entries, each text beginning
// with "line N: ": the refusal of a line of the section (no "=", a name or
// path not between double quotes, a name or the model file given twice, a
// second section of the name) and the lines it did not read (other
// sections, lines in no section, or why there is no section at all).
struct ManifestProblems {
    std::string refusal;
    std::vector<std::string> warnings;
    long modelLine = 0;  // the line of "ModelFileName" (0: none)
};

// Reads a manifest file: 1 when it has the "Packed Files" section (then
// `modelFileName` holds the model file's name without its folder, and
// `entries` the files in manifest order), -1 when a line of that section is
// refused (see `problems`), else 0.
int ReadManifest(const std::string& path, std::string& modelFileName, std::vector<PackedFileEntry>& entries,
                 ManifestProblems* problems = nullptr);
