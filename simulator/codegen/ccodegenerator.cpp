/*
 * Reads the list of code generation targets from an ini file and, for the selected one, fills
 * templates with token values and writes the results into the target directory. Generate drives a
 * run: it sets the tokens, settles the folder, runs the pre commands, copies the templates as one
 * set and runs the post commands. The steps share tokens_, so a token must be set before the first
 * text that uses it. The fields filesWritten_ and unreplaced_ carry what the copying did into the
 * messages of later steps. A step that fails or is stopped posts its own message and returns 0,
 * which ends the run.
 */
#include "simulator/codegen/ccodegenerator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "filehelpers.h"
#include "platform/atomicfileset.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "simulator/app/messagelog.h"
#include "simulator/codegen/generatedpaths.h"

namespace {

// Templates are small text files; anything larger is not one.
constexpr std::streamoff kMaxTemplateBytes = std::streamoff{64} << 20;
// A template full of slips names this many of its unknown tokens.
constexpr std::size_t kMaxUnreplacedNamed = 64;

// Trailing separators are dropped because callers append "/ccode" and the like; a lone "/" is
// kept.
std::string InstallFolder()
{
    MyCString folder;
    GetInstallDirectory(folder);
    std::string text = static_cast<const char*>(folder);
    while (text.size() > 1 && platform::IsPathSeparator(text.back())) text.pop_back();
    return text;
}

// Whether `path` (a file that may not exist yet) lies in `folder` or below.
bool LiesWithin(const std::string& path, const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
    if (error) return false;
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
    if (error) return false;
    // The paths are compared component by component, not as text: /a/generic/x.c does not lie in
    // /a/gen, although the strings begin alike. The file is inside when every component of the
    // folder was matched. Both paths were made canonical first, so links and ".." in their
    // existing parts are resolved.
    const auto [end, unused] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    return end == base.end();
}

bool Exists(const std::string& path) { return FileExists(MyCString(path.c_str())) != 0; }
bool IsFolder(const std::string& path) { return IsDirectory(MyCString(path.c_str())) != 0; }

// Every kind other than LineEndCr and LineEndLf gives "\r\n".
const char* LineEndText(int kind) { return kind == LineEndCr ? "\r" : kind == LineEndLf ? "\n" : "\r\n"; }

}  // namespace

// Messages go to the message log unless other functions are put in their place.
CCodeGenerator::CCodeGenerator()
    : postError_([](const std::string& text) { PostLogError(text.c_str()); }),
      postWarning_([](const std::string& text) { PostLogWarning(text.c_str()); })
{
}

CCodeGenerator::~CCodeGenerator() = default;

void CCodeGenerator::PostError(const std::string& text) const
{
    if (postError_) postError_(text);
}

// The first of the two files that exists wins; the result is empty when neither does.
std::string CCodeGenerator::DefaultTargetsFile()
{
    // Shipped under the shared data folder; an installation laid out with
    // ccode/ beside bin/ is taken too.
    MyCString module;
    GetModuleDirectory(module);
    for (const std::string& folder :
         {std::string(static_cast<const char*>(SectionFile::DataFolderFor(module))) + "/ccode",
          InstallFolder() + "/ccode"}) {
        const std::string path = folder + "/targets.ini";
        if (Exists(path)) return path;
    }
    return std::string();
}

// Destroys the old targets first, so pointers from GetTarget do not survive a reload, even a
// failed one. The number in selected_ is kept, and GetTarget's range check decides whether it
// still names a target in the new list.
int CCodeGenerator::LoadTargets()
{
    DeleteTargets();
    const std::string path = platform::GetProfileString("tools\\code generation", "targetDescriptionFile",
                                                        DefaultTargetsFile().c_str());
    return LoadTargetsFile(path);
}

void CCodeGenerator::DeleteTargets() { targets_.clear(); }

