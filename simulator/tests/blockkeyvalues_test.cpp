// The whole-number keys of the plot and scene blocks of an experiment, each
// tried at values across its range (both ends of its values and one past
// each, zero, small and large numbers of either sign, the ends of an int
// and of a colour and one past them): a value the key takes is read and
// written back as it was, and the text written loads again to the same
// text; any other is refused naming its line. And what a plot or a scene
// holds that no reader takes (a title place, a font, a render quality from
// the profile, a number of duplicates from a dialog) is written as a value
// that reads back.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotkeyvalues.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dplot.h"
#include "simulator/scene3d/d3dxfile.h"
#include "simulator/scene3d/scenekeyvalues.h"
#include "simulator/tests/everyshape.h"
#include "simulatortest.h"

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

std::string Written(PlotManager& manager)
{
    std::ostringstream out;
    EXPECT_EQ(manager.WritePlots(out, 3.3, ""), 1);
    return out.str();
}

// The plots a text reads to, written again; empty with the refusal in
// `refused` when it is refused.
std::string ReadBack(const std::string& text, std::string& refused)
{
    PlotManager manager;
    std::istringstream in(text);
    const int read = manager.ReadPlots(in, 3.3);
    refused = manager.ReadRefused();
    if (read != 1 && refused.empty()) refused = "refused without a reason";
    return refused.empty() ? Written(manager) : std::string();
}

// The values a key is tried at.
std::vector<long long> Values(const KeyValues& k)
{
    std::set<long long> v = {k.minimum,  k.maximum,  k.minimum - 1, k.maximum + 1, -37, -2, -1, 0, 1, 2, 3, 4, 5, 6,
                             11,         12,         63,  64,  255, 256, 1000, 1001, INT_MAX, INT_MIN,
                             INT_MAX + 1LL, INT_MIN - 1LL, 4294967295LL, 4294967296LL, 1000000000000LL};
    for (long long c : k.codes) {
        v.insert(c - 1);
        v.insert(c + 1);
    }
    return {v.begin(), v.end()};
}

// The first word of a key line (up to its TAB).
std::string Key(const std::string& line) { return line.substr(0, line.find('\t')); }

// Which of the lines of its key line i is (0 for the first).
int Occurrence(const std::vector<std::string>& lines, std::size_t i)
{
    int n = 0;
    for (std::size_t at = 0; at < i; ++at) n += Key(lines[at]) == Key(lines[i]) && lines[at].find('\t') != std::string::npos;
    return n;
}

// The value of the n-th line of `key` in a written text ("0" where the
// writer leaves the line out).
std::string ValueWritten(const std::string& text, const std::string& key, int n)
{
    for (const std::string& line : Lines(text)) {
        if (Key(line) != key || line.find('\t') == std::string::npos || n-- > 0) continue;
        const std::size_t from = key.size() + 1, end = line.find('\t', from);
        return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
    }
    return "0";
}

// The lines of a key in a text.
int LinesOf(const std::string& text, const std::string& key)
{
    int n = 0;
    for (const std::string& line : Lines(text)) n += Key(line) == key && line.find('\t') != std::string::npos;
    return n;
}

// Whether a refusal names the line or a range of lines holding it.
bool InRange(const std::string& refused, std::size_t line)
{
    if (refused.rfind("line " + std::to_string(line) + ":", 0) == 0) return true;
    const std::size_t at = refused.find(" at lines ");
    long first = 0, last = 0;
    return at != std::string::npos && std::sscanf(refused.c_str() + at, " at lines %ld to %ld", &first, &last) == 2 &&
           first <= static_cast<long>(line) && static_cast<long>(line) <= last;
}

