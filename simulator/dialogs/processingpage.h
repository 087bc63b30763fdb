#pragma once
// The "Processing" page of the General Properties sheet: how processing a
// model reacts to each of its findings (ignore, warn, stop with an error)
// and which optimisations it applies, in a normal and a debug set that the
// mode button switches between. The front end reads the keys through the
// registry exports.

#include <memory>
#include <string>
#include <vector>

#include "mycstring.h"
#include "platform/ui/propertysheet.h"

// One integer of the profile.
class ProfileIntSetting {
public:
    ProfileIntSetting(const char* section, const char* key, int defaultValue, int* bound = nullptr,
                      const char* description = "");

    MyCString section;
    MyCString key;
    MyCString description;
    int value;
    int defaultValue;
    int* bound;  // a page member that mirrors the value, or null

    void Read();
    // False when the value could not be saved.
    bool Write() const;
    void Restore() { value = defaultValue; }
    void CopyOut() const
    {
        if (bound) *bound = value;
    }
    void CopyIn()
    {
        if (bound) value = *bound;
    }
};

// The reactions and the options of one set; owns its settings.
class ProfileSettingGroup {
public:
    std::vector<std::unique_ptr<ProfileIntSetting>> reactions;
    std::vector<std::unique_ptr<ProfileIntSetting>> options;

    void ReadAll();
    // The reason of the first value that could not be saved; empty when all
    // were.
    std::string WriteAll() const;
    void RestoreAll();
    void CopyInAll();
    void CopyOutAll() const;
};

class CProcessingPage : public ui::CPropertyPage {
public:
    CProcessingPage();

    ProfileSettingGroup normalSet;
    ProfileSettingGroup debugSet;
    int mode = 1;  // 1 shows the debug set, 0 the normal set
    int selectedRow = -1;
    int reaction = 0;  // 0 "Ignore", 1 "Warning", 2 "Error"
    int showResult = 0;  // 1003
    int transformDependent = 1;  // 1001
    int solveAlgebraic = 1;  // 1002
    int optimizeStructure = 1;  // 1513
    int removeRedundant = 1;  // 1514

    ProfileSettingGroup& CurrentSet() { return mode == 1 ? debugSet : normalSet; }

    bool OnApply() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void BuildSettings();
    void ShowReactions();
    void StoreReaction();
    void SelectionChanged();
    void OnListClick(ui::NMHDR& header);
    void DrawModeButton(ui::DRAWITEMSTRUCT& item);
    bool building_ = false;
};

// The icons of the mode button: the debug set shown, the normal set shown.
inline constexpr int kDebugModeIcon = 230;
inline constexpr int kNormalModeIcon = 231;
