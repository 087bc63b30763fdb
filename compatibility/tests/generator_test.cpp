// Sentences generated from the grammar as the parser generator reports it:
// each sentence is written as text, scanned back to the same tokens, and
// must be accepted by the parser without a message.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>

#include "compatibility/tests/helpers.h"
#include "parser.hpp"
#include "platform/testhosts.h"

namespace compatibility::testing {
namespace {

// Tests the old-model scanner and parser with random input, in two ways. The first reads the
// generator's report into numbered rules, derives token sentences from class_def, spells them out,
// and compares the scanned tokens and the parser's messages with what was derived. The second
// grows expression trees that carry source and expected text side by side, and compares the
// converted equations. Rule counts pass from one seed to the next, so a failing sentence comes
// back only when the seeds before it run too.
struct Grammar {
    std::vector<std::pair<std::string, std::vector<std::string>>> rules;  // index = rule number
    // Rule numbers in ascending order for each left side. A symbol that is no key here counts as a
    // terminal.
    std::map<std::string, std::vector<int>> byLhs;
};

Grammar ReadGrammar()
{
    Grammar g;
    // A report that cannot be opened gives no lines, so the grammar comes back empty and both
    // tests that read it fail on its size.
    std::ifstream in(COMPATIBILITY_GRAMMAR_REPORT);
    std::string line;
    bool inGrammar = false;
    std::string lhs;
    // Takes "   12 a: b c" apart into 12, "a" and "b c". The blank after the colon is optional, so
    // a rule with nothing on its right still matches.
    std::regex first(R"(^\s*(\d+) (\S+): ?(.*)$)");
    // An alternative such as "   13  | d" names no left side; it belongs to the lhs kept from the
    // last full rule.
    std::regex alt(R"(^\s*(\d+)\s+\| ?(.*)$)");
    while (std::getline(in, line)) {
        if (line == "Grammar") {
            inGrammar = true;
            continue;
        }
        if (!inGrammar) continue;
        if (line.rfind("Terminals", 0) == 0) break;
        std::smatch m;
        std::string body;
        int number = -1;
        if (std::regex_match(line, m, first)) {
            number = std::stoi(m[1]);
            lhs = m[2];
            body = m[3];
        } else if (std::regex_match(line, m, alt)) {
            number = std::stoi(m[1]);
            body = m[2];
        } else {
            continue;
        }
        std::vector<std::string> rhs;
        std::istringstream words(body);
        for (std::string w; words >> w;) {
            // The marks for an empty right side are dropped, so such a rule has an empty vector
            // and expands to no tokens.
            if (w != "ε" && w != "%empty") rhs.push_back(w);
        }
        // The vector index serves as the rule number, so rules must come as 0, 1, 2 without a gap.
        // Otherwise the whole grammar is given up rather than returned with shifted numbers.
        if (static_cast<int>(g.rules.size()) != number) return {};
        g.rules.emplace_back(lhs, rhs);
        g.byLhs[lhs].push_back(number);
    }
    return g;
}

// The spellings Write chooses from for each token. A terminal of the grammar without an entry
// makes at() throw there, so a new token needs a line here.
const std::map<std::string, std::vector<std::string>>& Lexemes()
{
    static const std::map<std::string, std::vector<std::string>> table = {
        {"TK_OR", {"or"}}, {"TK_AND", {"and"}}, {"TK_NOT", {"not"}}, {"TK_PLUS", {"+"}}, {"TK_MIN", {"-"}},
        {"TK_MULT", {"*"}}, {"TK_DIV", {"/"}}, {"TK_IDIV", {"div"}}, {"TK_MOD", {"mod", "%"}},
        {"TK_POW", {"^"}}, {"TK_IS", {"="}}, {"TK_EQ", {"=="}}, {"TK_NE", {"<>", "=/="}}, {"TK_LT", {"<"}},
        {"TK_LE", {"<="}}, {"TK_GT", {">"}}, {"TK_GE", {">="}}, {"TK_OPEN", {"("}}, {"TK_CLOSE", {")"}},
        {"TK_COMMA", {","}}, {"TK_BACKQUOTE", {"`"}}, {"TK_LEFTBRACKET", {"["}}, {"TK_RIGHTBRACKET", {"]"}},
        {"TK_SEMICOLON", {";"}}, {"TK_COLON", {":"}}, {"TK_UPTO", {".."}}, {"TK_SINGLEPORTCON", {"--"}},
        {"TK_LEFTSINGLESIGNALCON", {":-"}}, {"TK_RIGHTSINGLESIGNALCON", {"-:"}}, {"TK_ASSIGN", {":="}},
        {"TK_LEFTMULTISIGNALCON", {":="}}, {"TK_RIGHTMULTISIGNALCON", {"=:"}}, {"TK_CAUSALSTROKE", {"|"}},
        {"TK_LEFTSINGLEBONDCON", {"<-"}}, {"TK_RIGHTMULTIBONDCON", {"=>"}}, {"TK_MULTICONTAIL", {"="}},
        {"TK_LEFTMULTIBONDCON", {"<="}}, {"TK_RIGHTSINGLEBONDCON", {"->"}},
        {"TK_REAL_CONSTANT", {"1.5", ".25", "3.", "1e3", "2.5E-2", "0.1234567890123456789"}},
        {"TK_SEL_EFFORT", {".e"}}, {"TK_SEL_FLOW", {".f"}}, {"TK_DIGIT", {"7", "12", "0"}},
        {"TK_UNDEFINEDNAME", {"x", "v1", "time", "t", "Gain_2", "1j", "2nd", "min", "!p"}},
        {"TK_COMMENT", {"# note", "#", "# a # b"}}, {"TK_NL", {"\n", "\r\n"}},
        {"TK_GRAPHINFO_MAIN", {"!gri_main"}}, {"TK_GRAPHINFO_BOND", {"!gri_bond"}},
        {"TK_TRUE", {"true", "!T"}}, {"TK_FALSE", {"false", "!F"}}, {"TK_CLASS", {"class"}},
        {"TK_BOND", {"bond"}}, {"TK_GRAPH", {"graph"}}, {"TK_VERSION", {"version"}},
        {"TK_INTERFACE", {"interface"}}, {"TK_PARAMETERS", {"parameters"}}, {"TK_SUBCLASSES", {"subclasses"}},
        {"TK_VARIABLES", {"variables"}}, {"TK_CONNECTIONS", {"connections"}}, {"TK_SIGNALS", {"signals"}},
        {"TK_EQUATIONS", {"equations"}}, {"TK_ANY", {"any"}}, {"TK_PORTS", {"ports"}},
        {"TK_INPUTS", {"inputs"}}, {"TK_OUTPUTS", {"outputs"}}, {"TK_IF", {"if"}}, {"TK_FI", {"fi"}},
        {"TK_ELSEIF", {"elseif"}}, {"TK_THEN", {"then"}}, {"TK_ELSE", {"else"}},
        {"TK_ORIENTATION", {"orientation"}}, {"TK_CAUSALITY", {"causality"}},
        {"TK_RESTRICTIONS", {"restrictions"}}, {"TK_FIXED", {"fixed"}}, {"TK_PREFERRED", {"preferred"}},
        {"TK_CONSTRAINT", {"constraint"}}, {"TK_INDIFFERENT", {"indifferent"}}, {"TK_EFFORT", {"effort"}},
        {"TK_FLOW", {"flow"}}, {"TK_ONE_EFFORT", {"1_effort"}}, {"TK_ONE_FLOW", {"1_flow"}},
        {"TK_SAME", {"same"}}, {"TK_IN", {"in"}}, {"TK_OUT", {"out"}}, {"TK_EQUAL", {"equal"}},
        {"TK_NOTEQUAL", {"notequal"}}, {"TK_REAL", {"real"}}, {"TK_STRING", {"string"}},
        {"TK_SAMPLETIME", {"sampletime"}},
    };
    return table;
}

// Tokens the scanner gives only in one mode.
const std::set<std::string> kEquationOnly = {"TK_IS", "TK_LE", "TK_ASSIGN"};
// Three of these share their text with the equation tokens: "=", "<=" and ":=". The text alone
// cannot tell them apart, so a sentence holding a token of the wrong mode would scan back
// differently.
const std::set<std::string> kConnectionOnly = {"TK_MULTICONTAIL", "TK_LEFTMULTIBONDCON", "TK_RIGHTSINGLEBONDCON",
                                               "TK_LEFTMULTISIGNALCON"};

// Derives random sentences from the grammar. It keeps references to the grammar and the counts, so
// both must outlive it; the random engine and the set of used rules are its own.
class Generator {
public:
    Generator(const Grammar& g, unsigned seed, std::map<int, int>& counts) : g_(g), random_(seed), counts_(counts)
    {
        // Must run before the first Sentence, because RuleHeight looks up every nonterminal with
        // at().
        Heights();
    }

