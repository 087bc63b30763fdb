/*
 * Fills one code-generation target from the lines of its section in a targets file, and finds the
 * target's icon on disk. ReadSection lays down default tokens, then hands the lines in order to
 * ReadLine, which splits "KEY = VALUE" and files the value as a token, a command, a single setting
 * or template names. A list of what was already given travels along, so that repeats can be
 * reported with their line. Reading goes on after a bad line: it is passed to the warning
 * callback, or shown in a message box when a token key is malformed. The generator is asked for
 * the working directory and told of a changed submodel name.
 */
#include "simulator/codegen/ccodetarget.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "filehelpers.h"
#include "platform/messagebox.h"
#include "platform/numberfield.h"
#include "simulator/codegen/ccodegenerator.h"
#include "simulator/codegen/keyvaluetext.h"

namespace {

// Names stand here without percent signs, because ReadLine strips them from a "%NAME%" key before
// it sets the token. The two forms must agree for a section's line to override a default.
const char* const kDefaultTokens[][2] = {
    {"VARPREFIX", "xx_"},
    {"FUNCTIONPREFIX", "XX"},
    {"XX_TIME", "time"},
    {"XX_INITIALIZE", "initialize"},
    {"XX_VARIABLE_ARRAY_NAME", "V"},
    {"XX_PARAMETER_ARRAY_NAME", "P"},
    {"XX_CONSTANT_ARRAY_NAME", "C"},
    {"XX_STATE_ARRAY_NAME", "s"},
    {"XX_RATE_ARRAY_NAME", "R"},
    {"XX_MATRIX_ARRAY_NAME", "M"},
    {"XX_UNNAMED_ARRAY_NAME", "U"},
};

// Keys match whatever their case, while token names are compared exactly.
bool KeyIs(const std::string& key, const char* name) { return strcasecmp(key.c_str(), name) == 0; }

}  // namespace

// The target name starts as the section name, so a section without a "targetName" line still has
// one. The generator may be null; both places that use it check first.
CCodeTarget::CCodeTarget(CCodeGenerator* generator, const std::string& sectionName)
    : generator_(generator), sectionName_(sectionName), targetName_(sectionName)
{
}

std::string TargetsFilePlace(const std::string& file, long line)
{
    return "the targets file \"" + file.substr(0, 1000) + "\" at line " + std::to_string(line);
}

void CCodeTarget::ReadSection(const SectionFile::Section& section, const std::string& file, const Warn& warn)
{
    preCommands_.clear();
    postCommands_.clear();
    // Defaults go in before the lines are read, so that a line for the same token wins.
    for (const auto& token : kDefaultTokens) tokens_.Set(token[0], token[1]);
    // Holds three kinds of entry with their line numbers: "%NAME%" for a token, "key=value" for a
    // list line, and the plain key for a single setting. They cannot be confused, since a key
    // never contains "=" and a token's begins with "%".
    std::vector<std::pair<std::string, long>> given;
    for (int i = 0; i < section.lines.GetSize(); ++i)
        ReadLine(static_cast<const char*>(*section.lines[i]), SectionFile::LineNumber(&section, i), file, warn, given);
}

