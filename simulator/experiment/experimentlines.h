#pragma once
// Lines of an experiment file as every section reader takes them, and a
// line or field as a message shows it.

#include <istream>
#include <string>
#include <string_view>

// The next line without its line end, LF or CR LF; false at the end of the
// text.
bool ReadExperimentLine(std::istream& in, std::string& line);

// The text a message quotes: without blanks around it, and cut after 64
// characters ("..."), a NUL shown as \0.
std::string ShownText(std::string_view text);

// The number (from 1) of the line of the text that holds the position (no
// position, as a read at the end gives, is the last line); the stream is
// left where it was.
long LineNumberAt(std::istream& in, std::istream::pos_type at);
