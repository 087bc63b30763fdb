/*
 * Packs a model and the files it refers to into one archive with a manifest, and unpacks such an
 * archive again. Packing goes from the collected entries through the pack dialog to WritePackage,
 * which stores the ticked entries and then a manifest of them. Unpacking goes from the unpack
 * dialog to Extract, which gets the names, checked against the manifest if there is one, and
 * writes the files as one set. The steps share the entry list, the model's file name and the
 * overwrite answer, so entries have to be collected or added before Pack is called.
 */
#include "simulator/packing/simzipinterface.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "filehelpers.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/dialoghost.h"
#include "simulator/app/messagelog.h"
#include "simulator/codegen/generatedpaths.h"
#include "simulator/dialogs/yesnotoalldialog.h"
#include "simulator/model/model.h"
#include "simulator/packing/packdialogs.h"
#include "simulator/packing/pathparts.h"

namespace {

constexpr char kUserAddedComment[] = "User Added File";
constexpr char kManifestComment[] = "Description of the Korvex packed files";
// At most this many places are listed in the question before unpacking to
// recorded paths; the rest are counted.
constexpr std::size_t kListedPlaces = 20;

// Looks only at the text after the last dot and respects case: "a.kv" passes, "a.KV" and
// "a.kv.txt" do not.
bool HasKvExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && name.compare(dot + 1, std::string::npos, "kv") == 0;
}

// A temporary file in the temporary folder, made and closed; empty on failure.
std::string MakeTemporaryFile(const char* prefix)
{
    // mkstemp replaces the six X in place, so it needs a writable, terminated copy of the pattern.
    // The file stays on disk after the close, and removing it is up to the caller.
    std::string pattern = platform::TemporaryFolder() + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) return std::string();
    ::close(fd);
    return buffer.data();
}

std::string CurrentFolder()
{
    // With a null buffer and size 0 getcwd allocates the text itself, hence the free below; on
    // failure the result is null, which free accepts, and the folder is empty.
    char* current = ::getcwd(nullptr, 0);
    std::string folder = current ? current : "";
    std::free(current);
    return folder;
}

}  // namespace

SimZipInterface::SimZipInterface(Model* model) : model_(model) {}

SimZipInterface::~SimZipInterface() = default;

// The model is kept as a plain pointer and not deleted here, so it must live as long as this
// object may use it.
int SimZipInterface::SetModel(Model* model)
{
    model_ = model;
    return 1;
}

void SimZipInterface::Report(const std::string& text) const { PostLogError(text.c_str()); }

// Returns 0 and leaves the name untouched while no model file is known, which is also the state
// after a failed Extract.
int SimZipInterface::GetModelFileName(MyCString& name) const
{
    if (modelFileName_.IsEmpty()) return 0;
    name = modelFileName_;
    return 1;
}

// Appends without looking for duplicates. CollectModelFileInformation clears the list, so extra
// files have to be added after it.
void SimZipInterface::AddFileNameCombination(const MyCString& name, const MyCString& fullPath)
{
    entries_.push_back({static_cast<const char*>(name), static_cast<const char*>(fullPath), 1});
}

