#pragma once
// One conversion: the main model, every submodel it names (to any depth),
// the folders searched for their files and the order of reading and
// writing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compatibility/oldmodel.h"

namespace compatibility {

class ModelConverter {
public:
    // installFolder: the folder that holds the installation's "Conversion"
    // folder.
    ModelConverter(std::string fileName, std::string installFolder);

    // The text of the whole model, or nothing when the models name each
    // other in a cycle (reported).
    std::optional<std::string> Convert();

    const std::string& ModelName() const { return modelName_; }
    int UnixStyle() const { return unixStyle_; }
    const std::vector<std::string>& SearchFolders() const { return searchFolders_; }

    // The model of the conversion that a reference with these texts names.
    OldModelGraph* FindModel(const std::string& type, const std::string& arguments, const std::string& dimension);
    void AppendModel(std::unique_ptr<OldModelGraph> model);

    std::optional<std::string> FindSubmodelFile(const std::string& typeName, bool wantArguments) const;
    std::optional<std::string> AskForSubmodelFile(const std::string& typeName, bool wantArguments);

private:
    void LocateConversionLibrary();
    void AddSearchFolder(const std::string& folder);
    void Refuse(const std::string& text);

    std::string fileName_;
    std::string installFolder_;
    std::string modelName_;
    int unixStyle_ = 0;
    std::vector<std::string> searchFolders_;
    std::vector<std::unique_ptr<OldModelGraph>> models_;
};

// Whether the 2.x file declares its model with an argument list.
bool OldModelHasArguments(const std::string& path);

// The model name and Unix-style flag of a 2.x file name.
std::string ModelNameOf(const std::string& fileName, int* unixStyle);

}  // namespace compatibility
