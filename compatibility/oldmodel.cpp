// Reading one 2.x model: the name table, the argument values and the parse
// of its file.

#include "compatibility/oldmodel.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <optional>

#include "compatibility/reader.h"
#include "platform/cnumbers.h"
#include "platform/messagebox.h"
#include "platform/paths.h"

namespace compatibility {

namespace {

// Turns the file of one old model into converted text fragments and graph structure. Load passes
// over the built-in types and otherwise goes through ParseFile to ParseStream, which reads the
// argument values, empties the text fields and runs the parser on a ReaderContext of its own.
// Names are renamed through a fixed table, and dimension or argument texts are reduced to numbers
// by a small recursive-descent evaluator. Declared names and assignment targets gather in the
// context during the parse and are compared once it has succeeded. Problems are shown in message
// boxes, and the model remains usable after them.
struct NamePair {
    const char* oldName;
    const char* newName;
};

// Ordered; the first match wins (three names stand twice, as they always
// have, which changes nothing).
const NamePair kNameTable[] = {
    {"t", "time"}, {"TP", "transpose"}, {"tdly", "tdelay"}, {"pow2", "sqr"}, {"random", "ran"},
    {"from_file", "data"}, {"table_from_file", "table"}, {"time", "_time"},
    {"event", "_event"}, {"eventup", "_eventup"}, {"eventdown", "_eventdown"}, {"min", "_min"},
    {"max", "_max"}, {"hold", "_hold"}, {"sample", "_sample"}, {"previous", "_previous"},
    {"next", "_next"}, {"det", "_det"}, {"direct", "_direct"}, {"eye", "_eye"},
    {"resint", "_resint"}, {"round", "_round"}, {"msum", "_msum"}, {"cross", "_cross"},
    {"inner", "_inner"}, {"norm", "_norm"}, {"collect", "_collect"}, {"mul", "_mul"},
    {"table", "_table"}, {"rows", "_rows"}, {"columns", "_columns"}, {"trace", "_trace"},
    {"sym", "_sym"}, {"antisym", "_antisym"}, {"inverse", "_inverse"}, {"trunc", "_trunc"},
    {"floor", "_floor"}, {"ceil", "_ceil"}, {"first", "_first"}, {"skew", "_skew"},
    {"event", "_event"}, {"nil", "_nil"}, {"norminf", "_norminf"}, {"eventdown", "_eventdown"},
    {"eventup", "_eventup"}, {"timeevent", "_timeevent"}, {"true", "_true"}, {"false", "_false"},
    {"for", "_for"}, {"while", "_while"}, {"repeat", "_repeat"}, {"return", "_return"},
    {"equal", "_equal"}, {"stopsimulation", "_stopsimulation"}, {"boolean", "_boolean"},
    {"by", "_by"}, {"constants", "_constants"}, {"discrete", "_discrete"}, {"do", "_do"},
    {"end", "_end"}, {"from", "_from"}, {"integer", "_integer"}, {"interesting", "_interesting"},
    {"to", "_to"}, {"type", "_type"}, {"types", "_types"}, {"until", "_until"},
};
// A change in the number of entries stops the build until this count is changed with it.
static_assert(sizeof(kNameTable) / sizeof(kNameTable[0]) == 67);

// Integer expressions over argument names, as dimension and argument texts
// are written: numbers, names, + - * / div mod ^ and parentheses.
class IntegerExpression {
public:
    // Text and names are held by reference, so both must outlive the object. The position is never
    // reset: one object evaluates one text.
    IntegerExpression(const std::string& text, const std::vector<std::pair<std::string, int>>& names)
        : s_(text), names_(names)
    {
    }