// Adds to targets_ without emptying it; LoadTargets does that beforehand. The result is 0 for a
// path that is empty, missing or unreadable and for a file without [targets]. Doubtful entries
// only give warnings, and the rest of the file is still used.
int CCodeGenerator::LoadTargetsFile(const std::string& path)
{
    targetsFile_.clear();
    // A bare name would be looked for in the data folders: the targets file
    // is named by its path.
    if (path.empty() || !Exists(path)) return 0;
    SectionFile file(path.c_str());
    if (!file.Read()) return 0;
    targetsFile_ = path;
    // What the reading passes over, as the file's format has it, is said
    // with its line.
    const auto warn = [&](long line, const std::string& what) {
        postWarning_(TargetsFilePlace(path, line) + ": " + what);
    };
    for (const SectionFile::Unplaced& u : file.unplaced)
        warn(u.line, "\"" + std::string(static_cast<const char*>(u.text)).substr(0, 200) +
                         "\" stands in no section and is not read");
    const SectionFile::Section* list = file.FindSection("targets");
    if (!list) {
        // Names at most four sections, each cut to 200 characters, to keep the message short when
        // a wrong file was given.
        std::string sections;
        for (int i = 0; i < file.sections.GetSize() && i < 4; ++i)
            sections += std::string(sections.empty() ? "" : ", ") + "[" +
                        std::string(static_cast<const char*>(file.sections[i]->name)).substr(0, 200) + "] at line " +
                        std::to_string(file.sections[i]->line);
        postError_("The targets file \"" + path.substr(0, 1000) + "\" has no section [targets] that lists its targets" +
                   (sections.empty() ? std::string(" (and no section at all)") : " (its sections: " + sections + ")"));
        return 0;
    }
    // `seen` holds the section names met so far, `listed` the targets that have a section. The
    // last loop needs `listed` complete, so it cannot be merged into the one before it.
    std::vector<std::string> seen, listed;
    for (int i = 0; i < file.sections.GetSize(); ++i) {
        const SectionFile::Section& section = *file.sections[i];
        const std::string sectionName = static_cast<const char*>(section.name);
        if (std::find(seen.begin(), seen.end(), sectionName) != seen.end())
            warn(section.line, "the section [" + sectionName.substr(0, 200) +
                                   "] is given again; only the first of that name is read");
        seen.push_back(sectionName);
    }
    MyCString name;
    for (int i = 0; SectionFile::GetLine(list, i, name); ++i) {
        const std::string targetName = static_cast<const char*>(name);
        const long line = SectionFile::LineNumber(list, i);
        const SectionFile::Section* section = file.FindSection(name);
        if (!section) {
            warn(line, "the target \"" + targetName.substr(0, 200) + "\" names no section; it is not offered");
            continue;
        }
        if (std::find(listed.begin(), listed.end(), targetName) != listed.end())
            warn(line, "the target \"" + targetName.substr(0, 200) + "\" is listed again; it is offered twice");
        listed.push_back(targetName);
        // A name listed twice makes two targets from the same section, because FindSection is
        // asked by name.
        auto target = std::make_unique<CCodeTarget>(this, targetName);
        target->ReadSection(*section, path, warn);
        targets_.push_back(std::move(target));
    }
    for (int i = 0; i < file.sections.GetSize(); ++i) {
        const SectionFile::Section& section = *file.sections[i];
        const std::string sectionName = static_cast<const char*>(section.name);
        if (sectionName != "targets" && std::find(listed.begin(), listed.end(), sectionName) == listed.end())
            warn(section.line, "the section [" + sectionName.substr(0, 200) +
                                   "] is listed in [targets] by no line; it is no target offered");
    }
    return 1;
}

// An index out of range gives null. GetSelectedTarget relies on this for the -1 that stands for no
// selection.
CCodeTarget* CCodeGenerator::GetTarget(int index) const
{
    return index >= 0 && index < GetTargetCount() ? targets_[index].get() : nullptr;
}

// With three targets, index 2 selects the last, 5 falls back to 0 and -1 selects none. With no
// target selected, the SUBMODEL_NAME token is left as it was.
void CCodeGenerator::SelectTarget(int index)
{
    if (targets_.empty() || index < 0)
        selected_ = -1;
    else
        selected_ = index >= GetTargetCount() ? 0 : index;
    if (CCodeTarget* target = GetSelectedTarget()) UpdateSubmodelToken(target);
}

CCodeTarget* CCodeGenerator::GetSelectedTarget() const { return GetTarget(selected_); }

