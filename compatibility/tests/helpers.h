#pragma once
// Reading 2.x model texts in memory, and the scanner's tokens of a text.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "compatibility/oldmodel.h"
#include "compatibility/reader.h"

namespace compatibility::testing {

// Parses text as the file "mem.sf3" of a model of that type and arguments.
inline OldModelGraph ParseText(const std::string& text, const std::string& arguments = {},
                               const std::string& dimension = {})
{
    OldModelGraph model(nullptr, "mem.sf3", "mem", arguments, dimension);
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    if (text.empty()) f = std::tmpfile();
    model.ParseStream(f, "mem.sf3");
    std::fclose(f);
    model.parsed = 1;
    return model;
}

struct Token {
    int token;
    std::string text;
    int line;
    bool operator==(const Token&) const = default;
};

inline std::vector<Token> Scan(const std::string& text, bool connectionMode = false)
{
    ReaderContext ctx;
    ctx.connectionMode = connectionMode;
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    ctx.stream = f;
    void* scanner = nullptr;
    ScannerCreate(ctx, &scanner);
    std::vector<Token> out;
    Sem value{};
    while (int t = ScannerNext(&value, scanner)) out.push_back({t, ctx.S(value.t), ctx.line});
    ScannerDestroy(scanner);
    std::fclose(f);
    return out;
}

}  // namespace compatibility::testing