    // The whole text has to be used up. "2 3" gives nothing, because the 3 is left over after the
    // first number.
    std::optional<std::int64_t> Evaluate()
    {
        auto v = Sum();
        Blanks();
        if (!v || pos_ != s_.size()) return std::nullopt;
        return v;
    }

private:
    // Operands are kept near 32 bits while the arithmetic runs in 64, so a product cannot overflow
    // before this check sees it.
    static bool Fits(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

    void Blanks()
    {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }

    // Consumes w if it comes next, after blanks. An operator made of letters must end there too,
    // so "mod" is not taken from the start of "model". A number needs a blank before div or mod,
    // since Atom refuses digits that run into a letter.
    bool Word(const char* w)
    {
        Blanks();
        std::size_t n = std::strlen(w);
        if (s_.compare(pos_, n, w) != 0) return false;
        bool alpha = std::isalpha(static_cast<unsigned char>(w[0])) != 0;
        if (alpha && pos_ + n < s_.size() &&
            (std::isalnum(static_cast<unsigned char>(s_[pos_ + n])) || s_[pos_ + n] == '_'))
            return false;
        pos_ += n;
        return true;
    }

    // Lowest precedence. Looping instead of recursing groups from the left: 9 - 3 - 2 is (9 - 3) -
    // 2 = 4.
    std::optional<std::int64_t> Sum()
    {
        auto v = Product();
        while (v) {
            if (Word("+")) {
                auto r = Product();
                if (!r) return std::nullopt;
                v = *v + *r;
            } else if (Word("-")) {
                auto r = Product();
                if (!r) return std::nullopt;
                v = *v - *r;
            } else {
                break;
            }
            if (!Fits(*v)) return std::nullopt;
        }
        return v;
    }

    std::optional<std::int64_t> Product()
    {
        auto v = Power();
        while (v) {
            if (Word("*")) {
                auto r = Power();
                if (!r) return std::nullopt;
                v = *v * *r;
            } else if (Word("/")) {
                auto r = Power();
                // This division must come out even: 6 / 2 is 3, but 7 / 2 gives no value, so the
                // caller keeps the text instead of a rounded number.
                if (!r || *r == 0 || *v % *r != 0) return std::nullopt;
                v = *v / *r;
            } else if (Word("div")) {
                auto r = Power();
                if (!r || *r == 0) return std::nullopt;
                // Division here drops the fraction towards zero: 7 div 2 is 3 and -7 div 2 is -3.
                // The remainder below takes the sign of the left operand, so -7 mod 2 is -1.
                v = *v / *r;
            } else if (Word("mod")) {
                auto r = Power();
                if (!r || *r == 0) return std::nullopt;
                v = *v % *r;
            } else {
                break;
            }
            if (!Fits(*v)) return std::nullopt;
        }
        return v;
    }

    std::optional<std::int64_t> Power()
    {
        auto v = Unary();
        if (v && Word("^")) {
            // Recursing on the right side groups from the right: 2^3^2 is 2^9 = 512. A negative
            // exponent has no integer result and is refused.
            auto e = Power();
            if (!e || *e < 0) return std::nullopt;
            std::int64_t r = 1;
            for (std::int64_t i = 0; i < *e; ++i) {
                r *= *v;
                // Tested at every step, so a large exponent stops early: 2^31 already fails here.
                if (!Fits(r)) return std::nullopt;
                if (r == 0 || r == 1) break;
            }
            v = r;
        }
        return v;
    }

    std::optional<std::int64_t> Unary()
    {
        // Each sign or parenthesis nests one call deeper, and the limit keeps a text of thousands
        // of "(" from using up the stack. This return leaves the counter raised, which does not
        // matter because the missing value ends the evaluation.
        if (++depth_ > 200) return std::nullopt;
        std::optional<std::int64_t> v;
        if (Word("-")) {
            v = Unary();
            if (v) v = -*v;
        } else if (Word("+")) {
            v = Unary();
        } else if (Word("(")) {
            v = Sum();
            // A missing closing parenthesis discards the value, so "(2 + 3" fails as a whole.
            if (v && !Word(")")) v.reset();
        } else {
            v = Atom();
        }
        --depth_;
        return v;
    }

    std::optional<std::int64_t> Atom()
    {
        Blanks();
        std::size_t start = pos_;
        if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
            std::int64_t v = 0;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
                v = v * 10 + (s_[pos_++] - '0');
                // Checked digit by digit, so a very long number is refused before the 64-bit value
                // can overflow.
                if (!Fits(v)) return std::nullopt;
            }
            // A real number or a name that starts with digits is no integer.
            if (pos_ < s_.size() && (std::isalpha(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.' ||
                                     s_[pos_] == '_'))
                return std::nullopt;
            return v;
        }
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) ++pos_;
        if (pos_ == start) return std::nullopt;
        std::string name = s_.substr(start, pos_ - start);
        // Names are compared with their case, and the first entry of a name wins. An unknown name
        // leaves the whole expression without a value.
        for (const auto& [n, value] : names_) {
            if (n == name) return value;
        }
        return std::nullopt;
    }

