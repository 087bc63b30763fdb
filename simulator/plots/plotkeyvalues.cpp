#include "simulator/plots/plotkeyvalues.h"

#include <climits>
#include <string>

namespace {

constexpr long long kColorMax = 0xFFFFFFFFLL;

std::vector<KeyValues> MakeTable()
{
    std::vector<KeyValues> t = {
        // Plot
        {"UseWindowsDefaultColors", 0, 1},
        {"BGColor", 0, kColorMax},
        // GraphPlot
        {"DrawGrid", 0, 1},
        {"GridColor", 0, kColorMax},
        // A grid has at least one division.
        {"XTicks", 1, INT_MAX},
        {"YTicks", 1, INT_MAX},
        {"ZTicks", 1, INT_MAX},
        {"PlotBGColor", 0, kColorMax},
        {"XLinear", 0, 1},
        {"YLinear", 0, 1},
        {"ZLinear", 0, 1},
        {"ShowPlotTitle", 0, 1},
        // Left, middle, right.
        {"TitlePosition", 0, 2},
        {"ShowTitle", 0, 1},
        {"TitleColor", 0, kColorMax},
        {"LabelColor", 0, kColorMax},
        {"ValuesColor", 0, kColorMax},
        {"ShowXValues", 0, 1},
        {"Use3DLook", 0, 1},
        {"SharedXAxis", 0, 1},
        {"SharedYAxis", 0, 1},
        {"SharedZAxis", 0, 1},
        // Axis: Manual, Post, Automatic, ClipToBounds.
        {"Linear", 0, 1},
        {"Scaling", 0, 3},
        // Curve: the line styles and the stored tick codes.
        {"LineColor", 0, kColorMax},
        {"LineStyle", 0, 5},
        {"TickColor", 0, kColorMax},
        {"TickStyle", 0, 11},
        {"LineThickness", INT_MIN, INT_MAX},
        // Straight segments (1) or steps (0).
        {"LineOrder", 0, 1},
        {"ShowYValues", 0, 1},
        {"ShowXUnit", 0, 1},
        {"ShowYUnit", 0, 1},
        {"ShowZUnit", 0, 1},
        {"PixelThreshold", INT_MIN, INT_MAX},
    };
    return t;
}

}  // namespace

const std::vector<KeyValues>& PlotKeyValues()
{
    // The three fonts' descriptions: a height of either sign up to 500, a pitch and
    // family byte, a weight of 0 (any) to 1000 (heavy) and three switches.
    // Their keys are named once for the life of the process.
    static const std::vector<std::string> fontKeys = [] {
        std::vector<std::string> n;
        for (const char* font : {"Title", "Values", "Label"})
            for (const char* part : {"Height", "PitchFamily", "Weight", "Italic", "Underline", "StrikeOut"})
                n.push_back(std::string(font) + part);
        return n;
    }();
    static const std::vector<KeyValues> table = [] {
        std::vector<KeyValues> t = MakeTable();
        for (std::size_t i = 0; i < fontKeys.size(); ++i) {
            const char* key = fontKeys[i].c_str();
            switch (i % 6) {
            // The heights a font is made with (the drawing layer's bound).
            case 0: t.push_back({key, -500, 500}); break;
            case 1: t.push_back({key, 0, 255}); break;
            case 2: t.push_back({key, 0, 1000}); break;
            default: t.push_back({key, 0, 1}); break;
            }
        }
        return t;
    }();
    return table;
}