// Rebuilds the entry list from the model. The old entries go first, so a failure to collect the
// references leaves an empty list. Each reference is then looked up in a list of folders and
// stored with the name the model uses for it and the full path that was looked up.
int SimZipInterface::CollectModelFileInformation()
{
    if (!model_) return 0;
    entries_.clear();
    std::vector<std::string> referenced;
    if (!model_->CollectReferencedFiles(referenced)) return 0;

    MyCArray<MyCString*> folders;
    auto addFolder = [&](const std::string& folder) {
        if (!folder.empty()) folders.Add(new MyCString(folder.c_str()));
    };
    // The folders are added in a fixed order: the model's, the experiment's, the module's, the
    // installation's, then those of its three subfolders that exist. An unnamed model or
    // experiment has an empty folder part, which addFolder drops.
    std::string modelFile, experimentFile;
    model_->GetModelFileName(modelFile);
    model_->GetExperimentFileName(experimentFile);
    modelFileName_ = modelFile.c_str();
    addFolder(PathFolderPart(modelFile));
    addFolder(PathFolderPart(experimentFile));
    MyCString module, install;
    GetModuleDirectory(module);
    GetInstallDirectory(install);
    addFolder(static_cast<const char*>(module));
    addFolder(static_cast<const char*>(install));
    for (const char* sub : {"/bitmaps", "/textures", "/xfiles"}) {
        const std::string folder = std::string(static_cast<const char*>(install)) + sub;
        if (IsDirectory(MyCString(folder.c_str()))) addFolder(folder);
    }
    // The model's own file goes first, under its plain name, so that an
    // archive unpacks into a model that can be loaded.
    if (!modelFile.empty()) entries_.push_back({PathFilePart(modelFile), modelFile, 1});
    for (const std::string& name : referenced) {
        MyCString full(name.c_str());
        FindFileInSearchPath(full, folders);
        const std::string fullPath = static_cast<const char*>(full);
        bool known = false;
        // Files are compared by full path, so two references that lead to the same file give one
        // entry under the first name. This also keeps the model's own file from being added twice
        // when it is among the references.
        for (const PackedFileEntry& entry : entries_) known = known || entry.fullPath == fullPath;
        if (!known) entries_.push_back({name, fullPath, 1});
    }
    folders.DeleteAll();
    return 1;
}

// Lets the person choose the archive and the files, then hands over to WritePackage. Returns 0
// without a model or when either dialog is cancelled.
int SimZipInterface::Pack(const MyCString& archiveName)
{
    if (!model_) return 0;
    overwriteAnswer_ = Ask;
    std::string archive = static_cast<const char*>(archiveName);
    if (archive.empty()) {
        ui::CFileDialog dialog(false, "*.kvz", "", ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT, kPackedFilter);
        if (dialog.DoModal() != ui::IDOK) {
            PostLogWarning("ZipInterfacePack: no archive name was given and the file dialog was cancelled; "
                           "nothing was packed");
            return 0;
        }
        archive = dialog.GetPathName();
    }
    // The name is fetched again here because entries may have been added by hand, without
    // CollectModelFileInformation having set it.
    std::string modelFile;
    model_->GetModelFileName(modelFile);
    modelFileName_ = modelFile.c_str();

    CPackDialog dialog;
    dialog.archiveName = archive;
    // Rows are added in entry order, so row i belongs to entry i. The loop after the dialog relies
    // on this when it copies the check marks back.
    for (const PackedFileEntry& entry : entries_) dialog.AddFile(entry.fullPath, "");
    if (dialog.DoModal() != ui::IDOK) {
        LogCancelledDialog("ZipInterfacePack", "Korvex Pack");
        return 0;
    }
    // Rows beyond the collected files are the person's own additions.
    const std::size_t firstAdded = entries_.size();
    // The entry list grows in step with the rows: with 3 entries and 5 rows, rows 3 and 4 are
    // appended as new entries, and firstAdded stays 3 to mark where they begin.
    for (std::size_t i = 0; i < dialog.items.size(); ++i) {
        const PackDialogItem& item = dialog.items[i];
        if (i >= entries_.size()) entries_.push_back({item.path, item.path, 1});
        entries_[i].pack = item.checked ? 1 : 0;
    }
    return WritePackage(dialog.archiveName, firstAdded);
}

