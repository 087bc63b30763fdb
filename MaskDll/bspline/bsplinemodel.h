#pragma once
// The editor model of a B-spline network block: its inputs, the regions
// that cut each input's range into equal spline intervals, the learning
// settings, the SettingsBlock that keeps them and the type, icon and
// implementation texts generated from them.

#include <string>
#include <vector>

#include "MaskDll/networkplugin/networkmodule.h"

namespace bspline {

// A region of n splines on [lower, upper]; the setters keep lower <= upper
// and at least one spline.
class BSplineRegionModel {
public:
    BSplineRegionModel() = default;
    BSplineRegionModel(int splines, double lower, double upper);

    int NumberOfSplines() const { return splines_; }
    double Lower() const { return lower_; }
    double Upper() const { return upper_; }
    void SetNumberOfSplines(int n) { splines_ = n < 1 ? 1 : n; }
    void SetLower(double lower);
    void SetUpper(double upper);
    // As a SettingsBlock is read: the values as they stand.
    void SetRaw(int splines, double lower, double upper)
    {
        splines_ = splines;
        lower_ = lower;
        upper_ = upper;
    }
    bool operator==(const BSplineRegionModel& o) const
    {
        return splines_ == o.splines_ && lower_ == o.lower_ && upper_ == o.upper_;
    }

private:
    int splines_ = 10;
    double lower_ = 0.0, upper_ = 100.0;
};

struct BSplineInputModel {
    std::string name;
    std::vector<BSplineRegionModel> regions{BSplineRegionModel()};
    bool operator==(const BSplineInputModel& o) const { return name == o.name && regions == o.regions; }
};

// Region operations of the dialog, on one input's regions.
// After an edit of region i: the regions above start where the one below
// ends, those below end where the one above starts.
void RealignRegions(std::vector<BSplineRegionModel>& regions, std::size_t edited);
// A region after the last: as many splines, as wide, starting at its end;
// the first region of an input without any: 100 splines on [0, 100].
void AddRegion(std::vector<BSplineRegionModel>& regions);
// Removes a region; one between two others first hands its range to the
// one before.
void DeleteRegion(std::vector<BSplineRegionModel>& regions, std::size_t index);
// Halves a region into two of n / 2 splines (at least 1) each.
void SplitRegion(std::vector<BSplineRegionModel>& regions, std::size_t index);

class BSplineNetworkModel : public network::NetworkEditorModel {
public:
    BSplineNetworkModel();

    std::string name = "BSplineNetwork";
    std::string typeText, implementationText;
    std::vector<BSplineInputModel> inputs;
    int networkOrder = 1;
    double learningRate = 0.1;
    int onlineLearning = 1;
    int regularization = 0;
    double regularizationWidth = 0.0;
    int loadWeights = 0, saveWeights = 0;
    int discrete = 0;
    int inputSelectLearn = 0;

    // The settings and inputs of another model (the dialog's copy).
    void CopyFrom(const BSplineNetworkModel& other);
    bool SameSettings(const BSplineNetworkModel& other) const;
    // A new input "Input<position>" with the default region.
    void AddInput();

    std::string SettingsBlockText() const;
    // Reads the block at the head of the text as described; the places where
    // it was read leniently go to settingsNotes (none for a text without a
    // block).
    void ReadSettingsBlock(const std::string& text);
    std::vector<std::string> settingsNotes;

    void SetImplementationText(const std::string& text) override;
    std::vector<std::string> SettingsNotes() const override { return settingsNotes; }
    std::string GenerateImplementationText(const std::string& moduleName) override;
    void SetTypeText(const std::string& text) override { typeText = text; }
    std::string GenerateTypeText() override;
    std::string IconText() const override;
};

}  // namespace bspline
