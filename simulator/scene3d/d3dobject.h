#pragma once
// The base of every object of a 3D scene (D3DBasicObject): its place in the
// scene's tree, its frame below the parent's frame, its placement as scene
// values that may follow recorded variables, reference-frame axes, the
// selection box, manipulation by mouse gestures and duplicates. D3DFrame is
// the plain grouping object with a scale of its own.

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene3d/frame.h"
#include "simulator/scene3d/d3dvalue.h"

class D3DScene;
class D3DBasicObject;
using D3DObjectList = std::vector<D3DBasicObject*>;

// Extra transformations applied after position and orientation.
class D3DTransformation {
public:
    virtual ~D3DTransformation() = default;
    virtual int CollectVariables(D3DValueList& values) = 0;
    virtual void Apply(int first, scene3d::Frame& frame) = 0;
};

class D3DScaleTransformation final : public D3DTransformation {
public:
    D3DScaleTransformation(float x = 1, float y = 1, float z = 1) : scale(x, y, z) {}
    int CollectVariables(D3DValueList& values) override { return scale.CollectVariables(values); }
    // Combined before the frame's transform when first, after it otherwise.
    void Apply(int first, scene3d::Frame& frame) override;
    D3DVector scale;
};

class D3DBasicObject {
public:
    enum Kind {
        kFrame = 0, kXFile = 1, kXFileChild = 2, kCube = 3, kCylinder = 4, kCone = 5, kSquare = 6, kCircle = 7,
        kSphere = 8, kTorus = 9, kSpiral = 10, kVectorArrow = 11, kLine = 12, kCamera = 13, kLight = 14
    };
    static constexpr float kAngleStep = 0.008726646f;  // half a degree per gesture unit

    D3DBasicObject(int kind, D3DScene* scene, D3DBasicObject* parent);
    virtual ~D3DBasicObject();
    D3DBasicObject(const D3DBasicObject&) = delete;
    D3DBasicObject& operator=(const D3DBasicObject&) = delete;

    virtual int GetBoxAndColor(scene3d::Vec3& size, scene3d::Vec3& corner, scene3d::Argb& color);
    virtual int ExtendBoundingBox(scene3d::Box& box, scene3d::Argb& color, int& first, const scene3d::Frame* reference);
    virtual void SetName(const std::string& text) { name = text; }
    virtual void ApplyColor(int flag);
    virtual D3DBasicObject* FindByFrame(const scene3d::Frame* f);
    virtual int CanMove() { return parent != nullptr; }
    virtual int CanRotate() { return parent != nullptr; }
    virtual int CanScale() { return parent != nullptr; }
    virtual int ScaleChanged() { return 0; }
    virtual int CreateVisual();
    virtual void AppendDescription(std::string& text);
    // Appends the bound values; appends every animated child to objects.
    // 1 when this object itself is animated.
    virtual int CollectVariables(D3DValueList& values, D3DObjectList& objects);
    virtual int ApplyValues(int force);
    virtual void ManipulateInCameraSpace(int dx, int dy, int mode, int rotate);
    virtual void Manipulate(int dx, int dy, int mode, int rotate);
    virtual int SetRenderQuality(unsigned quality);
    virtual int WriteScenery(SceneryWriter& out);
    virtual int ReadScenery(SceneryReader& in);
    virtual void CollectFileNames(std::vector<std::string>& files);

    const std::string& GetName() const { return name; }
    int GetKind() const { return kind; }
    D3DScene* GetScene() const { return scene; }
    D3DBasicObject* GetParent() const { return parent; }
    const std::vector<D3DBasicObject*>& Children() const { return children; }
    scene3d::Frame* GetFrame() const { return frame; }

    void ShowReferenceFrame();
    void HideReferenceFrame(int recursive);
    int IsReferenceFrameShown() const { return showReferenceFrame; }
    int ShowSelectionBox(int flag);
    void HideSelectionBox();
    bool HasSelectionBox() const { return !boxFrames.empty(); }
    int ApplyTransform(int force);
    // Deletes the child and its subtree; false when it is no child.
    bool RemoveChild(D3DBasicObject* child);
    int MakeDuplicates();
    void RemoveDuplicates();
    // Reads one object block as a new last child; null when the text holds
    // no object or its block fails.
    D3DBasicObject* ReadChild(SceneryReader& in);
    // Reads a scenery file (one object block and nothing after it but empty
    // lines) as a new last child. The file is the system's own text, read
    // strictly; null with "line N: why" in refusal when it is not such a
    // block. knows, when given, says whether a value's variable is one of
    // the model's: a value bound to another name is refused.
    D3DBasicObject* ReadFileChild(std::istream& text, std::string& refusal,
                                  std::function<bool(const std::string&)> knows = nullptr);
    D3DBasicObject* CreateChildByKeyword(const std::string& line);
    int ParseSceneryKey(SceneryReader& in, const std::string& line);