// Stores the entries and the manifest, then writes the archive. A file that cannot be stored is
// reported and turns the result to 0, but the remaining files are still tried and the archive is
// still closed. The default for firstUserAdded lies beyond any index, so no entry then gets the
// comment for added files.
int SimZipInterface::WritePackage(const std::string& archiveName, std::size_t firstUserAdded)
{
    // Marked as a long call of the model: StopSimulation asks it to stop,
    // and the archive is given up with the old one kept.
    std::unique_ptr<Model::CallMark> mark;
    if (model_) {
        mark = std::make_unique<Model::CallMark>(*model_);
        mark->Begin();
        SetStopCheck([&mark] { return mark->Stopped(); });
    }
    // The stop check refers to the local mark. This object is declared after the mark and so
    // destroyed before it, which removes the check on every return while the mark still exists.
    struct Unset {
        ZipInterface& zip;
        ~Unset() { zip.SetStopCheck(nullptr); }
    } unset{*this};
    SetZipFileName(archiveName.c_str());
    if (!OpenZipFile(0)) {
        Report(GetLastError());
        return 0;
    }
    int result = 1;
    std::vector<PackedFileEntry> packed;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const PackedFileEntry& entry = entries_[i];
        if (!entry.pack) continue;
        const char* comment = i >= firstUserAdded ? kUserAddedComment : "";
        if (!AddToFile(entry.fullPath.c_str(), entry.name.c_str(), comment)) {
            Report(GetLastError());
            result = 0;
            continue;
        }
        packed.push_back(entry);
        // Without a name from the model, the first stored .kv entry becomes the model file named
        // in the manifest.
        if (modelFileName_.IsEmpty() && HasKvExtension(entry.name)) modelFileName_ = entry.name.c_str();
    }
    // The manifest lists only what is in the archive.
    const std::string manifest = MakeTemporaryFile("XXS");
    bool manifestAdded = false;
    if (!manifest.empty()) {
        std::ofstream out(manifest, std::ios::binary | std::ios::trunc);
        out << ManifestText(static_cast<const char*>(modelFileName_), packed);
        // The file is closed before it is added, so that buffered text reaches the disk and a late
        // write error shows in the state of the stream tested next.
        out.close();
        manifestAdded = out && AddToFile(manifest.c_str(), kManifestName, kManifestComment);
    }
    if (!manifestAdded) {
        Report("Cannot store the description of the packed files" +
               (GetLastError().empty() ? std::string() : ": " + GetLastError()));
        result = 0;
    }
    // The archive reads its files when it is written.
    if (mark) mark->Look("writing the archive");
    if (!CloseZipFile()) {
        Report(GetLastError());
        result = 0;
    }
    // The temporary manifest may go only now: CloseZipFile still had to read it.
    if (!manifest.empty()) ::unlink(manifest.c_str());
    return result;
}

// Asks where to unpack and passes the choices to Extract. Returns 0 without a model or when the
// dialog is cancelled, and the model file name is then empty.
int SimZipInterface::UnPack(const MyCString& archiveName)
{
    modelFileName_.Empty();
    if (!model_) {
        Report("Cannot unpack \"" + std::string(static_cast<const char*>(archiveName)) +
               "\": the packing interface has no model to load it into");
        return 0;
    }
    CUnpackDialog dialog;
    dialog.archiveName = static_cast<const char*>(archiveName);
    // The archive's own folder is proposed; an archive name without a folder part gets the current
    // folder instead.
    dialog.folder = PathFolderPart(dialog.archiveName);
    if (dialog.folder.empty()) dialog.folder = CurrentFolder();
    if (dialog.DoModal() != ui::IDOK) return 0;
    return Extract(dialog.archiveName, dialog.folder, dialog.mode, dialog.keepRelativePaths);
}