// A target that is not selected must not touch the shared token, so the call is ignored for it. An
// empty name removes the token instead of setting it to an empty text.
void CCodeGenerator::UpdateSubmodelToken(const CCodeTarget* target)
{
    if (target != GetSelectedTarget()) return;
    if (target->GetSubmodelName().empty())
        tokens_.Remove("SUBMODEL_NAME");
    else
        tokens_.Set("SUBMODEL_NAME", target->GetSubmodelName());
}

int CCodeGenerator::Substitute(const std::string& text, std::string& result) const
{
    return SubstituteTokens(tokens_, text, result);
}

// Relative template directories are resolved against this folder: that of the targets file last
// read, or else that of the default one, where "/opt/k/ccode/targets.ini" gives "/opt/k/ccode".
int CCodeGenerator::GetWorkingDirectory(std::string& result) const
{
    result.clear();
    MyCString folder;
    if (!targetsFile_.empty() && GetDirectoryPart(MyCString(targetsFile_.c_str()), folder) && !folder.IsEmpty()) {
        result = static_cast<const char*>(folder);
        return 1;
    }
    const std::string shipped = DefaultTargetsFile();
    if (shipped.empty()) return 0;
    result = shipped.substr(0, shipped.rfind('/'));
    return 1;
}

// Returns 1 only when the post commands have succeeded too, so a 0 does not mean that the files
// are unchanged: they may already have been replaced when a post command fails.
int CCodeGenerator::Generate()
{
    CCodeTarget* target = GetSelectedTarget();
    if (!target) return 0;
    // Asked for again on every run, since the experiment may have changed since the last one.
    tokens_.Set("EXPERIMENT_NAME", experimentName_ ? experimentName_() : std::string());
    tokens_.Set("KORVEX_DIR", InstallFolder());
    // The target's own tokens come first, so that its folder may use them.
    for (const CCodeToken& token : target->GetTokens().Tokens()) tokens_.Set(token.name, token.value);

    std::string folder;
    if (!Substitute(target->GetTargetDirectory(), folder)) {
        PostError("The tokens of the target directory \"" + target->GetTargetDirectory() +
                  "\" refer to each other without end");
        return 0;
    }
    std::string why;
    // Checked after the replacement, as token values can change where the path leads, and before a
    // folder is created or a command run.
    if (!IsAcceptableGenerationFolder(folder, why)) {
        PostError("Target Directory \"" + folder + "\" " + why);
        return 0;
    }
    // Set only now, once the folder is known and accepted; the commands and templates can use it
    // from here on.
    tokens_.Set("GENERATION_DIR", folder);

    if (!IsFolder(folder)) {
        const std::string question = "Target Directory : \n\"" + folder + "\"\ndoes not exist, do you want to create it?";
        // Any answer but yes ends the run with 0 and no error message, since the user chose it.
        if (platform::MessageBox(question.c_str(), "Korvex Question", platform::MB_YESNO | platform::MB_ICONQUESTION) !=
            platform::IDYES)
            return 0;
        if (!CreateDirectoryPath(MyCString(folder.c_str())) || !IsFolder(folder)) {
            PostError("Cannot create the target directory \"" + folder + "\"");
            return 0;
        }
    }
    // Both fields still hold the values of the previous run and would give wrong messages in this
    // one.
    filesWritten_ = false;
    unreplaced_.clear();
    if (Stopped()) return StoppedEnd();
    if (!RunCommands(target->GetPreCommands(), folder)) return 0;
    if (!CopyTemplates(*target, folder)) return 0;
    // From here on a stop or a failed command is reported as coming after the files were written.
    filesWritten_ = true;
    // Posted before the post commands, so that the warning is given even if one of them fails.
    if (!unreplaced_.empty() && postWarning_) postWarning_("C-Code generation: " + UnreplacedText());
    if (!RunCommands(target->GetPostCommands(), folder)) return 0;

    std::string report = "The following files were generated:\n\n";
    for (const std::string& name : target->GetTemplateFiles()) {
        // The result needs no check: CopyTemplates has already replaced the tokens of the same
        // names, and a failure there ended the run.
        std::string shown;
        Substitute(name, shown);
        report += "\t" + shown + "\n";
    }
    report += "\nIn directory : " + folder;
    platform::MessageBox(report.c_str(), "CCode Generation", platform::MB_OK);
    return 1;
}