    // A random derivation of class_def; beyond the depth budget the
    // shortest rule of each symbol is taken so that it ends.
    std::vector<std::string> Sentence(int budget)
    {
        std::vector<std::string> out;
        // RulesUsed tells of the latest sentence alone, while counts_ goes on adding up.
        used_.clear();
        Expand("class_def", 0, budget, out);
        return out;
    }

    // Handed to Write, so that the choice of spellings and blanks follows from the same seed as
    // the derivation.
    std::mt19937& Random() { return random_; }
    const std::set<int>& RulesUsed() const { return used_; }

private:
    bool Terminal(const std::string& s) const { return g_.byLhs.count(s) == 0; }

    // Finds the least derivation height of each nonterminal by repeated passes until nothing
    // changes. Terminals count as 0: with "a: TK_X" and "b: a TK_Y", a gets 1 and b gets 2.
    // Heights can only fall once set, so the passes end.
    void Heights()
    {
        bool changed = true;
        while (changed) {
            changed = false;
            for (const auto& [lhs, rhs] : g_.rules) {
                if (lhs == "$accept") continue;
                int h = 0;
                bool known = true;
                for (const auto& s : rhs) {
                    if (Terminal(s)) continue;
                    auto it = height_.find(s);
                    if (it == height_.end()) {
                        // A symbol without a height yet puts the rule off to a later pass; a
                        // recursive rule thus waits until another rule has given its symbol a
                        // height.
                        known = false;
                        break;
                    }
                    h = std::max(h, it->second);
                }
                if (!known) continue;
                auto it = height_.find(lhs);
                if (it == height_.end() || it->second > h + 1) {
                    height_[lhs] = h + 1;
                    changed = true;
                }
            }
        }
    }

