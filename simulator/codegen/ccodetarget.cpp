#include "simulator/codegen/ccodetarget.h"

#include <strings.h>

#include <cstdlib>

#include "filehelpers.h"
#include "platform/messagebox.h"
#include "simulator/codegen/ccodegenerator.h"
#include "simulator/codegen/keyvaluetext.h"

namespace {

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

bool KeyIs(const std::string& key, const char* name) { return strcasecmp(key.c_str(), name) == 0; }

}  // namespace

CCodeTarget::CCodeTarget(CCodeGenerator* generator, const std::string& sectionName)
    : generator_(generator), sectionName_(sectionName), targetName_(sectionName)
{
}

void CCodeTarget::ReadSection(const SectionFile::Section& section)
{
    preCommands_.clear();
    postCommands_.clear();
    for (const auto& token : kDefaultTokens) tokens_.Set(token[0], token[1]);
    for (int i = 0; i < section.lines.GetSize(); ++i) ReadLine(static_cast<const char*>(*section.lines[i]));
}

void CCodeTarget::ReadLine(const std::string& line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return;
    const std::string key = TrimmedText(line.substr(0, equals));
    const std::string raw = TrimmedText(line.substr(equals + 1));
    if (key.empty() || raw.empty()) return;
    const std::string value = UnquotedText(raw);

    if (key[0] == '%') {
        const std::size_t last = key.rfind('%');
        if (last <= 1) {
            std::string text = "Error in keyword '" + key + "'";
            platform::MessageBox(text.c_str(), "C-Code generation error", platform::MB_OK | platform::MB_ICONERROR);
            return;
        }
        tokens_.Set(key.substr(1, last - 1), raw);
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
    for (const CommandKey& command : kCommands)
        if (KeyIs(key, command.name)) {
            (command.pre ? preCommands_ : postCommands_).push_back({value, command.mode});
            return;
        }
    if (KeyIs(key, "targetName"))
        targetName_ = value;
    else if (KeyIs(key, "iconFile"))
        iconFile_ = value;
    else if (KeyIs(key, "description"))
        description_ = value;
    else if (KeyIs(key, "SubmodelSelection"))
        submodelSelection_ = strcasecmp(raw.c_str(), "false") == 0 ? 0 : 1;
    else if (KeyIs(key, "templateDirectory"))
        templateDirectory_ = value;
    else if (KeyIs(key, "targetDirectory"))
        targetDirectory_ = value;
    else if (KeyIs(key, "newLineCharacter")) {
        const long kind = std::strtol(value.c_str(), nullptr, 10);
        lineEnd_ = kind == 1 ? LineEndCr : kind == 2 ? LineEndLf : LineEndCrLf;
    } else if (KeyIs(key, "templateFiles")) {
        std::size_t from = 0;
        for (;;) {
            const std::size_t semicolon = value.find(';', from);
            const std::string name = TrimmedText(UnquotedText(TrimmedText(value.substr(from, semicolon - from))));
            if (!name.empty()) templateFiles_.push_back(name);
            if (semicolon == std::string::npos) break;
            from = semicolon + 1;
        }
    }
}

void CCodeTarget::SetSubmodelName(const std::string& text)
{
    submodelName_ = text;
    if (generator_) generator_->UpdateSubmodelToken(this);
}

int CCodeTarget::GetIconPath(std::string& result) const
{
    result.clear();
    if (iconFile_.empty()) return 0;
    std::string working;
    const bool haveWorking = generator_ && generator_->GetWorkingDirectory(working);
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
