#pragma once
// Named text values of the C-code generator and the replacement of
// "%NAME%" in texts by their values.

#include <string>
#include <vector>

struct CCodeToken {
    std::string name;
    std::string value;
};

// Names are unique and compared byte by byte; a lookup takes the first
// equal name.
class CCodeTokenList {
public:
    // Sets or replaces; the number of tokens afterwards.
    int Set(const std::string& name, const std::string& value);
    void Remove(const std::string& name);
    void Clear() { tokens_.clear(); }
    const CCodeToken* Find(const std::string& name) const;
    int Count() const { return static_cast<int>(tokens_.size()); }
    const std::vector<CCodeToken>& Tokens() const { return tokens_; }

private:
    std::vector<CCodeToken> tokens_;
};

// A text whose tokens refer to each other without end is cut off: at most
// this many replacements per text, and no result longer than this.
inline constexpr int kMaxTokenReplacements = 10000;
inline constexpr std::size_t kMaxSubstitutedLength = std::size_t{16} << 20;

// Replaces every known %NAME% of `text`, then searches the new text again
// from the last place that is final (values may hold tokens themselves).
// Unknown names and "%%" stay as written. 1, or 0 when the bounds above cut
// the replacement short (`result` then holds the text reached so far).
int SubstituteTokens(const CCodeTokenList& tokens, const std::string& text, std::string& result);

// As SubstituteTokens, but every value put in is passed through `quote`
// first and is not searched again (its own tokens are replaced before it is
// quoted), so that a value cannot change the structure of the text around
// it. Used for command lines that must go through a shell.
int SubstituteTokensQuoted(const CCodeTokenList& tokens, const std::string& text,
                           std::string (*quote)(const std::string&), std::string& result);

// What a line of a template holds that looks like a token written wrongly,
// one text each (empty for a sound line). The line is copied as
// SubstituteTokens gives it all the same, as described: an unknown name
// stays as written. Told are a name between two percent signs that is no
// token (other than a printf conversion, as "%d%%" pairs them), a '%' before a token's name (or the start of one at the line's
// end) without its closing '%', a token's name directly before a '%' that
// opens nothing. Other percent signs (formats of printf, the modulo
// operator) are text.
// `unknown`, when given, gains the names written as tokens that are no
// tokens (left unreplaced in the line).
std::vector<std::string> TemplateLineSlips(const CCodeTokenList& tokens, const std::string& line,
                                           std::vector<std::string>* unknown = nullptr);