    int RuleHeight(int rule) const
    {
        int h = 0;
        for (const auto& s : g_.rules[static_cast<std::size_t>(rule)].second) {
            if (!Terminal(s)) h = std::max(h, height_.at(s));
        }
        return h + 1;
    }

    // Expands depth first and left to right, appending terminals to out. So out.back() is the
    // token directly before the symbol at hand, which the comment_line case relies on.
    void Expand(const std::string& symbol, int depth, int budget, std::vector<std::string>& out)
    {
        if (Terminal(symbol)) {
            out.push_back(symbol);
            return;
        }
        // Expressions nest on their own budget, so that deep declarations
        // are reached without expressions growing without end.
        bool expression = symbol == "expr";
        if (expression) ++expressionDepth_;
        const auto& choices = g_.byLhs.at(symbol);
        int rule;
        // The rule number is fixed here, so it has to follow the grammar whenever rules are added
        // or removed before it.
        if (symbol == "comment_line" && (out.empty() || out.back() == "TK_NL")) {
            // An empty comment there would make a blank line, which the
            // scanner skips.
            rule = 199;
        } else if (depth < budget && expressionDepth_ <= 3) {
            // Rules met less often so far are preferred, so that every rule
            // is reached, the deep ones too.
            std::vector<double> weights;
            // The weight is 1 / (1 + n)^2: a rule not yet used weighs 1, one used once 0.25, one
            // used nine times 0.01. The distribution yields a position in choices, not a rule
            // number.
            for (int c : choices) weights.push_back(1.0 / ((1.0 + counts_[c]) * (1.0 + counts_[c])));
            rule = choices[std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(random_)];
        } else {
            // The symbols in the lowest rule are all lower than the symbol it replaces, so the
            // recursion runs out. On a tie the rule with the smaller number wins.
            rule = *std::min_element(choices.begin(), choices.end(),
                                     [&](int a, int b) { return RuleHeight(a) < RuleHeight(b); });
        }
        used_.insert(rule);
        // Counted before the recursion, so the same symbol nested inside already finds this rule
        // less likely.
        ++counts_[rule];
        for (const auto& s : g_.rules[static_cast<std::size_t>(rule)].second) Expand(s, depth + 1, budget, out);
        // Undone on the way out, so the limit is on nesting and not on the number of expressions
        // side by side.
        if (expression) --expressionDepth_;
    }

