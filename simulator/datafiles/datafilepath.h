#pragma once
// Path rules of data files. Experiment files written on other systems name
// their data files with backslashes and drive letters, so both separators
// are accepted; a drive letter is dropped and the rest taken as absolute.

#include <string>

namespace datafiles {

// The name as a file of this system: relative names are taken relative to
// the folder of the reference path (the experiment file). An empty name
// stays empty.
std::string ResolvePath(const std::string& name, const std::string& reference);
// The last component of the name when the reference folder followed by that
// component is the name itself; otherwise the name unchanged.
std::string MakeRelativePath(const std::string& name, const std::string& reference);
// Creates the folder the file goes into (one level); 1 when it exists
// afterwards or the name has no folder part.
int CreateParentFolder(const std::string& resolved);

// The experiment file's name with ".n" for its extension (appended when
// the last path component has none).
std::string DefaultWriteFileName(const std::string& experiment);

}  // namespace datafiles
