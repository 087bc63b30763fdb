#pragma once
// The multiple-run file of the 2.x generation (.mr): steps, the varied
// parameters with their ranges, and optionally the result variable,
// tolerance, run type and optimisation method.

#include <string>

class Model;

// 1 when read (also when the file does not exist: the settings then keep
// their values), 0 for an entry with missing fields.
int ReadOldMultipleRunFile(Model& model, const std::string& file);