    const Grammar& g_;
    std::mt19937 random_;
    std::map<std::string, int> height_;
    std::set<int> used_;
    // Owned by the caller and shared by successive generators. It also counts rules of sentences
    // that Write later turns down, so it is no record of what was parsed.
    std::map<int, int>& counts_;
    int expressionDepth_ = 0;
};

// The text of a token sentence, or empty when the scanner could not give
// those tokens (a token of the other mode, a real number inside brackets, a
// line end that would make a blank line).
std::string Write(const std::vector<std::string>& tokens, std::mt19937& random)
{
    // One bond token anywhere puts the whole sentence in connection mode. The test decides the
    // mode for Scan in the same way, and the two must agree.
    bool connection = std::find(tokens.begin(), tokens.end(), "TK_BOND") != tokens.end();
    bool index = false;
    bool lineStart = true;
    std::string text;
    for (const auto& t : tokens) {
        if ((connection ? kEquationOnly : kConnectionOnly).count(t)) return {};
        if (t == "TK_REAL_CONSTANT" && index) return {};
        // lineStart begins as true, so a sentence that opens with a line end is turned down too.
        if (t == "TK_NL" && lineStart) return {};
        if (t == "TK_LEFTBRACKET") index = true;
        // A flag and not a depth: in p[q[1], 2] it is already off after the inner bracket, as the
        // scanner leaves its bracket state there as well.
        if (t == "TK_RIGHTBRACKET") index = false;
        const auto& choices = Lexemes().at(t);
        const std::string& lexeme = choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)];
        text += lexeme;
        lineStart = t == "TK_NL";
        // Blanks keep neighbours apart ("-" "-" is not "--"); a comment
        // runs to the line end, so nothing but the line end follows it.
        if (t != "TK_COMMENT" && t != "TK_NL") text += random() % 4 == 0 ? "\t" : " ";
    }
    return text;
}

// Gives a token's name from the report's list of terminals, which is read on the first call and
// kept. An unknown number comes back as digits, so it shows up as a mismatch in the comparison.
std::string TokenName(int token)
{
    static std::map<int, std::string> names;
    if (names.empty()) {
        std::ifstream in(COMPATIBILITY_GRAMMAR_REPORT);
        std::string line;
        // An entry such as "    TK_X (300) 4 9" gives 300 and "TK_X"; the numbers after the
        // parentheses are ignored.
        std::regex entry(R"(^\s*(\w+) \((\d+)\).*$)");
        bool terminals = false;
        while (std::getline(in, line)) {
            if (line.rfind("Terminals", 0) == 0) terminals = true;
            // The entries from here on are not tokens, and their numbers must not get into the
            // table.
            if (line.rfind("Nonterminals", 0) == 0) break;
            std::smatch m;
            if (terminals && std::regex_match(line, m, entry)) names[std::stoi(m[2])] = m[1];
        }
    }
    auto it = names.find(token);
    return it == names.end() ? std::to_string(token) : it->second;
}

TEST(Generator, ReadsTheWholeGrammar)
{
    Grammar g = ReadGrammar();
    ASSERT_EQ(g.rules.size(), 261u);  // R1 to R260 after the start rule
    // These samples fail when rule numbers shift, a sign that the number fixed in Expand needs a
    // look as well.
    EXPECT_EQ(g.rules[153].first, "new_expr");
    EXPECT_EQ(g.rules[235].second, (std::vector<std::string>{"expr", "infix_expr_operator", "expr"}));
    EXPECT_EQ(TokenName(TK_NL), "TK_NL");
}