    const std::string& s_;
    const std::vector<std::pair<std::string, int>>& names_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace

// The table is searched once and the result is not mapped again: "t" becomes "time", although
// "time" itself becomes "_time". Mapping a name twice would therefore give a different name.
std::string MapOldName(const std::string& name)
{
    // A name may not start with a digit, so "3way" becomes "_3way". The junction names 0j and 1j
    // are exempt.
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) {
        if (name == "0j" || name == "1j") return name;
        return "_" + name;
    }
    for (const auto& pair : kNameTable) {
        if (name == pair.oldName) return pair.newName;
    }
    return name;
}

void ReportConversionError(const char* message, int line, const std::string& fileName)
{
    std::string text = platform::StringFormatC("%s\nat line %d of file : %s", message, line, fileName.c_str());
    platform::MessageBox(text.c_str(), "Error", platform::MB_OK);
}

void ReaderContext::Declare(const std::string& name, bool parameter)
{
    // try_emplace leaves an existing entry alone, so the first declaration keeps its line and its
    // parameter flag, and a third one is still reported against the first.
    const auto [at, fresh] = declared.try_emplace(name, Name{line, parameter});
    if (!fresh)
        Report(("the name '" + name + "' is declared twice (also at line " + std::to_string(at->second.line) + ")")
                   .c_str());
}

void ReaderContext::CheckAssignments() const
{
    // A parameter keeps the value the experiment gives it: an assignment to
    // one is a declaration in the wrong section (its "variables" line lost).
    for (const auto& [left, at] : assigned) {
        // The target may carry more than a name, such as an index: "x[2]" is looked up as "x".
        std::size_t end = 0;
        while (end < left.size() && (std::isalnum(static_cast<unsigned char>(left[end])) || left[end] == '_')) ++end;
        const std::string name = left.substr(0, end);
        const auto d = declared.find(name);
        if (d != declared.end() && d->second.parameter)
            ReportAt("the parameter '" + name + "' (declared at line " + std::to_string(d->second.line) +
                         ") is given a value by an assignment",
                     at);
    }
}

// With n = 1, "n + 1" becomes "2". "1.5" has no integer value and is returned as written with ok
// true. "k + 1" with k unknown is also returned as written, but with ok false. Blank text gives an
// empty text with ok true.
std::string SubstituteArgumentExpression(const std::string& text,
                                         const std::vector<std::pair<std::string, int>>& names, bool& ok)
{
    ok = true;
    std::size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    std::size_t e = text.find_last_not_of(" \t");
    std::string trimmed = text.substr(b, e - b + 1);
    bool startsWithDigit = std::isdigit(static_cast<unsigned char>(trimmed[0])) != 0;
    // Plain digits skip the evaluator, so leading zeros and numbers beyond 32 bits come through
    // unchanged.
    if (startsWithDigit && trimmed.find_first_not_of("0123456789") == std::string::npos) return trimmed;
    if (auto v = IntegerExpression(trimmed, names).Evaluate()) {
        return platform::StringFormatC("%d", static_cast<int>(*v));
    }
    // Not an integer expression over the arguments: numbers (a real
    // argument) stay as written; a text with names is reported and kept.
    bool hasName = false;
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(trimmed[i]);
        // A letter behind a digit, an underscore or a dot does not start a word. The operators div
        // and mod do count as words, so "7 div 0" sets ok to false.
        bool startsWord = i == 0 || !(std::isalnum(static_cast<unsigned char>(trimmed[i - 1])) ||
                                      trimmed[i - 1] == '_' || trimmed[i - 1] == '.');
        if ((std::isalpha(c) || c == '_') && startsWord) {
            // The exponent of a real number (1.5e3 is written as 1500) is
            // never met here: reals come out of the reader without letters.
            hasName = true;
            break;
        }
    }
    if (hasName) ok = false;
    return trimmed;
}

