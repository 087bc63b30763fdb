#pragma once
// CCodeGenerator: a model's C-code generator. It reads the targets of a
// targets file, and for the selected one copies the template files into the
// generation folder, replacing tokens, with the target's commands run
// before and after.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simulator/codegen/ccodetarget.h"
#include "simulator/codegen/ccodetoken.h"

namespace platform {
class AtomicFileSet;
}

class CCodeGenerator {
public:
    CCodeGenerator();
    ~CCodeGenerator();
    CCodeGenerator(const CCodeGenerator&) = delete;
    CCodeGenerator& operator=(const CCodeGenerator&) = delete;

    // Where "EXPERIMENT_NAME" comes from (the model's experiment file).
    void SetExperimentNameSource(std::function<std::string()> source) { experimentName_ = std::move(source); }
    // Where errors go (the message log by default).
    void SetErrorSink(std::function<void(const std::string&)> sink) { postError_ = std::move(sink); }
    // Where warnings about the targets file and the templates go (the
    // message log by default).
    void SetWarningSink(std::function<void(const std::string&)> sink) { postWarning_ = std::move(sink); }

    // Deletes the targets and reads the file the profile names: 1, or 0.
    int LoadTargets();
    // Appends the targets of a file: 1, or 0 when the file cannot be read or
    // has no "targets" section.
    int LoadTargetsFile(const std::string& path);
    void DeleteTargets();
    int GetTargetCount() const { return static_cast<int>(targets_.size()); }
    CCodeTarget* GetTarget(int index) const;
    void SelectTarget(int index);
    int GetSelectedIndex() const { return selected_; }
    CCodeTarget* GetSelectedTarget() const;

    int SetToken(const std::string& name, const std::string& value) { return tokens_.Set(name, value); }
    void RemoveToken(const std::string& name) { tokens_.Remove(name); }
    void ClearTokens() { tokens_.Clear(); }
    const CCodeTokenList& GetTokens() const { return tokens_; }
    int Substitute(const std::string& text, std::string& result) const;

    // The folder of the targets file, or the shipped one: 1, or 0.
    int GetWorkingDirectory(std::string& result) const;
    // 1 when the files were generated, else 0 (with the reason posted).
    int Generate();
    // Asked as the files are written and while a command runs: true ends
    // the generation with the old files kept ("C-Code generation stopped").
    void SetStopCheck(std::function<bool()> check) { stopCheck_ = std::move(check); }

    // Called by a target whose submodel name changed.
    void UpdateSubmodelToken(const CCodeTarget* target);

    // The targets file used when the profile names none: the shipped one, or
    // empty when it is missing.
    static std::string DefaultTargetsFile();

private:
    void PostError(const std::string& text) const;
    int RunCommands(const std::vector<CCodeCommand>& commands, const std::string& folder);
    int CopyTemplates(CCodeTarget& target, const std::string& folder);
    int CopyTemplate(const CCodeTarget& target, const std::string& templateFolder, const std::string& name,
                     const std::string& folder, platform::AtomicFileSet& files, std::string& written);

    std::vector<std::unique_ptr<CCodeTarget>> targets_;
    int selected_ = -1;
    std::string targetsFile_;
    CCodeTokenList tokens_;
    std::function<std::string()> experimentName_;
    std::function<void(const std::string&)> postError_;
    std::function<void(const std::string&)> postWarning_;
    std::function<bool()> stopCheck_;
    bool Stopped() const { return stopCheck_ && stopCheck_(); }
    // Posts that the generation stopped (before or after the files were put
    // in place); gives 0.
    int StoppedEnd(bool filesWritten = false) const;
    bool filesWritten_ = false;
    // The names written as tokens in the templates that no token replaced,
    // in the order first met: said once the files are written, and in the
    // error of a failed command after them.
    std::vector<std::string> unreplaced_;
    std::string UnreplacedText() const;
};
