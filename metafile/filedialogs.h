#pragma once
// The open and save dialogs of the metafile builder. They go to the
// installed dialog host; the default one has no display and answers as a
// person who cancels. Tests install hosts that choose files.

#include <string>
#include <utility>
#include <vector>

#include "metafile/export.h"

namespace metafile {

struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string initialFolder;
    std::string initialFile;
    // Pairs of (description, pattern), e.g. ("Meta files (*.emf)", "*.emf").
    std::vector<std::pair<std::string, std::string>> filters;
    bool mustExist = false;
};

class KVX_METAFILE_API FileDialogHost {
public:
    virtual ~FileDialogHost();
    // True with the chosen path; false when the person cancels.
    virtual bool ShowFileDialog(const FileDialogRequest& request, std::string& chosen);
};

// Installs a host (null: the default); returns the previous one or null.
KVX_METAFILE_API FileDialogHost* SetFileDialogHost(FileDialogHost* host);
KVX_METAFILE_API FileDialogHost& CurrentFileDialogHost();

// Splits a filter text whose fields are separated by "|" into pairs; an
// odd last field and empty fields after the last pair are dropped.
KVX_METAFILE_API std::vector<std::pair<std::string, std::string>> SplitFilter(const std::string& filter);

}  // namespace metafile