// Line i and the lines that repeat its value: the title switch's two lines,
// XLinear and the X axis block's Linear, YLinear and the first Y block's.
std::vector<std::size_t> Companions(const std::vector<std::string>& lines, std::size_t i)
{
    std::vector<std::size_t> all = {i};
    auto first = [&](const std::string& key, int n) {
        for (std::size_t at = 0; at < lines.size(); ++at)
            if (Key(lines[at]) == key && lines[at].find('\t') != std::string::npos && n-- == 0) return at;
        return lines.size();
    };
    const std::string key = Key(lines[i]);
    const std::size_t linear0 = first("Linear", 0), linear1 = first("Linear", 1);
    std::size_t other = lines.size();
    if (key == "ShowPlotTitle") other = first("ShowTitle", 0);
    if (key == "ShowTitle") other = first("ShowPlotTitle", 0);
    if (key == "XLinear") other = linear0;
    if (key == "YLinear") other = linear1;
    if (key == "Linear" && i == linear0) other = first("XLinear", 0);
    if (key == "Linear" && i == linear1) other = first("YLinear", 0);
    if (other < lines.size()) all.push_back(other);
    return all;
}

// A graph of two curves (the second with a Z variable), and a 3-D plot
// with an object of every class: the blocks of every key.
void FillPlots(PlotManager& manager, bool graph, bool scene)
{
    if (graph) {
        auto* g = static_cast<GraphPlot*>(manager.CreateGraphPlot());
        g->SetTitle("volts");
        const int a = g->AddCurve();
        g->SetXVariable(a, "t", nullptr);
        g->SetYVariable(a, "a", nullptr);
        const int b = g->AddCurve();
        g->SetXVariable(b, "t", nullptr);
        g->SetYVariable(b, "b", nullptr);
        g->SetZVariable(b, "c", nullptr);
    }
    if (scene) {
        auto* p = static_cast<D3DPlot*>(manager.CreateD3DPlot());
        D3DScene& s = p->GetScene();
        ASSERT_EQ(s.EnsureScene(), 1);
        const scene3dtest::EveryShape shapes = scene3dtest::AddEveryShape(s, s.GetRoot());
        shapes.cube->ShowReferenceFrame();
        shapes.cube->OverrideRenderQuality = 1;
        shapes.cube->RenderQuality = 64;
        new D3DLight(&s, s.GetRoot());
        new D3DCamera(&s, s.GetRoot());
        new D3DXFile(&s, s.GetRoot(), std::string(KORVEX_TEST_DATA_DIR) + "/scene3d/xfiles/triangle.x");
    }
}

class BlockKeyValues : public simtest::TablesTest {
protected:
    // Tries every whole-number key of `written` at every value; each key
    // once per kind of block (a curve's keys are read by one reader for
    // every curve).
    void TryEveryKey(const std::string& written, int atLeast)
    {
        const std::vector<std::string> lines = Lines(written);
        std::set<std::string> tried;
        std::string block, silent, unnamed, unloadable;
        int count = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == "GraphPlot" || lines[i] == "D3DPlot") block = lines[i];
            const std::string key = Key(lines[i]);
            const bool plotPart = block == "GraphPlot" || key == "UseWindowsDefaultColors" || key == "BGColor";
            const KeyValues* k = FindKeyValues(plotPart ? PlotKeyValues() : SceneKeyValues(), key);
            if (!k || !tried.insert(block + key).second) continue;
            // A graph without a Z axis repeats no scaling of one in ZLinear.
            if (key == "ZLinear") continue;
            for (long long v : Values(*k)) {
                std::vector<std::string> changed = lines;
                // The TickStyle line holds the tick distance after its code;
                // the lines that repeat this value are changed with it.
                const std::vector<std::size_t> companions = Companions(lines, i);
                for (std::size_t at : companions) {
                    const std::string word = Key(changed[at]);
                    const std::size_t end = changed[at].find('\t', word.size() + 1);
                    changed[at] =
                        word + "\t" + std::to_string(v) + (end == std::string::npos ? "" : changed[at].substr(end));
                }
                const std::string text = Joined(changed);
                const std::string where = "line " + std::to_string(i + 1) + " \"" + changed[i] + "\"";
                std::string refused;
                const std::string back = ReadBack(text, refused);
                ++count;
                if (!k->Holds(v)) {
                    if (refused.empty())
                        silent += "\n" + where;
                    else if (std::none_of(companions.begin(), companions.end(), [&](std::size_t at) {
                                 return refused.rfind("line " + std::to_string(at + 1) + ":", 0) == 0;
                             }))
                        unnamed += "\n" + where + " -> " + refused;
                    continue;
                }
                // A switch or a type may ask for keys the block does not
                // hold (a light's attenuation, a texture's file): refused
                // with the block's lines.
                if (!refused.empty() && !(refused.find(" has no ") != std::string::npos && InRange(refused, i + 1))) {
                    unloadable += "\n" + where + " -> " + refused;
                    continue;
                }
                if (!refused.empty()) continue;
                // Read as written (a switch may change which other keys are
                // written, and a key left out at 0 reads as 0), and what is
                // written loads to itself.
                const bool leftOut = v == 0 && LinesOf(back, key) < LinesOf(text, key);
                if (!leftOut && ValueWritten(back, key, Occurrence(lines, i)) != std::to_string(v))
                    silent += "\n" + where + " is written back as \"" + ValueWritten(back, key, Occurrence(lines, i)) +
                              "\"";
                std::string again;
                if (ReadBack(back, again) != back) unloadable += "\n" + where + " written -> " + again;
            }
        }
        EXPECT_GT(count, atLeast);
        EXPECT_EQ(silent, "") << "values taken as others, or outside the key's values taken";
        EXPECT_EQ(unnamed, "") << "refusals that do not name the line";
        EXPECT_EQ(unloadable, "") << "values of the key's values refused, or written so that they do not load";
    }
};