// The names A and B are shown as "%A%, %B%".
std::string CCodeGenerator::UnreplacedText() const
{
    std::string names;
    for (const std::string& name : unreplaced_) names += (names.empty() ? "%" : ", %") + name + "%";
    return "the templates' tokens " + names + " were left unreplaced (the model's tokens are given with "
           "AddCCodeKeyword before GenerateCCode)";
}

// Returns 0 in both cases, so that a caller can post the message and end with one return
// statement.
int CCodeGenerator::StoppedEnd(bool filesWritten) const
{
    PostError(filesWritten ? "C-Code generation stopped in a command after the files were written"
                           : "C-Code generation stopped: the files of the target are as they were");
    return 0;
}

int CCodeGenerator::RunCommands(const std::vector<CCodeCommand>& commands, const std::string& folder)
{
    // Looked at again for each list of commands, because an earlier command may have removed the
    // folder.
    if (!IsFolder(folder)) {
        PostError("Target Directory \"" + folder + "\" does not exist");
        return 0;
    }
    for (const CCodeCommand& command : commands) {
        if (Stopped()) return StoppedEnd(filesWritten_);
        std::string error;
        if (!RunCCodeCommand(command, tokens_, folder, error, stopCheck_)) {
            // A command ended by a stop also comes back as a failure. The stop is asked for first,
            // so that it is reported as a stop and not as an error of the command.
            if (Stopped()) return StoppedEnd(filesWritten_);
            // A command that compiles the files fails on the tokens left
            // in them: the error says which.
            const bool left = filesWritten_ && !unreplaced_.empty();
            PostError("C-Code generation: " + error + (left ? "; " + UnreplacedText() : std::string()));
            return 0;
        }
    }
    return 1;
}

int CCodeGenerator::CopyTemplates(CCodeTarget& target, const std::string& folder)
{
    // A target without templates is valid: its commands alone do the work.
    if (target.GetTemplateFiles().empty()) return 1;
    std::string working;
    if (!GetWorkingDirectory(working)) {
        PostError("Error determining the working directory");
        return 0;
    }
    std::string templateFolder = target.GetTemplateDirectory();
    if (!platform::IsAbsoluteStoredPath(templateFolder.c_str())) {
        templateFolder = working + "/" + templateFolder;
        if (!IsFolder(templateFolder)) {
            PostError("Template Directory \"" + templateFolder + "\" does not exist");
            return 0;
        }
        // The resolved path is stored in the target, so the next run finds it absolute and takes
        // the other branch.
        target.SetTemplateDirectory(templateFolder);
    } else if (!IsFolder(templateFolder)) {
        PostError("Template Directory \"" + templateFolder + "\" does not exist");
        return 0;
    }
    // The target's files are one set: each is written into a temporary file,
    // and they replace the old set only when every one is complete, so a
    // failure leaves the old files as they were (platform/atomicfileset.h).
    platform::AtomicFileSet files;
    for (const std::string& name : target.GetTemplateFiles()) {
        std::string fileName;
        if (!Substitute(name, fileName)) {
            PostError("The tokens of the template name \"" + name + "\" refer to each other without end");
            return 0;
        }
        // FILE_NAME exists only while its own template is copied. It is removed before the result
        // is looked at, so a failure does not leave it behind for later texts.
        tokens_.Set("FILE_NAME", fileName);
        std::string written;
        const int copied = CopyTemplate(target, templateFolder, name, folder, files, written);
        tokens_.Remove("FILE_NAME");
        // CopyTemplate returns 0 without a message when it was stopped, and has posted its own
        // error otherwise; only the stop is left to report here.
        if (!copied) return Stopped() ? StoppedEnd() : 0;
    }
    // The old files are replaced here and not earlier. The stop check is passed along, so a failed
    // commit may also be a stop and is reported as one.
    if (std::string why; !files.Commit(why, stopCheck_)) {
        if (Stopped()) return StoppedEnd();
        PostError("Error writing the target files: " + why);
        return 0;
    }
    return 1;
}

