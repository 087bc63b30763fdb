/*
 * Builds one light in a child frame below the object's own frame and keeps its colour, attenuation
 * and cone in step with values that may be bound to variables. CreateVisual makes the frame and
 * the light and then forces ApplyLight, which later runs again through ApplyValues and ApplyColor.
 * The kind in LightType decides which values count: attenuation is described and written for kinds
 * other than 0, the cone only for kind 2. Reading mirrors writing, with the light's keys up to
 * LightEnd first and the base object's part after them.
 */
#include "simulator/scene3d/d3dlight.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "simulator/scene3d/d3dscene.h"

using scene3d::Vec3;

namespace {

const char* const kTypeNames[5] = {"Ambient Light", "Point Light", "Spot Light", "Directional Light",
                                   "Parallel Point Light"};
const char* const kTypeWords[5] = {"Ambient", "Point", "Spot", "Directional", "Parallel Point"};

}  // namespace

// With range01 set, 0.5 with factor 1 and offset 0 gives floor(127.5) / 255, about 0.498; without
// it, 300 is cut to 255 and gives 1.0. Both ranges round down to whole steps of 1/255. Zero stands
// first in std::max so that a NaN product also ends as 0.
double LightChannel(double value, double multiplier, double offset, int range01)
{
    double c = std::max(0.0, multiplier * value + offset);
    if (range01) return std::floor(std::min(c, 1.0) * 255.0) / 255.0;
    return std::floor(std::min(c, 255.0)) / 255.0;
}

D3DLight::D3DLight(D3DScene* s, D3DBasicObject* p) : D3DBasicObject(kLight, s, p) { name = kTypeNames[0]; }

D3DLight::~D3DLight() { DropLight(); }

// A kind outside 0 to 4 is stored but leaves the name as it was. An existing light keeps its old
// type until CreateVisual runs again, since only that copies LightType into it.
void D3DLight::SetType(int type)
{
    LightType = type;
    if (type >= 0 && type <= 4) name = kTypeNames[type];
}

// Clears the pointers without touching the frame tree, whereas DropLight deletes the child frame
// through its parent.
void D3DLight::ForgetFrames()
{
    lightFrame = nullptr;
    light.reset();
    D3DBasicObject::ForgetFrames();
}

// Needs frame to be still the parent of lightFrame. Both pointers are empty afterwards, so a
// second call changes nothing.
void D3DLight::DropLight()
{
    if (lightFrame && frame) frame->DeleteChild(lightFrame);
    lightFrame = nullptr;
    light.reset();
}

int D3DLight::CreateVisual()
{
    // The old light goes first, while frame is still the one its child frame hangs in; the base
    // call below may set up another.
    DropLight();
    if (!D3DBasicObject::CreateVisual()) return 0;
    light = std::make_shared<scene3d::Light>();
    // SetType accepts any integer, so the kind is clamped before the cast: 7 becomes 4, -1 becomes
    // 0.
    light->type = static_cast<scene3d::LightType>(std::clamp(LightType, 0, 4));
    light->color = LightColor.Get();
    lightFrame = frame->CreateChild("light");
    lightFrame->AddLight(light);
    // Forced, because unbound values would otherwise not reach the new light; it also replaces the
    // raw colour set above with the scaled and clamped one.
    ApplyLight(1);
    return 1;
}

void D3DLight::ApplyColor(int flag)
{
    ApplyLight(1);
    D3DBasicObject::ApplyColor(flag);
}

D3DBasicObject* D3DLight::FindByFrame(const scene3d::Frame* f)
{
    // The test of f keeps a null argument from matching a lightFrame that is not set.
    if (f && (f == frame || f == lightFrame)) return this;
    return D3DBasicObject::FindByFrame(f);
}

bool D3DLight::AttenuationBound() const
{
    bool bound = LightConstantAttenuation->IsVariable() || LightLinearAttenuation->IsVariable() ||
                 LightQuadraticAttenuation->IsVariable();
    // Cone values count only for kind 2, the same condition under which ApplyLight copies them.
    if (LightType == 2) bound = bound || LightRange->IsVariable() || LightUmbra->IsVariable() || LightPenumbra->IsVariable();
    return bound;
}

// Our lights shine along their frame's z axis in both conventions, so the
// light frame keeps the object's axes and the light follows the object's
// direction whatever the handedness of the current camera.
void D3DLight::ApplyLight(int force)
{
    // Before CreateVisual, or after the frames are dropped, there is nothing to update.
    if (!light || !frame || !lightFrame) return;
    lightFrame->SetLocal(scene3d::Mat4::Identity());
    const bool colourBound = LightColor.AnyVariable();
    // Bound attenuation and cone values follow the run like the colour does.
    const bool attenuationBound = AttenuationBound();
    // Unforced calls go on only when something is bound, so a constant light costs little per
    // step.
    if (!force && !colourBound && !attenuationBound) return;
    // A force value other than 0 or 1 leaves colour and attenuation alone, although the local
    // matrix has been reset by then.
    if (force != 0 && force != 1) return;
    if (force || colourBound) {
        const Vec3 c = LightColor.Get(), m = LightColorMultipliers.Get(), o = LightColorOffsets.Get();
        for (int i = 0; i < 3; ++i) light->color[i] = LightChannel(c[i], m[i], o[i], LightColorRange == 1);
    }
    if (force || attenuationBound) {
        light->constantAttenuation = LightConstantAttenuation->Get();
        light->linearAttenuation = LightLinearAttenuation->Get();
        light->quadraticAttenuation = LightQuadraticAttenuation->Get();
        if (LightType == 2) {
            light->range = LightRange->Get();
            light->umbra = LightUmbra->Get();
            light->penumbra = LightPenumbra->Get();
        }
    }
}

