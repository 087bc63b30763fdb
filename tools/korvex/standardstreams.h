#pragma once
// The files standard output and standard error lead to when the driver
// starts, before it points descriptor 1 at standard error (so that no
// library's print lands among the results). A name that leads to standard
// output's file is standard output, however it is spelt (/dev/stdout,
// /dev/fd/1, /proc/self/fd/1, the file or pipe the shell redirected it to);
// an output written into standard error's file would replace the messages
// or mix with them.

#include <optional>
#include <string>

#include "tools/korvex/sharedfiles.h"

// Notes the files of descriptors 1 and 2; call first in main, before
// anything redirects them.
void NoteStandardStreams();
// The files noted; none for a closed descriptor.
std::optional<FileIdentity> StandardOutputFile();
std::optional<FileIdentity> StandardErrorFile();

// Whether the name asks for standard output: "" and "-", a name of
// descriptor 1 (/dev/stdout, /dev/fd/1, /proc/self/fd/1, a link to one of
// them), or a name that leads to the file standard output was noted on.
bool IsStandardOutputName(const std::string& file);