OldModelGraph::OldModelGraph(ModelConverter* owner, std::string path, std::string type, std::string arguments,
                             std::string dimension)
    : converter(owner),
      filePath(std::move(path)),
      typeName(std::move(type)),
      argumentText(std::move(arguments)),
      dimensionText(std::move(dimension))
{
}

// The type ignores case, but both texts must agree to the character: "(2,3)" and "(2, 3)" stand
// for two models.
bool OldModelGraph::IsSameModel(const std::string& type, const std::string& arguments,
                                const std::string& dimension) const
{
    return strcasecmp(typeName.c_str(), type.c_str()) == 0 && argumentText == arguments &&
           dimensionText == dimension;
}

// Sets parsed and returns 1 even when the file could not be opened. The model then goes on with
// empty texts, and the conversion still gives a result.
int OldModelGraph::Load()
{
    if (typeName != "0j1" && typeName != "1j1" && typeName != "Splitter") {
        submodels.clear();
        connections.clear();
        argumentNames.clear();
        ParseFile();
    }
    parsed = 1;
    return 1;
}

void OldModelGraph::ReadArgumentValues()
{
    // Values already read are kept. A text shorter than two characters has no pair of parentheses
    // to strip.
    if (!argumentValues.empty() || argumentText.size() < 2) return;
    std::string inner = argumentText.substr(1, argumentText.size() - 2);
    std::size_t i = 0;
    while (i < inner.size()) {
        // Blanks, tabs and commas all separate, and empty pieces are skipped: "(3, 2)" gives 3 and
        // 2.
        std::size_t j = inner.find_first_of(" \t,", i);
        if (j == std::string::npos) j = inner.size();
        if (j > i) {
            std::string piece = inner.substr(i, j - i);
            long v = platform::ParseLongC(piece.c_str());
            // Brought into range before the cast, so that 3000000000 becomes 2147483647 and does
            // not wrap to a negative number.
            if (v > INT32_MAX) v = INT32_MAX;
            if (v < INT32_MIN) v = INT32_MIN;
            argumentValues.push_back(static_cast<int>(v));
        }
        i = j + 1;
    }
}

int OldModelGraph::ParseFile()
{
    std::FILE* stream = std::fopen(platform::ToNativePath(filePath.c_str()).c_str(), "rb");
    if (!stream) {
        platform::MessageBox("Cannot open file", "Error", platform::MB_OK | platform::MB_ICONERROR);
        return 0;
    }
    ParseStream(stream, filePath);
    std::fclose(stream);
    return 1;
}

// The stream stays open and belongs to the caller. The texts are emptied first, so nothing of an
// earlier read remains.
void OldModelGraph::ParseStream(std::FILE* stream, const std::string& fileName)
{
    ReadArgumentValues();
    for (std::string* text : {&commentText, &portText, &inputText, &outputText, &causalityText,
                              &orientationText, &parametersText, &variablesText, &equationsText})
        text->clear();
    ReaderContext ctx;
    ctx.model = this;
    ctx.stream = stream;
    ctx.fileName = fileName;
    // After a parse that broke off, the lists of names and assignments may be incomplete, so they
    // are compared only after success.
    if (RunParser(ctx) == 0 && !ctx.parseFailed) ctx.CheckAssignments();
}

}  // namespace compatibility