// Does the unpacking once the choices are made: a nonzero toFolder puts everything below the
// folder, zero uses full paths. The names are read before the extracted set is begun, so an
// unreadable archive returns early with no set to drop.
int SimZipInterface::Extract(const std::string& archiveName, const std::string& folder, int toFolder,
                             int keepRelativePaths)
{
    overwriteAnswer_ = Ask;
    modelFileName_.Empty();
    SetZipFileName(archiveName.c_str());
    const std::string archiveFolder = PathFolderPart(static_cast<const char*>(GetZipFileName()));
    NameList names;
    if (!GetContentsOfFile(names)) {
        Report(GetLastError());
        return 0;
    }
    std::string manifestModel = static_cast<const char*>(modelFileName_);
    if (!manifestModel.empty()) modelFileName_ = (folder + "/" + manifestModel).c_str();

    // The archive's files are one set: they take their places only when
    // every one is written, so a failure leaves no model without its
    // experiment and every old file as it was.
    BeginExtractedSet();
    int result = 1;
    if (toFolder) {
        result = ExtractAllFilesToPath(names, folder.c_str(), keepRelativePaths);
        if (!result) Report(GetLastError());
        // With no model named by a manifest, the first .kv entry is taken. For the folder "/tmp/x"
        // and the stored name "sub/a.kv" this gives "/tmp/x/sub/a.kv" with relative paths kept and
        // "/tmp/x/a.kv" without.
        if (modelFileName_.IsEmpty())
            for (int i = 0; i < names.GetSize(); ++i) {
                std::string stored;
                if (!HasKvExtension(static_cast<const char*>(*names[i])) ||
                    !NormalizeEntryName(static_cast<const char*>(*names[i]), stored))
                    continue;
                // Where the file went.
                modelFileName_ = (folder + "/" + (keepRelativePaths ? stored : PathFilePart(stored))).c_str();
                break;
            }
    } else {
        result = ExtractWithFullPaths(names, archiveFolder);
    }
    // The commit can fail too, and then counts as a failed unpacking: the result drops to 0, which
    // also clears the model file name below.
    if (result && !CommitExtracted()) {
        Report(GetLastError());
        result = 0;
    }
    DiscardExtracted();
    // Nothing was unpacked: no model to name.
    if (!result) modelFileName_.Empty();
    // Unpacked, but the caller gets no model to load: it hears why.
    if (result && modelFileName_.IsEmpty())
        PostLogWarning(("\"" + archiveName + "\" was unpacked, but it holds no model file (.kv): there is no model "
                        "to load")
                           .c_str());
    CloseZipFile();
    CleanStringArray(names);
    return result;
}

// Works in two passes: every target is worked out and checked before the first file is written, so
// one bad name refuses the whole archive. Returns 0 at the first failure, and Extract then does
// not commit the files written so far.
int SimZipInterface::ExtractWithFullPaths(const NameList& names, const std::string& archiveFolder)
{
    // With a manifest, each name has the full path it had; without one,
    // names are placed below the archive's folder.
    const bool recorded = manifestRead_ && entries_.size() == static_cast<std::size_t>(names.GetSize());
    std::vector<std::string> targets;
    // Names and entries are paired by index. That holds because GetContentsOfFile adds the names
    // in entry order when it has read a manifest; entries left from other calls are kept out by
    // the manifestRead_ flag.
    for (int i = 0; i < names.GetSize(); ++i) {
        const std::string name = static_cast<const char*>(*names[i]);
        std::string target;
        if (recorded) {
            target = entries_[static_cast<std::size_t>(i)].fullPath;
            // A recorded place must be a full path without steps to a parent folder, so that the
            // list shown to the person names the real destinations.
            if (!platform::IsAbsoluteStoredPath(target.c_str()) || HasParentComponent(target)) {
                Report("The packed file names the place \"" + target + "\" for \"" + name +
                       "\", which is no plain full path; nothing was unpacked");
                return 0;
            }
        } else {
            std::string stored;
            // Without a manifest the person is not asked, so an absolute name or one that cannot
            // be normalized ends the unpacking here.
            if (!NormalizeEntryName(name, stored) || platform::IsAbsoluteStoredPath(name.c_str())) {
                Report("The packed file holds the name \"" + name +
                       "\", which would be placed outside its folder; nothing was unpacked");
                return 0;
            }
            target = archiveFolder.empty() ? stored : archiveFolder + "/" + stored;
        }
        targets.push_back(target);
    }
    if (recorded && !targets.empty()) {
        std::string question = "The packed file places its files at the full paths recorded in it:\n\n";
        // With 23 targets, 20 are listed and the line "... and 3 more" follows.
        for (std::size_t i = 0; i < targets.size() && i < kListedPlaces; ++i) question += targets[i] + "\n";
        if (targets.size() > kListedPlaces)
            question += "... and " + std::to_string(targets.size() - kListedPlaces) + " more\n";
        question += "\nDo you want to unpack the files to these places?";
        // The second button, No, is the default, so pressing Enter does not agree by accident.
        // Declining returns 0 without a report.
        if (platform::MessageBox(question.c_str(), "Korvex Question",
                                 platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2) !=
            platform::IDYES)
            return 0;
    }
    // The target's folder has to exist before the file can be written, so missing folders are
    // created on the way.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::string native = platform::ToNativePath(targets[i].c_str());
        const std::string folder = PathFolderPart(native);
        if (!folder.empty() && !IsDirectory(MyCString(folder.c_str())) && !CreateDirectoryPath(MyCString(folder.c_str()))) {
            Report("Cannot create the folder \"" + folder + "\"");
            return 0;
        }
        if (!ExtractFile(*names[static_cast<int>(i)], native.c_str())) {
            Report(GetLastError());
            return 0;
        }
        if (modelFileName_.IsEmpty() && HasKvExtension(targets[i])) modelFileName_ = targets[i].c_str();
    }
    return 1;
}

