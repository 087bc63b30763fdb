#pragma once
// The reversible text scrambler behind Deedee and Dexter: each byte moved
// by a key that grows with its position, the step of the keys written at
// the end. It hides a text from a casual reader and protects nothing.

#include <string>

// Hex text: the tag "53", two digits per byte ("%2x": below 16 a blank and
// one digit), the step (1 to 111) last.
std::string ScrambleText(const std::string& text, int step);
// False when the text is no scramble: shorter than four characters, an odd
// length, a character that is no hex digit, or a tag other than 0x53, 0x63
// and 0.
bool UnscrambleText(const std::string& hex, std::string& text);