TEST(Generator, SentencesScanBackAndParse)
{
    Grammar g = ReadGrammar();
    ASSERT_FALSE(g.rules.empty());
    int parsedCount = 0;
    std::set<int> rulesSeen;
    // Kept outside the loop so that later seeds turn to rules the earlier ones used little; fresh
    // counts each time would leave rare rules to luck.
    std::map<int, int> counts;
    for (unsigned seed = 1; seed <= 1000; ++seed) {
        Generator gen(g, seed, counts);
        // The depth budget runs from 8 to 23: seed 16 gets 8, seed 1 gets 9 and seed 15 gets 23.
        auto tokens = gen.Sentence(8 + static_cast<int>(seed % 16));
        std::string text = Write(tokens, gen.Random());
        // Sentences the scanner could not give back are skipped, so the lower bound on parsedCount
        // below keeps the test from passing on almost nothing.
        if (text.empty()) continue;
        bool connection = std::find(tokens.begin(), tokens.end(), "TK_BOND") != tokens.end();
        std::vector<std::string> scanned;
        for (const auto& t : Scan(text, connection)) scanned.push_back(TokenName(t.token));
        ASSERT_EQ(scanned, tokens) << "seed " << seed << ":\n" << text;

        platform::RecordingMessageHost host;
        OldModelGraph m = ParseText(text);
        // Accepted by the grammar: the only messages are about what the
        // sentence says (an expression over arguments it lacks, a name or
        // equation given twice, a parameter assigned), never the parse.
        for (const auto& message : host.Messages()) {
            bool meaning = false;
            for (const char* start : {"cannot evaluate", "the name '", "the equation '", "the parameter '"})
                meaning = meaning || message.text.rfind(start, 0) == 0;
            ASSERT_TRUE(meaning) << "seed " << seed << ": " << message.text << "\n" << text;
        }
        ++parsedCount;
        // Reached only after the tokens and messages have passed, so a rule counts as seen only
        // through an accepted sentence.
        rulesSeen.insert(gen.RulesUsed().begin(), gen.RulesUsed().end());
    }
    EXPECT_GT(parsedCount, 300);
    // Every rule is met by some accepted sentence.
    std::vector<int> missing;
    // Rule 0 is left out because derivations begin at class_def and do not use the start rule.
    for (int r = 1; r <= 260; ++r) {
        if (!rulesSeen.count(r)) missing.push_back(r);
    }
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// Equations written from random expression trees, each with the text the
// conversion must give for it (operators rewritten, names renamed, reals
// normalised, selectors before indices, the conditional layout), built
// from the tree rather than from the reader's actions.
class ExpressionWriter {
public:
    explicit ExpressionWriter(unsigned seed) : random_(seed) {}

    // Inside brackets the scanner reads no real numbers, so an index
    // holds none.
    std::pair<std::string, std::string> Expression(int depth, bool index = false)
    {
        int kind = depth <= 0 ? Pick(4) : Pick(11);
        switch (kind) {
        case 0: {
            // Since t turns into time, a name that is already time must turn into something else,
            // here _time.
            static const std::pair<const char*, const char*> names[] = {
                {"x", "x"}, {"t", "time"}, {"time", "_time"}, {"min", "_min"}, {"Gain_2", "Gain_2"}, {"2nd", "_2nd"}};
            return names[Pick(6)];
        }
        case 1: {
            if (index) return {"4", "4"};
            // The long real is expected with 14 significant digits, the last one rounded:
            // 0.1234567890123456 gives 0.12345678901235.
            static const std::pair<const char*, const char*> reals[] = {
                {"1.5", "1.5"}, {"2.50", "2.5"}, {".5", "0.5"}, {"1e3", "1000"}, {"3.", "3"},
                {"0.1234567890123456", "0.12345678901235"}, {"1.5E+20", "1.5e+20"}};
            return reals[Pick(7)];
        }
        case 2: {
            std::string n = std::to_string(Pick(100));
            return {n, n};
        }
        case 3:
            return Pick(2) ? std::pair<std::string, std::string>{"true", "true"}
                           : std::pair<std::string, std::string>{"!F", "false"};
        case 4: {
            static const std::pair<const char*, const char*> ops[] = {
                {"or", " or "}, {"and", " and "}, {"==", " == "}, {"<>", " <> "}, {"=/=", " <> "}, {"<", " < "},
                {"<=", " <= "}, {">", " > "},   {">=", " >= "},   {"+", " + "},   {"-", " - "},     {"*", " * "},
                {"/", " / "},   {"%", " mod "}, {"mod", " mod "}, {"div", " div "}, {"^", "^"}};
            // Separate statements fix the order of the random draws; inside one expression the
            // compiler could choose it, and a seed would not mean the same tree everywhere.
            auto a = Expression(depth - 1, index);
            auto b = Expression(depth - 1, index);
            const auto& op = ops[Pick(17)];
            // No parentheses are added, so the parser may group operators differently from the
            // tree. That does no harm, as only the order of the text is compared.
            return {a.first + " " + op.first + " " + b.first, a.second + op.second + b.second};
        }
        case 5: {
            static const std::pair<const char*, const char*> prefixes[] = {{"not", "not "}, {"-", "-"}, {"+", "+"}};
            auto a = Expression(depth - 1, index);
            const auto& p = prefixes[Pick(3)];
            // The blank in the source keeps two minus signs from scanning as "--". The expected
            // text has none after a sign, so "- - x" must give "--x".
            return {std::string(p.first) + " " + a.first, p.second + a.second};
        }
        case 6: {
            auto a = Expression(depth - 1, index);
            return {"( " + a.first + " )", "(" + a.second + ")"};
        }
        case 7: {
            auto a = Expression(depth - 1, index);
            auto b = Expression(depth - 1, index);
            return {"sin(" + a.first + ", " + b.first + ")", "sin(" + a.second + ", " + b.second + ")"};
        }
        case 8: {
            // An index with a range and a selector after it.
            auto a = Expression(depth - 1, true);
            const char* sel = Pick(2) ? ".e" : ".f";
            // The range comes first: after a nested "]" the scanner is back
            // in its normal state, where "1..3" would read as two reals.
            return {"p[1..3, " + a.first + "]" + sel, std::string("p") + sel + "[1..3, " + a.second + "]"};
        }
        case 9: {
            auto c = Expression(depth - 1, index);
            auto a = Expression(depth - 1, index);
            auto b = Expression(depth - 1, index);
            // The tabs are the same at any nesting, so an if inside a branch is expected with the
            // outer one's indentation.
            return {"if " + c.first + " then " + a.first + " else " + b.first + " fi",
                    "if " + c.second + " then\r\n\t\t\t\t" + a.second + "\r\n\t\t\telse\r\n\t\t\t\t" +
                        b.second + "\r\n\t\t\tend"};
        }
        default: {
            auto a = Expression(depth - 1, true);
            return {"q[" + a.first + "]", "q[" + a.second + "]"};
        }
        }
    }

private:
    // Draws from 0 to n - 1, so n must be at least 1 and match the table length where it indexes a
    // table.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    std::mt19937 random_;
};

TEST(Generator, EquationsConvertAsTheirTreesSay)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        ExpressionWriter writer(seed);
        std::string text = "class e version 1\nequations\n";
        std::string expected = "equations\r\n";
        for (int i = 0; i < 3; ++i) {
            auto left = writer.Expression(1);
            auto right = writer.Expression(4);
            // Even seeds write ":=" and odd ones "="; both are expected to come out as "=".
            bool assign = seed % 2 == 0;
            text += " " + left.first + (assign ? " := " : " = ") + right.first + " # n" + std::to_string(i) + "\n";
            // The comment keeps the blank that followed "#", hence two blanks after "//" in the
            // expected line.
            expected += "\t" + left.second + " = " + right.second + ";\t//  n" + std::to_string(i) + "\r\n";
        }
        platform::RecordingMessageHost host;
        OldModelGraph m = ParseText(text);
        // The streamed part is evaluated only when the assertion fails, so Messages()[0] is not
        // touched on an empty list.
        ASSERT_TRUE(host.Messages().empty()) << host.Messages()[0].text << "\n" << text;
        ASSERT_EQ(m.equationsText, expected) << text;
    }
}

}  // namespace
}  // namespace compatibility::testing
