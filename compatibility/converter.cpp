// The conversion of one 2.x model with all its submodels.

#include "compatibility/converter.h"

#include <dirent.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/cnumbers.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/ui/commondialogs.h"

namespace compatibility {

namespace {

// Both separators count, since 2.x names may be written with "\" as well as "/". Gives npos when
// the name has no folder.
std::size_t LastSeparator(const std::string& path)
{
    std::size_t b = path.find_last_of("\\/");
    return b;
}

// An empty result has two meanings: "con.1.f3" has no folder, "/con.1.f3" lies in the root.
// Callers test LastSeparator first, because FindFile takes an empty folder as the root.
std::string FolderOf(const std::string& path)
{
    std::size_t b = LastSeparator(path);
    return b == std::string::npos ? std::string() : path.substr(0, b);
}

bool Readable(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The file of that name in the folder: the exact name first, else one that
// differs only in case (2.x files were often written in capitals).
std::string FindFile(const std::string& folder, const std::string& name)
{
    std::string nativeFolder = platform::ToNativePath(folder.c_str());
    std::string exact = nativeFolder + "/" + name;
    if (Readable(exact)) return exact;
    DIR* dir = opendir(nativeFolder.empty() ? "/" : nativeFolder.c_str());
    if (!dir) return {};
    std::string found;
    while (dirent* entry = readdir(dir)) {
        // The first readable match in directory order wins, so con1.sf3 may find CON1.SF3. The
        // path is copied into found before closedir, as the entry's name does not outlive it.
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && Readable(nativeFolder + "/" + entry->d_name)) {
            found = nativeFolder + "/" + entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// The next whitespace-separated word of the file, of at most a few
// thousand characters; empty at the end.
std::string NextWord(std::FILE* f)
{
    int c;
    do {
        c = std::fgetc(f);
    } while (c != EOF && std::isspace(c));
    std::string word;
    while (c != EOF && !std::isspace(c)) {
        // Characters past the limit are dropped but still read, so the rest of an overlong word is
        // not taken for the next word.
        if (word.size() < 4096) word += static_cast<char>(c);
        c = std::fgetc(f);
    }
    return word;
}

}  // namespace

// Gives the type name a file stands for, and through unixStyle, which may be null, whether the
// name has the two-dot form.
std::string ModelNameOf(const std::string& fileName, int* unixStyle)
{
    // A name without folder starts at its beginning.
    std::size_t b = LastSeparator(fileName);
    std::size_t start = b == std::string::npos ? 0 : b + 1;
    std::size_t i = fileName.find_last_of('.');
    // A last dot before start belongs to a folder: "/m.2/pump" has its dot at 2 and start at 5, so
    // the name is "pump".
    if (i == std::string::npos || i < start) {
        if (unixStyle) *unixStyle = 0;
        return fileName.substr(start);
    }
    // In "con.1.f3" the last dot is at 5 and another at 3, so the single character between them
    // joins the name: "con1". The bound leaves at least one character before the first dot.
    // "pump.sf3" fails the test and gives "pump".
    if (i >= start + 3 && fileName[i - 2] == '.') {
        if (unixStyle) *unixStyle = 1;
        return fileName.substr(start, i - 2 - start) + fileName[i - 1];
    }
    if (unixStyle) *unixStyle = 0;
    return fileName.substr(start, i - start);
}

// Reads only the heading words. Both "class pump(a,b)" and "class pump (a,b)" give true; a file
// that cannot be opened or has another heading gives false.
bool OldModelHasArguments(const std::string& path)
{
    std::FILE* f = std::fopen(platform::ToNativePath(path.c_str()).c_str(), "rb");
    if (!f) return false;
    bool result = false;
    std::string first = NextWord(f);
    // A "bond graph" heading takes two words and "class" one; either way the next word read is the
    // name.
    bool heading = first == "bond" ? NextWord(f) == "graph" : first == "class";
    if (heading) {
        std::string name = NextWord(f);
        if (!name.empty() && name.back() == ')') {
            result = true;
        } else if (!name.empty()) {
            std::string next = NextWord(f);
            result = !next.empty() && next[0] == '(';
        }
    }
    std::fclose(f);
    return result;
}

ModelConverter::ModelConverter(std::string fileName, std::string installFolder)
    : fileName_(std::move(fileName)), installFolder_(std::move(installFolder))
{
    // Uses the member, as the parameter has already been moved from. The call also sets
    // unixStyle_, which later decides the folders and extensions searched.
    modelName_ = ModelNameOf(fileName_, &unixStyle_);
}

void ModelConverter::AddSearchFolder(const std::string& folder)
{
    // A folder already listed keeps its place, since earlier folders win in the search.
    for (const auto& f : searchFolders_) {
        if (f == folder) return;
    }
    searchFolders_.push_back(folder);
}

void ModelConverter::LocateConversionLibrary()
{
    // Starts the list afresh, which also drops folders added by earlier file choices. The model's
    // own folder comes first, so its files win over the library's.
    searchFolders_.clear();
    if (LastSeparator(fileName_) != std::string::npos) searchFolders_.push_back(FolderOf(fileName_));
    std::string conversion = installFolder_ + "/Conversion";
    searchFolders_.push_back(conversion + (unixStyle_ ? "/Unix" : "/Windows"));
    if (unixStyle_) searchFolders_.push_back(conversion + "/Unix/ArgumentModels");
}

// The pointer belongs to models_ and is valid only until that model is removed, as Refuse and
// Convert do.
OldModelGraph* ModelConverter::FindModel(const std::string& type, const std::string& arguments,
                                         const std::string& dimension)
{
    for (auto& m : models_) {
        if (m->IsSameModel(type, arguments, dimension)) return m.get();
    }
    return nullptr;
}

void ModelConverter::AppendModel(std::unique_ptr<OldModelGraph> model) { models_.push_back(std::move(model)); }

std::optional<std::string> ModelConverter::FindSubmodelFile(const std::string& typeName, bool wantArguments) const
{
    // These two types are returned as their own name, not as a path. Without a separator they add
    // no search folder later.
    if (typeName == "0j1" || typeName == "1j1") return typeName;
    if (unixStyle_ && !typeName.empty()) {
        // Reverses ModelNameOf: "con1" becomes "con.1", to which ".f3" and the others are added.
        std::string dotted = typeName.substr(0, typeName.size() - 1) + "." + typeName.back();
        for (const auto& folder : searchFolders_) {
            // Folders outrank extensions: a ".G3" in an earlier folder is taken before a ".f3" in
            // a later one. A file whose heading disagrees with wantArguments is passed over.
            for (const char* ext : {".f3", ".gg", ".g3", ".g0", ".F3", ".G3"}) {
                std::string path = FindFile(folder, dotted + ext);
                if (!path.empty() && OldModelHasArguments(path) == wantArguments) return path;
            }
        }
    }
    for (const auto& folder : searchFolders_) {
        for (const char* ext : {".sf3", ".sgg", ".sg3", ".mf3", ".mg3"}) {
            std::string path = FindFile(folder, typeName + ext);
            if (!path.empty()) return path;
        }
    }
    // Only after every folder failed is one leading underscore dropped and the whole search
    // repeated; the name shrinks each time, so this ends.
    if (!typeName.empty() && typeName[0] == '_') return FindSubmodelFile(typeName.substr(1), wantArguments);
    return std::nullopt;
}

std::optional<std::string> ModelConverter::AskForSubmodelFile(const std::string& typeName, bool wantArguments)
{
    std::optional<std::string> path = FindSubmodelFile(typeName, wantArguments);
    // Repeats until a file is accepted or the dialog is cancelled, which gives nullopt.
    while (!path) {
        std::string base = typeName[0] == '_' ? typeName.substr(1) : typeName;
        std::string initial, extension, filter;
        if (unixStyle_) {
            initial = base.empty() ? ".f3" : base.substr(0, base.size() - 1) + "." + base.back() + ".f3";
            extension = ".f3";
            filter = "Unix Korvex 2.x files (*.f3;*.g3;*.F3;*.G3;*.G0)|*.f3;*.g3;*.G0;con1.sf3|All Files (*.*)|*.*||";
        } else {
            initial = base + ".sf3";
            extension = ".sf3";
            filter = "Dos Korvex 2.x files (*.sf3;*.sg3;*.mf3;*.mg3)|*.sf3;*.sg3;*.mf3;*.mg3;*.mgg|All Files (*.*)|*.*||";
        }
        ui::CFileDialog dialog(true, extension, initial, 0, filter);
        dialog.Request().title = platform::StringFormatC("Select file for '%s' description", typeName.c_str());
        if (dialog.DoModal() != ui::IDOK) return std::nullopt;
        std::string chosen = dialog.GetPathName();
        if (unixStyle_ && OldModelHasArguments(chosen) != wantArguments) {
            platform::MessageBox(wantArguments ? "A file was chosen which does NOT have arguments\n"
                                                 "but the desired file should have,\n"
                                                 "please choose a different file"
                                               : "A file was chosen which does contain arguments, please choose a "
                                                 "different file",
                                 "message", platform::MB_OK);
            // The search runs again before the dialog returns; if it now finds a file, the loop
            // ends without another question.
            path = FindSubmodelFile(typeName, wantArguments);
            continue;
        }
        path = chosen;
    }
    // The folder of the file is remembered, so further submodels lying beside it are found without
    // asking.
    if (LastSeparator(*path) != std::string::npos) {
        std::string folder = FolderOf(*path);
        AddSearchFolder(folder);
        if (unixStyle_) AddSearchFolder(folder + "/ArgumentModels");
    }
    return path;
}

void ModelConverter::Refuse(const std::string& text)
{
    platform::MessageBox(text.c_str(), "Error", platform::MB_OK | platform::MB_ICONERROR);
    models_.clear();
}

std::optional<std::string> ModelConverter::Convert()
{
    models_.clear();
    LocateConversionLibrary();
    // The main model must stay first: the end of the conversion takes its text from the front.
    models_.push_back(std::make_unique<OldModelGraph>(this, fileName_, modelName_, "", ""));

    // Loading passes: models appended during a pass are read in the next.
    bool lookedUp = true;
    while (lookedUp) {
        lookedUp = false;
        // The size is read anew on each turn, so models appended here are also reached in this
        // pass. The raw pointer stays good as models_ grows, since only the owning pointers move.
        for (std::size_t i = 0; i < models_.size(); ++i) {
            OldModelGraph* model = models_[i].get();
            if (model->parsed) continue;
            model->Load();
            for (std::size_t r = 0; r < model->submodels.size(); ++r) {
                const SubmodelReference ref = model->submodels[r];
                const Declarator& d = ref.declarator;
                if (FindModel(ref.typeName, d.argumentText, d.dimensionText)) continue;
                lookedUp = true;
                // Checked before the user is asked for a file. The main model counts towards the
                // limit.
                if (models_.size() >= kMaxModels) {
                    Refuse(platform::StringFormatC("The model needs more than %zu submodel descriptions and cannot "
                                                   "be converted",
                                                   kMaxModels));
                    return std::nullopt;
                }
                auto path = AskForSubmodelFile(ref.typeName, !d.argumentText.empty());
                // A cancelled choice adds no model, so a later reference to the same type asks
                // again.
                if (path) {
                    models_.push_back(
                        std::make_unique<OldModelGraph>(this, *path, ref.typeName, d.argumentText, d.dimensionText));
                }
            }
        }
    }

    // Writing passes, last to first: submodels before the models that
    // embed their texts.
    bool wrote = true;
    // One pass may not do. With the order main, B, A, where A embeds B, the first pass reaches A
    // before B is written; the second writes A and then main. Write must give true only for a
    // model newly written, or this would not end.
    while (wrote) {
        wrote = false;
        for (std::size_t i = models_.size(); i-- > 0;) {
            if (models_[i]->Write()) wrote = true;
        }
    }

    const OldModelGraph& main = *models_.front();
    if (!main.written) {
        // Models that contain each other can never be written.
        std::string names;
        for (const auto& m : models_) {
            if (!m->written) names += (names.empty() ? "" : ", ") + m->typeName;
        }
        // Refuse empties models_, so main and the loop below must not be used after it; each
        // refusal returns at once.
        Refuse("The models " + names + " contain each other and cannot be converted");
        return std::nullopt;
    }
    for (const auto& m : models_) {
        if (m->tooLarge) {
            Refuse(platform::StringFormatC("The converted model would be longer than %zu MB and is not made",
                                           kMaxModelTextBytes >> 20));
            return std::nullopt;
        }
    }
    // The text is copied before models_ is cleared, because main lives there. For "pump" the
    // result begins with "pump 30 30", then "type pump", each line ended by CR LF.
    std::string result = modelName_ + " 30 30\r\ntype " + modelName_ + "\r\n" + main.convertedText;
    models_.clear();
    return result;
}

}  // namespace compatibility
