#pragma once
// A number after the key of a line in an experiment section, read as every
// number of an experiment is (platform/numberfield.h): the whole field,
// blanks around it aside. What the field is not is said with the key and
// the field as written: Numeric "0.9" is not 0 or 1.

#include <string>
#include <string_view>

// True with the value set when the field is a whole number in [min, max];
// else false, and the reason goes to `refused` unless it holds one already.
bool ReadKeyedWhole(const std::string& key, std::string_view field, long min, long max, long& value,
                    std::string& refused);
// The same for a finite number, with notNegative one of 0 or more.
bool ReadKeyedNumber(const std::string& key, std::string_view field, bool notNegative, double& value,
                     std::string& refused);
