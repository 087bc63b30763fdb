#pragma once
// Checks of the paths that token values help to build, so that a value from
// outside (an experiment name, a received archive's names) cannot lead the
// generated files out of the generation folder.

#include <string>

// True when a path has a ".." component (either separator).
bool HasParentComponent(const std::string& path);
// The generation folder: not empty, no "..". False with the reason in `why`.
bool IsAcceptableGenerationFolder(const std::string& folder, std::string& why);
// A generated file's name inside that folder: relative, no "..", not
// empty, no zero byte. False with the reason in `why`.
bool IsAcceptableGeneratedName(const std::string& name, std::string& why);
