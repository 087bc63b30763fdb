#include "simulator/codegen/ccodetoken.h"

int CCodeTokenList::Set(const std::string& name, const std::string& value)
{
    for (CCodeToken& token : tokens_)
        if (token.name == name) {
            token.value = value;
            return Count();
        }
    tokens_.push_back({name, value});
    return Count();
}

void CCodeTokenList::Remove(const std::string& name)
{
    for (auto it = tokens_.begin(); it != tokens_.end(); ++it)
        if (it->name == name) {
            tokens_.erase(it);
            return;
        }
}

const CCodeToken* CCodeTokenList::Find(const std::string& name) const
{
    for (const CCodeToken& token : tokens_)
        if (token.name == name) return &token;
    return nullptr;
}

int SubstituteTokens(const CCodeTokenList& tokens, const std::string& text, std::string& result)
{
    result = text;
    std::size_t from = 0;  // everything before it is final
    int replacements = 0;
    for (;;) {
        const std::size_t open = result.find('%', from);
        if (open == std::string::npos) return 1;
        const std::size_t close = result.find('%', open + 1);
        if (close == std::string::npos) return 1;
        const CCodeToken* token = tokens.Find(result.substr(open + 1, close - open - 1));
        if (!token) {
            // The closing sign may open the next token.
            from = close;
            continue;
        }
        if (++replacements > kMaxTokenReplacements) return 0;
        const std::string pattern = "%" + token->name + "%";
        // Every use of the token is replaced in one pass over the text into
        // a new one: replacing each in place moved the rest of the text each
        // time, which took minutes for a token that doubles itself.
        std::string next;
        next.reserve(result.size());
        next.append(result, 0, from);
        std::size_t at = from;
        for (std::size_t found = result.find(pattern, at); found != std::string::npos;
             found = result.find(pattern, at)) {
            next.append(result, at, found - at);
            if (next.size() + token->value.size() + (result.size() - found - pattern.size()) > kMaxSubstitutedLength)
                return 0;
            next += token->value;
            at = found + pattern.size();
        }
        next.append(result, at, std::string::npos);
        result.swap(next);
    }
}

int SubstituteTokensQuoted(const CCodeTokenList& tokens, const std::string& text,
                           std::string (*quote)(const std::string&), std::string& result)
{
    result.clear();
    std::size_t from = 0;
    int ok = 1;
    for (;;) {
        const std::size_t open = text.find('%', from);
        const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        if (close == std::string::npos) {
            result.append(text, from, std::string::npos);
            return ok;
        }
        const CCodeToken* token = tokens.Find(text.substr(open + 1, close - open - 1));
        if (!token) {
            result.append(text, from, close - from);
            from = close;
            continue;
        }
        std::string value;
        if (!SubstituteTokens(tokens, token->value, value)) ok = 0;
        result.append(text, from, open - from);
        result += quote(value);
        if (result.size() > kMaxSubstitutedLength) return 0;
        from = close + 1;
    }
}

namespace {

bool IsNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether `name` could be a token's: letters, digits and '_', not empty.
bool LooksLikeName(const std::string& name)
{
    if (name.empty()) return false;
    for (char c : name)
        if (!IsNameCharacter(c)) return false;
    return true;
}

// Whether a name between two percent signs is the conversion of a printf
// format (as "%d%%" or "%lu%s" pair their signs): length modifiers and one
// conversion letter.
bool IsFormatConversion(const std::string& name)
{
    std::size_t at = 0;
    while (at < name.size() && std::string("hlLqjzt").find(name[at]) != std::string::npos) ++at;
    return at + 1 == name.size() && std::string("diouxXeEfFgGaAcspn").find(name[at]) != std::string::npos;
}

// The known name that `run` begins with, or that begins with `run` when
// `run` reaches the line's end (a token cut there); empty when there is
// none.
std::string KnownNameAtStart(const CCodeTokenList& tokens, const std::string& run, bool atLineEnd)
{
    for (const CCodeToken& token : tokens.Tokens()) {
        if (token.name.empty() || !LooksLikeName(token.name)) continue;
        if (run.compare(0, token.name.size(), token.name) == 0) return token.name;
        if (atLineEnd && token.name.compare(0, run.size(), run) == 0) return token.name;
    }
    return std::string();
}

// The known name that ends `run` (the name characters before a '%').
std::string KnownNameAtEnd(const CCodeTokenList& tokens, const std::string& run)
{
    for (const CCodeToken& token : tokens.Tokens())
        if (!token.name.empty() && LooksLikeName(token.name) && run.size() >= token.name.size() &&
            run.compare(run.size() - token.name.size(), token.name.size(), token.name) == 0)
            return token.name;
    return std::string();
}

}  // namespace

std::vector<std::string> TemplateLineSlips(const CCodeTokenList& tokens, const std::string& line,
                                           std::vector<std::string>* unknown)
{
    std::vector<std::string> slips;
    // A '%' that belongs to no token: the name characters on either side
    // may be a token's that lost a sign.
    // `closing`: the sign closed a name before (only a name after it can
    // make it an opening one).
    auto lone = [&](std::size_t at, bool closing) {
        std::size_t before = at;
        while (before > 0 && IsNameCharacter(line[before - 1])) --before;
        const std::string left = line.substr(before, at - before);
        if (const std::string name = KnownNameAtEnd(tokens, left); !name.empty())
            slips.push_back("\"" + name + "%\" closes a token that no '%' opens (\"%" + name + "%\" expected)");
        std::size_t after = at + 1;
        while (after < line.size() && IsNameCharacter(line[after])) ++after;
        const std::string right = line.substr(at + 1, after - at - 1);
        const bool atEnd = after == line.size();
        if (closing && right.empty()) return;
        if (const std::string name = KnownNameAtStart(tokens, right, atEnd); !name.empty())
            slips.push_back("\"%" + right + "\" opens a token that is not closed (\"%" + name + "%\" expected)");
    };
    std::size_t from = 0;
    bool closing = false;  // whether the sign at `from` closed a name
    for (;;) {
        const std::size_t open = line.find('%', from);
        if (open == std::string::npos) break;
        const bool wasClosing = closing && open == from;
        const std::size_t close = line.find('%', open + 1);
        if (close == std::string::npos) {
            lone(open, wasClosing);
            break;
        }
        const std::string name = line.substr(open + 1, close - open - 1);
        if (tokens.Find(name)) {
            from = close + 1;
            closing = false;
            continue;
        }
        if (LooksLikeName(name) && !IsFormatConversion(name)) {
            slips.push_back("\"%" + name + "%\" is no token; it is written as it stands");
            if (unknown) unknown->push_back(name);
        } else
            lone(open, wasClosing);
        // The closing sign may open the next token.
        from = close;
        closing = true;
    }
    return slips;
}
