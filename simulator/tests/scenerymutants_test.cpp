// A scenery file the system writes (every object class, lights, cameras,
// bound values, a geometry file with its sub-objects) with every line
// mutated: each mutant is refused naming its line, or reads to the object
// that writes back the same text.

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/tests/linemutants.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dlight.h"
#include "simulator/scene3d/d3dscene.h"
#include "simulator/scene3d/d3dshapes.h"
#include "simulator/scene3d/d3dvectorarrow.h"
#include "simulator/scene3d/d3dxfile.h"
#include "simulator/tests/everyshape.h"

namespace {

std::string Written(D3DBasicObject& object)
{
    std::ostringstream text;
    SceneryWriter out(text);
    EXPECT_EQ(object.WriteScenery(out), 1);
    return text.str();
}

// The first line where two texts differ, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::istringstream x(a), y(b);
    std::string l1, l2, key;
    for (int line = 1;; ++line) {
        const bool m1 = bool(std::getline(x, l1)), m2 = bool(std::getline(y, l2));
        if (!m1 && !m2) return {};
        if (!m1 || !m2 || l1 != l2)
            return "line " + std::to_string(line) + " (after " + key + "): '" + l1 + "' / '" + l2 + "'";
        if (l1.rfind("value", 0) != 0 && l1.rfind("variable", 0) != 0) key = l1;
    }
}

// A scene of every class below one frame, saved as the window saves it.
std::string EveryClassFile(D3DScene& scene)
{
    EXPECT_EQ(scene.EnsureScene(), 1);
    auto* top = new D3DFrame(&scene, scene.GetRoot());
    top->SetName("Machine");
    top->Scale().scale.Set(2, 1, 0.5f);
    const scene3dtest::EveryShape shapes = scene3dtest::AddEveryShape(scene, top);
    shapes.cube->NrDuplicates = 3;
    shapes.cube->ShowReferenceFrame();
    new D3DLight(&scene, top);  // ambient
    auto* file = new D3DXFile(&scene, top, std::string(KORVEX_TEST_DATA_DIR) + "/scene3d/xfiles/threeframes.x");
    file->AsOneObject = 0;
    auto* camera = new D3DCamera(&scene, top);
    camera->orientation.SetOrientationType(D3DOrientation::EulerParameters);
    camera->LookAtPosition.SetY(std::make_unique<D3DVariable>(nullptr, "target.y"));
    auto* inner = new D3DFrame(&scene, top);
    inner->HideReferenceFrame(0);
    EXPECT_EQ(scene.GetRoot()->CreateVisual(), 1);
    EXPECT_EQ(file->SubObjects().size(), 3u);
    return Written(*top);
}

