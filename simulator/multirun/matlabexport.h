#pragma once
// Text helpers of the MATLAB export of multiple-run results.

#include <string>
#include <vector>

// Every occurrence of c becomes "_".
void ReplaceCharByUnderscore(std::string& text, char c);
// Every occurrence of c becomes two backslashes.
void ReplaceCharByDoubleBackslash(std::string& text, char c);
// Removes the punctuation that has a meaning in plot labels.
void RemoveLabelPunctuation(std::string& text);
// A MATLAB identifier from a text: every character outside [A-Za-z0-9_]
// becomes '_', a leading non-letter gets a "v" before it, and a name already
// in `taken` gets a numeric suffix; the result is added to `taken`.
std::string MatlabName(const std::string& text, std::vector<std::string>& taken);
// A plot label: backslashes and backquotes doubled to backslashes, the
// label punctuation removed, single quotes doubled for a quoted string.
std::string MatlabLabel(const std::string& text);
// A text inside a single-quoted MATLAB string.
std::string MatlabQuoted(const std::string& text);
// %.13g in the "C" locale.
std::string MatlabNumber(double v);
// Creates the folder (and its parents); true when it exists afterwards.
bool EnsureDirectory(const std::string& path);