void CCodeTarget::ReadLine(const std::string& line, long number, const std::string& file, const Warn& warn,
                           std::vector<std::pair<std::string, long>>& given)
{
    // Lines the format passes over are said, so that a key misspelt or
    // cut is not lost without a word.
    const auto said = [&](const std::string& what) {
        // The callback is optional, and calling an empty std::function would throw.
        if (warn) warn(number, what);
    };
    const std::string shown = "\"" + line.substr(0, 200) + "\"";
    // The split is at the first "=", so a value may contain more of them: "preCommand = cc -O=2"
    // gives the value "cc -O=2".
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
        said(shown + " holds no \"=\"; a line \"KEY = VALUE\" is expected, and the line is not read");
        return;
    }
    const std::string key = TrimmedText(line.substr(0, equals));
    const std::string raw = TrimmedText(line.substr(equals + 1));
    if (key.empty() || raw.empty()) {
        said(shown + " has " + (key.empty() ? "no key" : "no value") + "; the line is not read");
        return;
    }
    // Both forms are needed further down: tokens and SubmodelSelection use the raw text with its
    // quotes, the other settings the unquoted one.
    const std::string value = UnquotedText(raw);

    if (key[0] == '%') {
        // A token needs at least one character between two percent signs. "%", "%%" and "%A" give
        // 0, 1 and 0 here and are refused; "%AB%x" gives 3, so the token is AB and the trailing
        // "x" is warned about.
        const std::size_t last = key.rfind('%');
        if (last <= 1) {
            std::string text = "Error in keyword '" + key + "'";
            if (number > 0) text += " (" + TargetsFilePlace(file, number) + ")";
            platform::MessageBox(text.c_str(), "C-Code generation error", platform::MB_OK | platform::MB_ICONERROR);
            return;
        }
        const std::string token = key.substr(1, last - 1);
        if (last + 1 != key.size())
            said("the key " + key.substr(0, 200) + " is read as the token %" + token.substr(0, 200) +
                 "%; a token's key ends with its \"%\"");
        for (const auto& [name, at] : given)
            if (name == "%" + token + "%")
                said("the token %" + token.substr(0, 200) + "% is given again (first at line " + std::to_string(at) +
                     "); the last counts");
        given.emplace_back("%" + token + "%", number);
        tokens_.Set(token, raw);
        return;
    }
    struct CommandKey {
        const char* name;
        bool pre;
        int mode;
    };
    static const CommandKey kCommands[] = {
        {"preCommand", true, 1},   {"preCommand1", true, 1},   {"preCommand2", true, 2},
        {"preCommand3", true, 3},  {"postCommand", false, 1},  {"postCommand1", false, 1},
        {"postCommand2", false, 2}, {"postCommand3", false, 3},
    };
    // An entry of a list repeated whole (a line doubled) is added again.
    const bool listKey = KeyIs(key, "templateFiles") ||
                         std::any_of(std::begin(kCommands), std::end(kCommands),
                                     [&](const CommandKey& c) { return KeyIs(key, c.name); });
    if (listKey) {
        for (const auto& [text, at] : given)
            if (text == key + "=" + raw)
                said("the line repeats line " + std::to_string(at) + "; its entry is added again");
        given.emplace_back(key + "=" + raw, number);
    }
    // Commands of different modes share one list, so they keep the order of their lines. Returning
    // here keeps a command key from reaching the unknown-key warning at the end.
    for (const CommandKey& command : kCommands)
        if (KeyIs(key, command.name)) {
            (command.pre ? preCommands_ : postCommands_).push_back({value, command.mode});
            return;
        }
    static const char* const kSingle[] = {"targetName",        "iconFile",          "description",
                                          "SubmodelSelection", "templateDirectory", "targetDirectory",
                                          "newLineCharacter"};
    for (const char* single : kSingle)
        if (KeyIs(key, single)) {
            for (const auto& [name, at] : given)
                if (KeyIs(name, single))
                    said("the key " + key + " is given again (first at line " + std::to_string(at) +
                         "); the last counts");
            // Stored in the table's spelling, not the line's, so a repeat in another case is still
            // found. There is no return: the assignment below then overwrites the earlier value.
            given.emplace_back(single, number);
        }
    if (KeyIs(key, "targetName"))
        targetName_ = value;
    else if (KeyIs(key, "iconFile"))
        iconFile_ = value;
    else if (KeyIs(key, "description"))
        description_ = value;
    else if (KeyIs(key, "SubmodelSelection")) {
        const bool off = strcasecmp(raw.c_str(), "false") == 0;
        if (!off && strcasecmp(raw.c_str(), "true") != 0)
            said("SubmodelSelection \"" + raw.substr(0, 200) + "\" is neither true nor false; read as true");
        submodelSelection_ = off ? 0 : 1;
    } else if (KeyIs(key, "templateDirectory"))
        templateDirectory_ = value;
    else if (KeyIs(key, "targetDirectory"))
        targetDirectory_ = value;
    else if (KeyIs(key, "newLineCharacter")) {
        // strtol takes leading digits, so "2x" is reported but still gives LF, and "abc" gives 0,
        // hence CR LF. The strict read that follows serves just to decide on the warning.
        const long kind = std::strtol(value.c_str(), nullptr, 10);
        long whole = 0;
        if (platform::ReadWholeField(value, LONG_MIN, LONG_MAX, whole) != platform::FieldResult::FieldRead)
            said("newLineCharacter \"" + value.substr(0, 200) + "\" is not a whole number; read as " +
                 std::to_string(kind) + (kind == 1 ? " (CR)" : kind == 2 ? " (LF)" : " (CR LF)"));
        lineEnd_ = kind == 1 ? LineEndCr : kind == 2 ? LineEndLf : LineEndCrLf;
    } else if (KeyIs(key, "templateFiles")) {
        // Splits at semicolons and drops empty pieces: "a.c;;b.h;" adds a.c and b.h. For the last
        // piece the semicolon is npos, and substr cuts the oversized length at the end of the
        // text.
        std::size_t from = 0;
        for (;;) {
            const std::size_t semicolon = value.find(';', from);
            const std::string name = TrimmedText(UnquotedText(TrimmedText(value.substr(from, semicolon - from))));
            if (!name.empty()) templateFiles_.push_back(name);
            if (semicolon == std::string::npos) break;
            from = semicolon + 1;
        }
    } else {
        said("\"" + key.substr(0, 200) + "\" is no key of a target; the line is not read");
    }
}

void CCodeTarget::SetSubmodelName(const std::string& text)
{
    // Stored before the call, because the generator receives the target itself and not the new
    // text.
    submodelName_ = text;
    if (generator_) generator_->UpdateSubmodelToken(this);
}

int CCodeTarget::GetIconPath(std::string& result) const
{
    result.clear();
    if (iconFile_.empty()) return 0;
    std::string working;
    const bool haveWorking = generator_ && generator_->GetWorkingDirectory(working);
    // The first existing file wins. With working folder "/w", template directory "t" and icon
    // "i.ico" the order is "i.ico", "/w/t/i.ico", "t/i.ico", "/w/i.ico"; without a working folder
    // the second and fourth are left out.
    std::vector<std::string> candidates{iconFile_};
    if (haveWorking) candidates.push_back(working + "/" + templateDirectory_ + "/" + iconFile_);
    candidates.push_back(templateDirectory_ + "/" + iconFile_);
    if (haveWorking) candidates.push_back(working + "/" + iconFile_);
    for (const std::string& path : candidates)
        if (FileExists(MyCString(path.c_str()))) {
            result = path;
            return 1;
        }
    return 0;
}