TEST_F(BlockKeyValues, EveryKeyOfAGraphAtValuesAcrossItsRange)
{
    PlotManager manager;
    FillPlots(manager, true, false);
    TryEveryKey(Written(manager), 500);
}

TEST_F(BlockKeyValues, EveryKeyOfASceneAtValuesAcrossItsRange)
{
    PlotManager manager;
    FillPlots(manager, false, true);
    const std::string written = Written(manager);
    for (const char* part : {"SceneRenderQuality", "RenderQuality\t64", "ShowReferenceFrame\t1", "LightType\t2",
                             "CameraIsSelected", "FromDisk", "ShowSides\t2", "CubeCenter\t2", "OrientationType"})
        ASSERT_NE(written.find(part), std::string::npos) << part;
    TryEveryKey(written, 500);
}

// Values that no reader takes, put where the readers do not look (the
// profile, the objects' fields as dialogs set them): the blocks are written
// so that they load again, to the same text.
TEST_F(BlockKeyValues, WhatNoReaderTakesIsWrittenWithinTheKeysValues)
{
    for (const auto& [key, value] :
         {std::pair<const char*, int>{"TitlePosition", 7}, {"titleItalic", -1}, {"valuesWeight", 5000},
          {"labelPitchFamily", 300}, {"XTicks", 0}, {"DrawGrid", 2}, {"ShowPlotTitle", 3}, {"UseWindowsDefaultColors", 9}})
        platform::WriteProfileInt("GraphPlot", key, value);
    platform::WriteProfileInt("D3DPlot", "RenderQuality", -37);
    PlotManager manager;
    FillPlots(manager, true, true);
    auto* scene = static_cast<D3DPlot*>(manager.GetPlot(1));
    ASSERT_NE(scene, nullptr);
    for (D3DBasicObject* o : scene->GetScene().GetRoot()->Children()) {
        o->NrDuplicates = 5000;
        o->HasDuplicates = 1;
        if (auto* mesh = dynamic_cast<D3DMesh*>(o)) {
            mesh->RenderQuality = unsigned(-37);
            mesh->TextureWrapStyle = -1;
        }
    }
    const std::string written = Written(manager);
    EXPECT_EQ(written.find("4294967259"), std::string::npos);
    std::string refused;
    const std::string back = ReadBack(written, refused);
    EXPECT_EQ(refused, "");
    EXPECT_EQ(back, written);
    for (const char* line : {"TitlePosition\t2\n", "TitleItalic\t1\n", "ValuesWeight\t1000\n",
                             "XTicks\t1\n", "SceneRenderQuality\t137\n", "RenderQuality\t137\n", "NrDuplicates\t1000\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line;
}

}  // namespace
