#pragma once
// The C-code generation dialog: the target, the submodel and the output
// folder. The choices are kept in the dialog while it is open and given to
// the targets and the generator only on OK, so Cancel changes nothing.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/imagelist.h"
#include "simulator/codegen/iconfilereader.h"

class CCodeGenerator;
class Model;

class CCodeGenerationDialog : public ui::CDialog {
public:
    enum : int {
        kTargetListId = 1570,
        kDescriptionId = 1461,
        kSubmodelLabelId = 1573,
        kSubmodelId = 1459,
        kSelectId = 1572,
        kFolderId = 1458,
        kBrowseId = 1571,
        kConvertedLabelId = 1574,
        kConvertedId = 1575,
        kHelpId = 1023,
    };
    // The picture of a target without an icon of its own.
    static constexpr int kDefaultIconId = 190;

    CCodeGenerationDialog(Model* model, CCodeGenerator& generator, ui::CWnd* parent = nullptr);
    ~CCodeGenerationDialog() override;

    // The submodel chooser (of the model's hierarchy): true with the chosen
    // name. Without one, Select does nothing.
    std::function<bool(const std::string& current, std::string& chosen)> chooseSubmodel;

    // One picture per target, in list order: the icon, or null for the
    // default icon.
    struct ListPicture {
        std::unique_ptr<IconPicture> icon;
        int size = 32;  // the image list's picture size
    };
    const std::vector<ListPicture>& Pictures() const { return pictures_; }
    // The list's small pictures: each target's icon or the default icon.
    const ui::CImageList& Images() const { return images_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    struct Pending {
        std::string submodel;
        std::string folder;
    };
    void ApplyFields();
    void RefreshFields();
    void RestoreSettings();
    void Select();
    void Browse();

    Model* model_;
    CCodeGenerator& generator_;
    int selected_ = -1;
    std::vector<Pending> pending_;
    std::vector<ListPicture> pictures_;
    ui::CImageList images_;
};

// Runs the dialog modally for the model's generator: 1 after OK, else 0.
int RunCCodeGenerationDialog(int model, CCodeGenerator& generator);