// Overrides the listing of the base class: if the archive holds a manifest that can be used, the
// names come from it and the entries are replaced by its list. Otherwise the plain listing of the
// base class is returned and manifestRead_ stays false, which makes full-path unpacking stay below
// the archive's folder.
int SimZipInterface::GetContentsOfFile(NameList& names)
{
    manifestRead_ = false;
    if (LocateFile(kManifestName)) {
        entries_.clear();
        const std::string temporary = MakeTemporaryFile("TXT");
        bool extracted = false;
        if (!temporary.empty()) {
            // The temporary file is ours to replace.
            const int previous = overwriteAnswer_;
            // The file already exists since MakeTemporaryFile made it, so the overwrite question
            // could come up for a file the person knows nothing of. The earlier answer is put back
            // right after, so this does not agree to later files.
            overwriteAnswer_ = YesToAll;
            extracted = ExtractCurrentFile(temporary.c_str()) != 0;
            overwriteAnswer_ = previous;
        }
        CloseZipFile();
        std::string modelName;
        std::vector<PackedFileEntry> listed;
        ManifestProblems problems;
        // A negative result is a refused manifest and ends the call with its reason, a positive
        // one is a manifest to check against the archive. Zero, also used when the manifest could
        // not be extracted, falls through to the plain listing.
        const int read = extracted ? ReadManifest(temporary, modelName, listed, &problems) : 0;
        if (!temporary.empty()) ::unlink(temporary.c_str());
        const std::string manifest = "The manifest \"" + std::string(kManifestName) + "\" of \"" +
                                     static_cast<const char*>(GetZipFileName()) + "\", ";
        for (const std::string& warning : problems.warnings) PostLogWarning((manifest + warning).c_str());
        if (read < 0) return Fail(manifest + problems.refusal + "; nothing was unpacked");
        if (read > 0 && !ManifestMatchesArchive(listed, modelName, problems.modelLine, manifest)) return 0;
        if (read > 0) {
            // Entries and model name are taken over only after the manifest has matched the
            // archive, so a rejected manifest leaves neither behind.
            entries_ = listed;
            modelFileName_ = modelName.c_str();
            // Room for all names at once (see ZipInterface::GetContentsOfFile).
            names.SetSize(names.GetSize(), std::max(1, static_cast<int>(entries_.size())));
            for (const PackedFileEntry& entry : entries_) AllocateCStringToList(names, entry.name.c_str());
            names.SetSize(names.GetSize(), 1);
            manifestRead_ = true;
            return 1;
        }
    }
    return ZipInterface::GetContentsOfFile(names);
}