int CCodeGenerator::CopyTemplate(const CCodeTarget& target, const std::string& templateFolder,
                                 const std::string& name, const std::string& folder, platform::AtomicFileSet& files,
                                 std::string& written)
{
    // The template is looked up under its name as listed, with the tokens unreplaced; only the
    // output name has them replaced. With SUBMODEL_NAME set to pump, "%SUBMODEL_NAME%.c" is read
    // and pump.c is written.
    const std::string templatePath = templateFolder + "/" + name;
    if (!Exists(templatePath)) {
        PostError("Template file \"" + templatePath + "\" does not exist");
        return 0;
    }
    std::string fileName;
    Substitute(name, fileName);
    std::string why;
    if (!IsAcceptableGeneratedName(fileName, why)) {
        PostError("Generated file name \"" + fileName + "\" " + why);
        return 0;
    }
    written = folder + "/" + fileName;

    std::ifstream in(platform::ToNativePath(templatePath.c_str()), std::ios::binary);
    std::string text;
    if (in) {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        // Checked before the text is read into memory. The limit is 64 << 20, or 67108864 bytes,
        // and a file of exactly that size is still taken.
        if (size > kMaxTemplateBytes) {
            PostError("Template file \"" + templatePath + "\" is too large");
            return 0;
        }
        in.seekg(0);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A file that could not be opened also ends up here, with the stream failed and `text` empty;
    // without this check it would be copied as an empty template.
    if (!in && !in.eof()) {
        PostError("Error reading template file \"" + templatePath + "\"");
        return 0;
    }
    const std::string native = platform::ToNativePath(written.c_str());
    // A link among the generated names may lead within the folder, not out
    // of it: the generator writes into its target directory only.
    if (!LiesWithin(platform::ReplacedFileOf(native), platform::ToNativePath(folder.c_str()))) {
        PostError("Target file \"" + written + "\" is a symbolic link to a file outside the target directory");
        return 0;
    }
    // The stream is flushed below but not closed here, as it belongs to the set that CopyTemplates
    // commits.
    std::FILE* out = files.Open(native, why);
    if (!out) {
        PostError("Error creating target file \"" + written + "\": " + why);
        return 0;
    }
    const char* lineEnd = LineEndText(target.GetLineEnd());
    std::size_t at = 0;
    std::string line;
    long lineNumber = 0;
    while (at < text.size()) {
        // A stop is looked for at every line (a large template, or tokens
        // with large values, write for long).
        if (Stopped()) return 0;
        // The length 3 is needed, because without it the string would end before its zero byte. A
        // zero byte in a template thus ends a line, as "\r" and "\n" do.
        const std::size_t end = text.find_first_of(std::string("\r\n\0", 3), at);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        ++lineNumber;
        const std::string source = text.substr(at, stop - at);
        // A token written wrongly is copied as it stands, as described, and
        // said with its line.
        std::vector<std::string> unknown;
        for (const std::string& slip : TemplateLineSlips(tokens_, source, &unknown))
            if (postWarning_)
                postWarning_("the template file \"" + templatePath.substr(0, 1000) + "\" at line " +
                             std::to_string(lineNumber) + ": " + slip);
        // Each name is kept once for the whole run, across all templates, in the order of first
        // appearance.
        for (std::string& name : unknown)
            if (unreplaced_.size() < kMaxUnreplacedNamed &&
                std::find(unreplaced_.begin(), unreplaced_.end(), name) == unreplaced_.end())
                unreplaced_.push_back(std::move(name));
        if (!Substitute(source, line)) {
            PostError("The tokens in \"" + templatePath + "\" refer to each other without end");
            return 0;
        }
        // Every line gets the target's line end, also a last one that had none: "a\r\nb" written
        // with LineEndLf becomes "a\nb\n".
        std::fputs(line.c_str(), out);
        std::fputs(lineEnd, out);
        at = stop;
        // Steps over "\r\n" as one line end. Taken singly, its two characters would add an empty
        // line after every line of such a template.
        if (at < text.size()) at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
    }
    // The results of fputs are not looked at because the stream keeps its error flag until this
    // point. Clearing errno keeps an old value out of the message; if none is set by the flush,
    // EIO is shown.
    errno = 0;
    if (std::fflush(out) != 0 || std::ferror(out)) {
        PostError("Error writing target file \"" + written + "\": " + std::strerror(errno ? errno : EIO));
        return 0;
    }
    return 1;
}
