#pragma once
// One target of the targets file: where its templates are, where the
// generated files go, the commands around the copy and its own tokens.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "simulator/codegen/ccodecommand.h"
#include "simulator/codegen/ccodetoken.h"
#include "unitseditor/database/sectionfile.h"

class CCodeGenerator;

// "the targets file "F" at line N", for messages.
std::string TargetsFilePlace(const std::string& file, long line);

enum CCodeLineEnd : int { LineEndCrLf = 0, LineEndCr = 1, LineEndLf = 2 };

class CCodeTarget {
public:
    CCodeTarget(CCodeGenerator* generator, const std::string& sectionName);

    // What the reading of a targets file passes over, said with its line.
    using Warn = std::function<void(long line, const std::string& what)>;
    // Reads the section's lines over the default tokens (see the .cpp);
    // `file` names the targets file in messages.
    void ReadSection(const SectionFile::Section& section, const std::string& file = std::string(),
                     const Warn& warn = Warn());

    const std::string& GetSectionName() const { return sectionName_; }
    const std::string& GetTargetName() const { return targetName_; }
    const std::string& GetDescription() const { return description_; }
    const std::string& GetTemplateDirectory() const { return templateDirectory_; }
    const std::string& GetTargetDirectory() const { return targetDirectory_; }
    const std::string& GetSubmodelName() const { return submodelName_; }
    const std::string& GetIconFile() const { return iconFile_; }
    int GetSubmodelSelection() const { return submodelSelection_; }
    int GetLineEnd() const { return lineEnd_; }
    const std::vector<std::string>& GetTemplateFiles() const { return templateFiles_; }
    const std::vector<CCodeCommand>& GetPreCommands() const { return preCommands_; }
    const std::vector<CCodeCommand>& GetPostCommands() const { return postCommands_; }
    const CCodeTokenList& GetTokens() const { return tokens_; }

    void SetTargetDirectory(const std::string& text) { targetDirectory_ = text; }
    void SetTemplateDirectory(const std::string& text) { templateDirectory_ = text; }
    // Also sets or removes "SUBMODEL_NAME" in the generator's list.
    void SetSubmodelName(const std::string& text);
    // The icon file found beside the targets file or the templates: 1, or 0.
    int GetIconPath(std::string& result) const;

private:
    void ReadLine(const std::string& line, long number, const std::string& file, const Warn& warn,
                  std::vector<std::pair<std::string, long>>& given);

    CCodeGenerator* generator_;
    std::string sectionName_;
    std::string targetName_;
    std::string description_;
    std::string templateDirectory_;
    std::string targetDirectory_;
    std::string iconFile_;
    std::vector<std::string> templateFiles_;
    std::string submodelName_;
    std::vector<CCodeCommand> preCommands_;
    std::vector<CCodeCommand> postCommands_;
    CCodeTokenList tokens_;
    int submodelSelection_ = 1;
    int lineEnd_ = LineEndCrLf;
};