// Makes three checks in turn: listed files are in the archive, the model file is listed, and no
// entry of the archive is left out. LocateFile works on the archive, so each way out closes it
// first.
bool SimZipInterface::ManifestMatchesArchive(const std::vector<PackedFileEntry>& listed,
                                             const std::string& modelName, long modelLine,
                                             const std::string& manifest)
{
    // Each listed file is in the archive, under the name it is stored by.
    std::vector<std::string> stored;
    // The normalized names are collected here for the third check, which compares them with the
    // names the archive itself reports.
    for (const PackedFileEntry& entry : listed) {
        std::string name;
        if (!NormalizeEntryName(entry.name, name) || !LocateFile(entry.name.c_str())) {
            CloseZipFile();
            return Fail(manifest + "line " + std::to_string(entry.line) + ": the archive holds no entry \"" +
                        entry.name + "\"; nothing was unpacked") != 0;
        }
        stored.push_back(name);
    }
    // The model file is one of them.
    bool modelListed = modelName.empty();
    // Only the file part has to agree, so the model "m.kv" is matched by an entry "sub/m.kv". A
    // manifest that names no model passes.
    for (const PackedFileEntry& entry : listed) modelListed = modelListed || PathFilePart(entry.name) == modelName;
    if (!modelListed) {
        CloseZipFile();
        return Fail(manifest + "line " + std::to_string(modelLine) + ": the model file \"" + modelName +
                    "\" is none of the files it lists; nothing was unpacked") != 0;
    }
    // Each entry of the archive is listed: one left out would not be
    // unpacked.
    NameList all;
    // The base class is named explicitly because the override would read the manifest again and
    // return its names instead of those in the archive.
    const int listedAll = ZipInterface::GetContentsOfFile(all);
    std::string missing;
    // Stops at the first entry left out, which is the one named in the message. The manifest is
    // exempt, as it does not list itself.
    for (int i = 0; listedAll && i < all.GetSize() && missing.empty(); ++i) {
        const std::string name = static_cast<const char*>(*all[i]);
        if (name != kManifestName && std::find(stored.begin(), stored.end(), name) == stored.end()) missing = name;
    }
    CleanStringArray(all);
    CloseZipFile();
    if (!listedAll) return false;
    if (!missing.empty())
        return Fail(manifest + "which lists " + std::to_string(listed.size()) + " files, leaves out the entry \"" +
                    missing + "\" that the archive holds; nothing was unpacked") != 0;
    return true;
}

// Returns 1 to overwrite, 0 to keep the file and 2 when the dialog ends in any other way. Only the
// two answers for all files are reused without asking; after a single Yes or No the next file
// brings the question up again. Pack and Extract reset the answer, so it does not carry over from
// one run to the next.
int SimZipInterface::ConfirmOverwrite(const MyCString& fileName)
{
    if (overwriteAnswer_ == NoToAll) return 0;
    if (overwriteAnswer_ == YesToAll) return 1;
    CYesNoToAllDialog dialog;
    dialog.caption = "Korvex Question";
    dialog.message = std::string("The file \"") + static_cast<const char*>(fileName) +
                     "\" already exists. Do you wish to overwrite this file?";
    switch (dialog.DoModal()) {
    case CYesNoToAllDialog::Yes:
        overwriteAnswer_ = YesOnce;
        return 1;
    case CYesNoToAllDialog::No:
        overwriteAnswer_ = Ask;
        return 0;
    case CYesNoToAllDialog::YesToAll:
        overwriteAnswer_ = YesToAll;
        return 1;
    case CYesNoToAllDialog::NoToAll:
        overwriteAnswer_ = NoToAll;
        return 0;
    default:
        return 2;
    }
}
