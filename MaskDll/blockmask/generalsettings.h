#pragma once
// The general mask editor's SettingsBlock: "/*", Option, JustAString, "*/",
// then the chosen equation.

#include <string>
#include <vector>

// Reads Option and JustAString out of an implementation text's
// SettingsBlock as described; settings the text does not hold keep their
// values. The result lists, each with its line, where the block was read
// leniently: a first line that is not "/*", a value not taken (a number
// that is not one whole number, an Option other than -1, 0 or 1, a string
// whose quote is left open or with text around it), a key given again (the
// last counts) or missing, a block that does not end with "*/". A text that
// holds no block gives none.
std::vector<std::string> ReadGeneralSettings(const std::string& implementationText, int& option,
                                             std::string& justAString);
// The implementation text: the SettingsBlock, then the chosen equation.
std::string GeneralImplementationText(int option, const std::string& justAString);