    D3DPosition position;
    D3DOrientation orientation;
    D3DVector rotationAxis;
    D3DValue rotationAngle;
    std::vector<std::unique_ptr<D3DTransformation>> transformations;
    int stored = 1;
    int HasDuplicates = 0;
    int NrDuplicates = 4;
    float DuplicatePositionOffset[3] = {0, 0, 0};
    float DuplicateOrientationOffset[3] = {0, 0, 0};
    float DuplicateScaleOffset[3] = {1, 1, 1};
    int duplicatesPending = 1;
    int isDuplicate = 0;
    D3DBasicObject* sourceObject = nullptr;
    int positionLocks[3] = {0, 0, 0};
    int orientationLocks[3] = {0, 0, 0};

protected:
    // The frame and the frames below it are gone (deleted with an ancestor's
    // frame): forget them without touching them.
    virtual void ForgetFrames();
    // Sets the frame's orientation from the orientation's direction and up.
    void OrientFrame();
    // Reads key lines while parse accepts them, then expects the exact end
    // marker, skipping lines up to it (refusing any, when the reader is
    // strict, and a key line of another form than "Key<TAB>value"); 0 when
    // the text ends first.
    // In an experiment (a strict reader) each key is given once, and the
    // keys `required` (those the block's writer always writes) all are, as
    // are those `written` gives once the keys are read (the keys its writer
    // writes for the values read). `legacyEnd` is an older end marker read
    // as the end marker.
    template <typename Parse>
    static int ReadKeys(SceneryReader& in, const char* endMarker, Parse parse,
                        const std::vector<std::string>& required = {},
                        const std::function<std::vector<std::string>()>& written = {},
                        const char* legacyEnd = nullptr);
    // The keys of a block part in a written text, from after its keyword
    // line up to its end marker (value lines aside).
    static std::vector<std::string> KeysWritten(const std::string& text, const char* endMarker);
    int WriteChildren(SceneryWriter& out);
    // Removes the child from the list without deleting it.
    void DetachChild(D3DBasicObject* child);
    void AppendChild(D3DBasicObject* child) { children.push_back(child); }
    void ReleaseFrame();
    // The block after its keyword line; with wholeText, nothing but empty
    // lines may follow it.
    D3DBasicObject* ReadChildBlock(SceneryReader& in, bool wholeText);

    D3DScene* scene;
    D3DBasicObject* parent;
    std::vector<D3DBasicObject*> children;  // owned
    int kind;
    std::string name = "No Name";
    scene3d::Frame* frame = nullptr;  // owned by the parent's frame
    int showReferenceFrame = 0;
    std::vector<scene3d::Frame*> axisFrames, boxFrames;
};

template <typename Parse>
int D3DBasicObject::ReadKeys(SceneryReader& in, const char* endMarker, Parse parse,
                             const std::vector<std::string>& required,
                             const std::function<std::vector<std::string>()>& written, const char* legacyEnd)
{
    std::string line;
    if (!in.ReadLine(line)) return 0;
    const long firstLine = in.strict ? in.LastLineNumber() : 0;
    auto isEnd = [&] { return line == endMarker || (legacyEnd && line == legacyEnd); };
    // Each key once: a second one would leave the first unread, and a key
    // cut to another key's name reads as that key again.
    std::vector<std::string> keys;
    auto twice = [&](const std::string& key) {
        if (!in.strict) return false;
        const std::string word = key.substr(0, key.find('\t'));
        if (std::find(keys.begin(), keys.end(), word) == keys.end()) {
            keys.push_back(word);
            return false;
        }
        in.Refuse("the key " + word.substr(0, 64) + " is given twice in the block before " + endMarker);
        return true;
    };
    while (!isEnd() && !in.RefuseKeyLine(line) && !twice(line) && parse(line)) {
        if (!in.ReadLine(line)) return 0;
    }
    if (!in.Refused().empty()) return 0;
    if (isEnd() && in.strict) {
        std::vector<std::string> needed = required;
        if (written) {
            const std::vector<std::string> more = written();
            needed.insert(needed.end(), more.begin(), more.end());
        }
        for (const std::string& key : needed)
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                in.Refuse("the block before " + std::string(endMarker) + " has no " + key + " line (the block at lines " +
                          std::to_string(firstLine) + " to " + std::to_string(in.LastLineNumber()) + ")");
                return 0;
            }
    }
    if (!isEnd() && in.strict) {
        in.Refuse("\"" + line.substr(0, 64) + "\" is no key of the block before " + endMarker + " with its value");
        return 0;
    }
    while (!isEnd()) {
        if (!in.ReadLine(line)) return 0;
    }
    return 1;
}

class D3DFrame final : public D3DBasicObject {
public:
    D3DFrame(D3DScene* scene, D3DBasicObject* parent);
    int CreateVisual() override;
    void AppendDescription(std::string& text) override;
    int WriteScenery(SceneryWriter& out) override;
    int ReadScenery(SceneryReader& in) override;
    D3DScaleTransformation& Scale() { return *scale; }
    // Every transformation but the frame's scale is deleted.
    void ResetTransformations();

private:
    D3DScaleTransformation* scale;  // the first transformation
};

// The box of b's eight corners carried through t.
scene3d::Box TransformBox(const scene3d::Mat4& t, const scene3d::Box& b);
// The running box of ExtendBoundingBox: the first box taken as it is,
// later ones united with it.
void UniteBox(scene3d::Box& box, int& first, const scene3d::Box& local);

// Appends the description line of a bound or constant value: the format
// holds %s for the variable's name and %g for the value.
void AppendValueLine(std::string& text, const char* format, const D3DValue& v);
