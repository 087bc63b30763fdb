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
