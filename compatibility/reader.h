#pragma once
// State of one file's parse, shared by the scanner, the parser and its
// actions. Nothing here outlives the parse of one file, so conversions on
// different threads never meet.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "compatibility/oldmodel.h"

namespace compatibility {

// The value of a grammar symbol: a text (an index into the parse's text
// pool, 0 being the shared empty text) and a point.
struct Sem {
    int t;
    int x;
    int y;
};

// A failure of the scanner itself (buffer limit, read error): the parse of
// the file ends with a message instead of ending the process.
struct ScannerFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ReaderContext {
    OldModelGraph* model = nullptr;
    GraphConnection connection;
    std::vector<Declarator> pending;
    bool connectionMode = false;
    int line = 1;
    int pendingLines = 0;  // line ends consumed, counted at the next token
    std::string fileName;
    std::FILE* stream = nullptr;
    bool endOfText = false;
    std::string scannerFailure;  // set when the scanner failed  // a Ctrl-Z was met: the rest of the file is ignored
    // The names the model declares, with the line of each and whether it
    // is a parameter; the targets of assignments; the equations written,
    // for one given twice.
    // Looked up by name, so that a file of a million declarations reads in
    // time in proportion to its size.
    struct Name {
        int line;
        bool parameter;
    };
    std::unordered_map<std::string, Name> declared;
    std::vector<std::pair<std::string, int>> assigned;  // left of ":="
    std::unordered_map<std::string, int> equations;     // each with its first line
    bool parameterSection = false;
    bool parseFailed = false;
    std::vector<std::string> pool{std::string()};
    std::vector<int> freeSlots;  // texts already used up, for reuse

    int New(std::string text)
    {
        if (!freeSlots.empty()) {
            int i = freeSlots.back();
            freeSlots.pop_back();
            pool[static_cast<std::size_t>(i)] = std::move(text);
            return i;
        }
        pool.push_back(std::move(text));
        return static_cast<int>(pool.size() - 1);
    }
    // A text that no symbol holds any more; its slot is reused, so a long
    // file needs memory for the texts still being built, not for every
    // token it had.
    void Release(int i)
    {
        if (i == 0) return;
        std::string().swap(pool[static_cast<std::size_t>(i)]);
        freeSlots.push_back(i);
    }
    // Replaces a token's text by a text made from it.
    template <typename F>
    int Remake(int i, F make)
    {
        std::string text = make(S(i));
        Release(i);
        return New(std::move(text));
    }
    const std::string& S(int i) const { return pool[static_cast<std::size_t>(i)]; }
    // The text of a, made writable (the shared empty text is never changed).
    std::string& W(int& a)
    {
        if (a == 0) a = New({});
        return pool[static_cast<std::size_t>(a)];
    }
    void Report(const char* message) const { ReportConversionError(message, line, fileName); }
    void ReportAt(const std::string& message, int at) const { ReportConversionError(message.c_str(), at, fileName); }
    // A declared name: a second declaration of it is reported.
    void Declare(const std::string& name, bool parameter);
    // After a parse without error: values assigned to parameters, reported
    // with their lines.
    void CheckAssignments() const;
};

// Longest single token the scanner holds (a comment or a name); beyond it
// the parse of the file ends with a message.
inline constexpr std::size_t kMaxTokenBytes = 1 << 18;

// Runs the parser over ctx.stream; 0 when the text was accepted.
int RunParser(ReaderContext& ctx);

// Scanner interface for the parser and the tests.
int ScannerCreate(ReaderContext& ctx, void** scanner);
void ScannerDestroy(void* scanner);
int ScannerNext(Sem* value, void* scanner);  // the next token, 0 at the end

// The dimension or argument expression as R153 gives it: an integer
// expression over the model's argument names becomes its value; ok false
// when a name-bearing expression cannot be evaluated.
std::string SubstituteArgumentExpression(const std::string& text,
                                         const std::vector<std::pair<std::string, int>>& names, bool& ok);

}  // namespace compatibility