TEST(SceneryFileMutants, EveryMutantIsRefusedNamingItsLineOrReadsTheSame)
{
    D3DScene source;
    const std::string original = EveryClassFile(source);
    for (const char* part : {"D3DCube", "D3DCylinder", "D3DCone", "D3DSquare", "D3DCircle", "D3DSphere", "D3DSpiral",
                             "D3DTorus", "D3DLine", "D3DVectorArrow", "D3DLight", "LightUmbra", "D3DXFile",
                             "XFileChildObjectNumber\t3", "D3DCamera", "variable\t\"force\"", "ShowReferenceFrame",
                             "TextureTransparentColor", "MaterialPower"})
        ASSERT_NE(original.find(part), std::string::npos) << part;

    D3DScene target;
    D3DFrame parent(&target, nullptr);
    auto read = [&](const std::string& text, std::string& refusal) -> std::string {
        std::istringstream in(text);
        D3DBasicObject* child = parent.ReadFileChild(in, refusal);
        if (!child) return {};
        const std::string back = Written(*child);
        parent.RemoveChild(child);
        return back;
    };
    std::string refusal;
    ASSERT_EQ(FirstDifference(read(original, refusal), original), "") << refusal;
    // Also with CRLF line ends, as a file copied from elsewhere has them.
    std::string crlf;
    for (char c : original) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_EQ(FirstDifference(read(crlf, refusal), original), "") << refusal;

    const std::vector<std::string> lines = linemutants::Lines(original);
    // Value lines are of one kind, any other line of its key's.
    auto kind = [&](std::size_t i) {
        if (i >= lines.size()) return std::string();  // also "before the first"
        const std::string word = lines[i].substr(0, lines[i].find('\t'));
        return word == "variable" ? std::string("value") : word;
    };
    int refused = 0, same = 0;
    // A line between the same kinds of line as one tried before (the
    // objects repeat their blocks) is read by the same code: it is tried
    // once, to keep the test fast.
    std::set<std::string> shapes;
    std::vector<bool> tried(lines.size(), false);
    for (std::size_t i = 0; i < lines.size(); ++i)
        tried[i] = shapes.insert(kind(i - 1) + "\n" + kind(i) + "\n" + kind(i + 1)).second;
    int count = 0;
    for (const linemutants::Mutant& m : linemutants::Mutants(original)) {
        const std::size_t i = static_cast<std::size_t>(m.line) - 1;
        if (!tried[i]) continue;
        ++count;
        const std::string back = read(m.text, refusal);
        if (!refusal.empty()) {
            ++refused;
            // A line deleted is missed where the next stands (or at the end);
            // a line doubled or swapped where either of the two stands; a
            // value line too many or too few where a line of another kind
            // stands after its run of values (a block's refusal names the
            // block's lines).
            std::size_t end = i + 1;
            while (end < lines.size() && kind(end) == kind(i)) ++end;
            bool named = false;
            for (int line = m.line - 1; line <= static_cast<int>(end) + 2; ++line)
                named = named || linemutants::NamesLine(refusal, line);
            long first = 0, last = 0;
            const std::size_t range = refusal.find("at lines ");
            if (range != std::string::npos && std::sscanf(refusal.c_str() + range, "at lines %ld to %ld", &first, &last) == 2)
                named = named || (first <= m.line && m.line <= last + 1);
            EXPECT_TRUE(named) << "line " << m.line << " " << m.what << ": " << refusal;
            continue;
        }
        ++same;
        // Two values of one vector in another order are another vector, as
        // valid; a reference frame's axes are off without their line.
        if (m.what == "swapped with the next" && kind(i) == kind(i + 1)) continue;
        if (m.what == "deleted" && kind(i) == "ShowReferenceFrame") continue;
        // A number cut short is another number, which no reader can tell.
        if (m.what == "cut" && lines[i].size() / 2 > lines[i].rfind('\t')) continue;
        EXPECT_EQ(FirstDifference(back, original), "") << "line " << m.line << " " << m.what << " read as something else";
    }
    EXPECT_GT(refused, count * 9 / 10);
    EXPECT_GT(count, 1000);
}

// What a scenery file that is not one whole block is refused with.
TEST(SceneryFileMutants, RefusalsSayWhatWasExpected)
{
    D3DScene scene;
    D3DFrame parent(&scene, nullptr);
    auto values = [](int n) {
        std::string lines;
        for (int i = 0; i < n; ++i) lines += "value\t0\n";
        return lines;
    };
    const std::string frame = "D3DFrame\nScaleValue\nvalue\t1\nvalue\t1\nvalue\t1\nFrameEnd\n"
                              "ObjectName\t\"x\"\nPosition\nvalue\t0\nvalue\t0\nvalue\t0\nOrientation\n" +
                              values(13) + "OrientationType\t0\nHasDuplicates\t0\nNrDuplicates\t4\n"
                              "DuplicatePositionOffset\t0\t0\t0\nDuplicateOrientationOffset\t0\t0\t0\n"
                              "DuplicateScaleOffset\t1\t1\t1\nRotation\nNumberOfChilds\t0\nBasicObjectEnd\n";
    const struct {
        std::string text;
        const char* refusal;
    } cases[] = {
        {"", "line 1 (the end of the text): the text ends where an object's keyword line"},
        {"D3DTeapot\n", "line 1: \"D3DTeapot\" is no kind of 3-D object"},
        // Its last line named, not one past it.
        {frame.substr(0, frame.size() - 15),
         "line 33 (the end of the text): the text ends inside the block of \"D3DFrame\""},
        {frame + "\n\nD3DFrame\n", "line 37: \"D3DFrame\" follows the object's block"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        std::string refusal;
        EXPECT_EQ(parent.ReadFileChild(in, refusal), nullptr) << c.text;
        EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal << " / " << c.refusal;
    }
    std::istringstream in(frame + "\n\n");
    std::string refusal;
    EXPECT_NE(parent.ReadFileChild(in, refusal), nullptr) << refusal;
}

}  // namespace