int D3DLight::ApplyValues(int force)
{
    D3DBasicObject::ApplyValues(force);
    ApplyLight(force);
    return 1;
}

int D3DLight::CollectVariables(D3DValueList& values, D3DObjectList& objects)
{
    // The results are joined with |= rather than ||, since || would stop at the first bound value
    // and leave the later ones out of the list.
    int animated = D3DBasicObject::CollectVariables(values, objects);
    animated |= LightColor.CollectVariables(values);
    animated |= LightConstantAttenuation->CollectVariables(values);
    animated |= LightLinearAttenuation->CollectVariables(values);
    animated |= LightQuadraticAttenuation->CollectVariables(values);
    if (LightType == 2) {
        animated |= LightRange->CollectVariables(values);
        animated |= LightUmbra->CollectVariables(values);
        animated |= LightPenumbra->CollectVariables(values);
    }
    return animated;
}

void D3DLight::AppendDescription(std::string& text)
{
    text = "Light\r\nLight Type :";
    if (LightType >= 0 && LightType <= 4) text += kTypeWords[LightType];
    text += "\r\nColor :";
    AppendValueLine(text, "\r\n\tRed : %s\t%g", LightColor.X());
    AppendValueLine(text, "\r\n\tGreen : %s\t%g", LightColor.Y());
    AppendValueLine(text, "\r\n\tBlue : %s\t%g", LightColor.Z());
    // Kind 0 shows no attenuation and only kind 2 shows a cone, the same choice WriteScenery makes
    // for its keys.
    if (LightType != 0) {
        text += "\r\n\r\nAttenuation :";
        AppendValueLine(text, "\r\n\tConstant : %s\t%g", *LightConstantAttenuation);
        AppendValueLine(text, "\r\n\tLinear : %s\t\t%g", *LightLinearAttenuation);
        AppendValueLine(text, "\r\n\tQuadratic : %s\t%g", *LightQuadraticAttenuation);
    }
    text += "\r\n\r\n";
    if (LightType == 2) {
        AppendValueLine(text, "\r\nRange : %s\t\t%g", *LightRange);
        AppendValueLine(text, "\r\nUmbra : %s\t\t%g", *LightUmbra);
        AppendValueLine(text, "\r\nPenumbra : %s\t%g", *LightPenumbra);
    }
}

int D3DLight::WriteScenery(SceneryWriter& out)
{
    out.Line("D3DLight");
    out.Int("LightType", LightType);
    out.Line("LightColor");
    LightColor.WriteScenery(out);
    out.Line("LightColorMultipliers");
    LightColorMultipliers.WriteScenery(out);
    out.Line("LightColorOffsets");
    LightColorOffsets.WriteScenery(out);
    out.Int("LightColorRange", LightColorRange);
    if (LightType != 0) {
        out.Line("LightConstantAttenuation");
        LightConstantAttenuation->WriteScenery(out);
        out.Line("LightLinearAttenuation");
        LightLinearAttenuation->WriteScenery(out);
        out.Line("LightQuadraticAttenuation");
        LightQuadraticAttenuation->WriteScenery(out);
    }
    if (LightType == 2) {
        out.Line("LightRange");
        LightRange->WriteScenery(out);
        out.Line("LightUmbra");
        LightUmbra->WriteScenery(out);
        out.Line("LightPenumbra");
        LightPenumbra->WriteScenery(out);
    }
    // Closes the light's own keys; the base object's part must follow, because ReadScenery reads
    // the two in this order.
    out.Line("LightEnd");
    return D3DBasicObject::WriteScenery(out);
}

int D3DLight::ReadScenery(SceneryReader& in)
{
    const int keys = ReadKeys(in, "LightEnd", [&](const std::string& line) {
        const std::string word = FirstWord(line);
        if (word == "LightType") {
            int t = 0;
            if (!KeyInt(line, t)) return 0;
            // An unknown kind is accepted as a key but ignored, so the light keeps the kind it
            // had.
            if (t >= 0 && t <= 4) LightType = t;
            return 1;
        }
        if (word == "LightColorRange") return KeyInt(line, LightColorRange) ? 1 : 0;
        if (line == "LightColor") return LightColor.ReadScenery(in);
        if (line == "LightColorMultipliers") return LightColorMultipliers.ReadScenery(in);
        if (line == "LightColorOffsets") return LightColorOffsets.ReadScenery(in);
        // These keys stand alone on their line with the value after them. The pointer picks the
        // member whose value object is replaced by the one read; a line that matches none returns
        // 0.
        std::unique_ptr<D3DValue>* value = line == "LightConstantAttenuation"    ? &LightConstantAttenuation
                                           : line == "LightLinearAttenuation"    ? &LightLinearAttenuation
                                           : line == "LightQuadraticAttenuation" ? &LightQuadraticAttenuation
                                           : line == "LightRange"                ? &LightRange
                                           : line == "LightUmbra"                ? &LightUmbra
                                           : line == "LightPenumbra"             ? &LightPenumbra
                                                                                 : nullptr;
        if (!value) return 0;
        *value = ReadSceneryValue(in);
        return 1;
    }, {}, [&] {
        // Every key the light's writer writes for its type.
        std::ostringstream text;
        // Writing the light into a string gives the list of keys expected for its present kind, so
        // reader and writer cannot drift apart. LightEnd is passed on because WriteScenery
        // continues with the base object's part.
        SceneryWriter out(text);
        WriteScenery(out);
        return KeysWritten(text.str(), "LightEnd");
    });
    return keys && D3DBasicObject::ReadScenery(in);
}
