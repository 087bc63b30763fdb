#pragma once
// SimZipInterface: packs a model with the files it refers to, and a
// manifest, into one archive, and unpacks such an archive.
//
// Unpacking never writes where the archive alone decides: "to directory"
// stays inside the chosen folder; "with full path" places files at the
// paths a manifest records only after the person agreed to the list, and
// without a manifest stays inside the archive's folder.

#include <cstdint>
#include <string>
#include <vector>

#include "bundler/zipinterface.h"
#include "simulator/export.h"
#include "simulator/packing/manifest.h"

class Model;

class KVX_SIMULATOR_CLASS SimZipInterface : public ZipInterface {
public:
    enum OverwriteAnswer : int { Ask = 0, YesOnce = 1, NoToAll = 2, YesToAll = 3 };

    explicit SimZipInterface(Model* model = nullptr);
    ~SimZipInterface() override;

    int SetModel(Model* model);
    int CollectModelFileInformation();
    void AddFileNameCombination(const MyCString& name, const MyCString& fullPath);
    int Pack(const MyCString& archiveName);
    int UnPack(const MyCString& archiveName);
    int GetContentsOfFile(NameList& names) override;
    int ConfirmOverwrite(const MyCString& fileName) override;
    int GetModelFileName(MyCString& name) const;

    const std::vector<PackedFileEntry>& Entries() const { return entries_; }

    // The steps after the pack dialog: writes the archive with the entries
    // whose pack flag is set (those from `firstUserAdded` on with the
    // comment of files the person added). 1, or 0 when any file or the
    // manifest could not be stored; the manifest lists what was stored.
    int WritePackage(const std::string& archiveName, std::size_t firstUserAdded = SIZE_MAX);
    // The steps after the unpack dialog.
    int Extract(const std::string& archiveName, const std::string& folder, int toFolder, int keepRelativePaths);

private:
    int ExtractWithFullPaths(const NameList& names, const std::string& archiveFolder);
    void Report(const std::string& text) const;
    // False, with the reason (`manifest` names it), when the manifest lists
    // a file the archive does not hold, a model file it does not list, or
    // leaves out an entry of the archive.
    bool ManifestMatchesArchive(const std::vector<PackedFileEntry>& listed, const std::string& modelName,
                                long modelLine, const std::string& manifest);

    Model* model_;
    MyCString modelFileName_;
    int overwriteAnswer_ = Ask;
    std::vector<PackedFileEntry> entries_;
    bool manifestRead_ = false;
};
