#pragma once
// Texts of experiment sections that no part of this library reads (the
// frequency-response records, the breakpoints): kept per model as read, so
// that a load followed by a save does not drop them.

#include <iosfwd>
#include <string>

class Model;

// The lines up to the next section line or the end (the section line is
// consumed); trailing empty lines are left out.
std::string ReadSectionBody(std::istream& in);
void KeepSection(const Model& model, const std::string& section, const std::string& body);
// The kept body, or the fallback when none was kept.
std::string KeptSection(const Model& model, const std::string& section, const std::string& fallback);
void ForgetSection(const Model& model, const std::string& section);
void ForgetAllSections(const Model& model);
