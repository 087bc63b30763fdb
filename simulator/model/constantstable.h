#pragma once
// The named constants of the library, read once from "Constants.ini"
// (section "Constants", entries "name = number {unit} description"); the
// front end reads them one by one.

#include <string>
#include <vector>

struct NamedConstant {
    std::string name;
    double value = 0.0;
    std::string unit;  // without the braces
    std::string description;
};

class ConstantsTable {
public:
    // Empties the table and reads fileName through the sectioned-file
    // reader's search path: 0 when the file cannot be found or read, else 1
    // (also for a file without the section).
    int Load();
    // Parses one entry; false (nothing stored) without "=" or when the text
    // after it does not begin with a number.
    static bool ParseEntry(const std::string& entry, NamedConstant& out);
    // The n-th constant from 0, or null.
    const NamedConstant* GetConstant(int n) const;
    int GetCount() const { return static_cast<int>(constants.size()); }

    std::string fileName = "Constants.ini";
    std::vector<NamedConstant> constants;
};
