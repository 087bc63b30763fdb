// The Mesa back end: fixed-function OpenGL rendering into memory through
// OSMesa. Scene coordinates are mapped to OpenGL's eye space by the camera
// frame's inverse; a left-handed scene (camera looking along its +z) is
// mirrored in z, so both conventions show the same picture as picking finds.
// A module of its own (korvex3dgl), opened by the library on first use.

#include <GL/osmesa.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/scene3d/mesh.h"
#include "platform/scene3d/renderer.h"
#include "platform/scene3d/modules/entrypoints.h"
#include "platform/scene3d/texture.h"

namespace scene3d {

namespace {

// Draws a scene tree into a picture in memory with fixed-function OpenGL. Render makes a context
// for the call, sets the state that the visuals share, loads the projection, gathers the lights of
// the whole tree and hands over to DrawFrame. DrawFrame walks the tree and, for a frame with
// visuals, first places the lights under the view matrix alone, then loads view times world and
// draws. Filled visuals go through FillWithEdges, which reads the loaded matrices to find thin
// faces. The helpers talk through the current context's state, so the order of the calls matters.
constexpr double kPi = 3.14159265358979323846;

// OpenGL reads matrices column by column while Mat4 is indexed row first, so element [0][3] goes
// to cm[12]. This replaces the matrix of the current mode; the caller selects the mode first.
void LoadMatrix(const Mat4& m)
{
    GLdouble cm[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) cm[c * 4 + r] = m.m[r][c];
    glLoadMatrixd(cm);
}

void SetColor(Argb c)
{
    glColor4ub(GLubyte(c >> 16), GLubyte(c >> 8), GLubyte(c), GLubyte(c >> 24));
}

void Vec4(GLfloat out[4], const Vec3& v, double w)
{
    out[0] = GLfloat(v.x);
    out[1] = GLfloat(v.y);
    out[2] = GLfloat(v.z);
    out[3] = GLfloat(w);
}

struct PlacedLight {
    const Light* light;
    Mat4 world;
};

// Visits a frame before its children and appends in that order, which decides the lights that get
// one of the eight OpenGL slots.
void CollectLights(const Frame& f, std::vector<PlacedLight>& out)
{
    const Mat4 w = f.World();
    for (const auto& l : f.Lights()) out.push_back({l.get(), w});
    for (const auto& c : f.Children()) CollectLights(*c, out);
}

// Sets the lights in world coordinates (the view matrix is loaded). A
// parallel-point light shines from its position towards the visual's origin,
// so it is set per visual.
void ApplyLights(const std::vector<PlacedLight>& lights, const Vec3& visualOrigin)
{
    // Ambient lights are summed here and take no slot. Starting from black also replaces OpenGL's
    // own default ambient of 0.2.
    GLfloat ambient[4] = {0, 0, 0, 1};
    int index = 0;
    for (const auto& pl : lights) {
        const Light& l = *pl.light;
        if (l.type == LightType::Ambient) {
            ambient[0] += GLfloat(l.color.x);
            ambient[1] += GLfloat(l.color.y);
            ambient[2] += GLfloat(l.color.z);
            continue;
        }
        // Skips rather than ends the loop, since a later ambient light must still be added to the
        // sum.
        if (index >= 8) continue;  // the fixed-function pipeline's limit
        const GLenum id = GLenum(GL_LIGHT0 + index++);
        glEnable(id);
        GLfloat color[4], zero[4] = {0, 0, 0, 1}, v[4];
        Vec4(color, l.color, 1.0);
        glLightfv(id, GL_AMBIENT, zero);
        glLightfv(id, GL_DIFFUSE, color);
        glLightfv(id, GL_SPECULAR, color);
        const Vec3 pos = pl.world.TransformPoint({});
        Vec3 dir = pl.world.TransformDirection({0, 0, 1});
        Normalize(dir);
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
        glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
        glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
        switch (l.type) {
        case LightType::Directional: Vec4(v, -dir, 0.0); break;
        case LightType::ParallelPoint: {
            Vec3 towards = pos - visualOrigin;
            // With the light on the visual's own origin there is nothing to normalise, so the
            // light's axis stands in.
            if (!Normalize(towards)) towards = -dir;
            Vec4(v, towards, 0.0);
            break;
        }
        default:
            Vec4(v, pos, 1.0);
            glLightf(id, GL_CONSTANT_ATTENUATION, GLfloat(l.constantAttenuation));
            glLightf(id, GL_LINEAR_ATTENUATION, GLfloat(l.linearAttenuation));
            glLightf(id, GL_QUADRATIC_ATTENUATION, GLfloat(l.quadraticAttenuation));
            if (l.type == LightType::Spot) {
                GLfloat d[4];
                Vec4(d, dir, 0.0);
                glLightfv(id, GL_SPOT_DIRECTION, d);
                // Radians become degrees: 0.5 gives about 28.6. Values outside OpenGL's range
                // would raise an error, and Render returns false if any error is pending at the
                // end.
                glLightf(id, GL_SPOT_CUTOFF, GLfloat(std::clamp(l.penumbra * 180.0 / kPi, 0.0, 90.0)));
            }
            break;
        }
        // OpenGL transforms the position by the modelview matrix in force at this call, so only
        // the view may be loaded now; a world matrix would move the light with the visual.
        glLightfv(id, GL_POSITION, v);
    }
    for (int i = index; i < 8; ++i) glDisable(GLenum(GL_LIGHT0 + i));
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

// Faces thinner than a pixel on the screen (a thin line's tube, a strip
// seen at a slant) cover few pixel centres and break up into dots. Such
// faces are drawn once more as their edges, pushed a little back so that
// they only fill pixels that nothing at their depth took; wider faces are
// left alone, so bodies keep their size and colours.
class ThinFaces {
public:
    // Takes a snapshot of the matrices and viewport, so an object is valid only for faces drawn
    // under the matrices loaded when it was made.
    ThinFaces()
    {
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview_);
        glGetDoublev(GL_PROJECTION_MATRIX, projection_);
        glGetIntegerv(GL_VIEWPORT, viewport_);
    }
    template <typename PositionOf>
    bool Thin(std::size_t corners, PositionOf positionOf) const
    {
        double area = 0.0, perimeter = 0.0, x0 = 0.0, y0 = 0.0, px = 0.0, py = 0.0;
        // One pass more than there are corners: the last goes back to the first corner and closes
        // the outline.
        for (std::size_t c = 0; c <= corners; ++c) {
            double x, y;
            if (c == corners) {
                x = x0;
                y = y0;
            } else if (!Window(positionOf(c), x, y)) {
                return false;  // partly behind the eye: left to the clipping
            }
            if (c == 0) {
                x0 = x;
                y0 = y;
            } else {
                area += px * y - x * py;
                perimeter += std::hypot(x - px, y - py);
            }
            px = x;
            py = y;
        }
        // Half the breadth of a long strip; a face seen exactly edge-on has
        // none and its neighbours show the body there.
        const double halfBreadth = perimeter > 0.0 ? std::fabs(area) / perimeter : 0.0;
        return halfBreadth > 1e-3 && halfBreadth < 0.5;
    }

private:
    // Repeats OpenGL's own path from object to window coordinates. Matrices come back column by
    // column, so row r of column k is at k * 4 + r. In a viewport 200 wide starting at 0, a clip x
    // of 0 lands at 100.
    bool Window(const Vec3& p, double& x, double& y) const
    {
        double eye[4], clip[4];
        const double in[4] = {p.x, p.y, p.z, 1.0};
        for (int r = 0; r < 4; ++r) {
            eye[r] = 0.0;
            for (int k = 0; k < 4; ++k) eye[r] += modelview_[k * 4 + r] * in[k];
        }
        for (int r = 0; r < 4; ++r) {
            clip[r] = 0.0;
            for (int k = 0; k < 4; ++k) clip[r] += projection_[k * 4 + r] * eye[k];
        }
        // Written as a negation so that a NaN is refused too, along with points at or behind the
        // eye, where the division would mean nothing.
        if (!(clip[3] > 1e-12)) return false;
        x = viewport_[0] + (clip[0] / clip[3] + 1.0) * 0.5 * viewport_[2];
        y = viewport_[1] + (clip[1] / clip[3] + 1.0) * 0.5 * viewport_[3];
        return true;
    }
    GLdouble modelview_[16], projection_[16];
    GLint viewport_[4];
};

// drawFaces(nullptr) draws every face filled; drawFaces(&thin) then draws
// the thin ones as outlines.
template <typename DrawFaces>
void FillWithEdges(DrawFaces drawFaces)
{
    // The filled pass comes first so that the depth buffer already holds the bodies when the
    // outlines are tested against it.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    drawFaces(static_cast<const ThinFaces*>(nullptr));
    const ThinFaces thin;
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(1.0f, 1.0f);
    drawFaces(&thin);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void DrawMesh(const Mesh& m)
{
    FillWithEdges([&](const ThinFaces* thin) {
        for (const auto& g : m.Groups()) {
            const std::size_t n = std::size_t(g.verticesPerFace);
            for (std::size_t f = 0; f < g.FaceCount(); ++f) {
                // Indices lie flat, n to a face: with triangles, corner 1 of face 2 is entry 2 * 3
                // + 1 = 7.
                auto corner = [&](std::size_t c) -> const Vertex& { return g.vertices[g.indices[f * n + c]]; };
                if (thin && !thin->Thin(n, [&](std::size_t c) { return corner(c).position; })) continue;
                glBegin(GL_POLYGON);
                for (std::size_t c = 0; c < n; ++c) {
                    const Vertex& v = corner(c);
                    SetColor(g.color);
                    glNormal3d(v.normal.x, v.normal.y, v.normal.z);
                    glVertex3d(v.position.x, v.position.y, v.position.z);
                }
                glEnd();
            }
        }
    });
}

void DrawBuilder(const MeshBuilder& b)
{
    GLfloat spec[4] = {0, 0, 0, 1}, emis[4] = {0, 0, 0, 1};
    GLfloat power = 0.0f;
    if (const auto& mat = b.GetMaterial()) {
        Vec4(spec, mat->specular, 1.0);
        Vec4(emis, mat->emissive, 1.0);
        // OpenGL accepts 0 to 128 for the shininess, so 200 becomes 128 instead of raising an
        // error.
        power = GLfloat(std::clamp(mat->power, 0.0, 128.0));
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, spec);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emis);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, power);
    const unsigned q = b.GetQuality();
    const unsigned fill = q & kQualityFillMask;
    glPolygonMode(GL_FRONT_AND_BACK, fill == kQualityPoints ? GL_POINT : fill == kQualityWireframe ? GL_LINE : GL_FILL);
    glShadeModel((q & kQualityShadeMask) == 0 ? GL_FLAT : GL_SMOOTH);
    if (q & kQualityLit)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    GLuint name = 0;
    const Texture* texture = b.GetTexture().get();
    if (texture && !texture->pixels.empty()) {
        // ARGB words are B, G, R, A bytes in memory.
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Only level 0 is uploaded; OpenGL's default minifying filter needs mipmaps and would
        // leave the texture incomplete and unused.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // The texel is multiplied with the lit face colour, alpha included, so alpha 0 in a texel
        // stays 0 for the alpha test.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        const Argb* pixels = texture->pixels.data();
        std::vector<Argb> keyed;
        if (texture->decalTransparency) {
            // Transparent texels get alpha 0 and fail the alpha test.
            keyed = texture->pixels;
            // Colours are compared without alpha: with key 0x00FF00, the texel 0xFF00FF00 matches
            // and becomes 0x0000FF00. The work is done on a copy, so the shared texture keeps its
            // pixels.
            const Argb key = texture->transparentColor & 0x00FFFFFFu;
            for (Argb& p : keyed)
                if ((p & 0x00FFFFFFu) == key) p &= 0x00FFFFFFu;
            pixels = keyed.data();
            glAlphaFunc(GL_GREATER, 0.0f);
            glEnable(GL_ALPHA_TEST);
        }
        // OpenGL copies width times height words here, so pixels must hold that many and keyed may
        // go afterwards.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->width, texture->height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     pixels);
        glEnable(GL_TEXTURE_2D);
    }
    auto drawFaces = [&](const ThinFaces* thin) {
        for (std::size_t i = 0; i < b.GetFaceCount(); ++i) {
            const BuilderFace& f = b.GetFace(i);
            if (thin && !thin->Thin(f.vertices.size(), [&](std::size_t c) { return b.Vertices()[f.vertices[c]]; }))
                continue;
            SetColor(f.color);
            glBegin(GL_POLYGON);
            for (std::size_t c = 0; c < f.vertices.size(); ++c) {
                // Normals have their own index list, which must be as long as the vertex list;
                // texture coordinates follow the vertex index, so faces sharing a vertex share
                // them.
                const Vec3& n = b.Normals()[f.normals[c]];
                const Vec3& p = b.Vertices()[f.vertices[c]];
                const TexCoord t = b.GetTextureCoordinate(f.vertices[c]);
                glNormal3d(n.x, n.y, n.z);
                glTexCoord2f(t.u, t.v);
                glVertex3d(p.x, p.y, p.z);
            }
            glEnd();
        }
    };
    // Points and wireframes are left as they are: FillWithEdges would set its own polygon mode and
    // fill the faces.
    if (fill != kQualityPoints && fill != kQualityWireframe)
        FillWithEdges(drawFaces);
    else
        drawFaces(nullptr);
    if (name) {
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_TEXTURE_2D);
        glDeleteTextures(1, &name);
    }
}

void DrawFrame(const Frame& f, const Mat4& view, const std::vector<PlacedLight>& lights)
{
    const Mat4 world = f.World();
    if (!f.Visuals().empty()) {
        glMatrixMode(GL_MODELVIEW);
        // View alone first, for the lights in world coordinates, then view times world for the
        // visuals. The lights are set again for each frame with visuals, as a parallel-point light
        // depends on the frame's origin.
        LoadMatrix(view);
        ApplyLights(lights, world.TransformPoint({}));
        LoadMatrix(view * world);
        for (const auto& v : f.Visuals()) {
            if (const auto* m = dynamic_cast<const Mesh*>(v.get()))
                DrawMesh(*m);
            else if (const auto* b = dynamic_cast<const MeshBuilder*>(v.get()))
                DrawBuilder(*b);
        }
    }
    for (const auto& c : f.Children()) DrawFrame(*c, view, lights);
}

class OsMesaRenderer : public Renderer {
public:
    bool Render(const Frame& root, const Viewport& vp, const RenderSettings& settings, RenderImage& image) override
    {
        const int w = vp.GetWidth(), h = vp.GetHeight();
        image = RenderImage(w, h);
        image.Fill(settings.background);
        if (!vp.GetCamera()) return false;
        OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
        if (!ctx) return false;
        // The context draws straight into this memory, so it must stay in place until the context
        // is destroyed.
        std::vector<Argb> buffer(std::size_t(w) * std::size_t(h));
        if (!OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, w, h)) {
            OSMesaDestroyContext(ctx);
            return false;
        }
        OSMesaPixelStore(OSMESA_Y_UP, 0);  // row 0 at the top, as the picture keeps it

        const Argb bg = settings.background;
        glClearColor(GLfloat((bg >> 16) & 255) / 255.0f, GLfloat((bg >> 8) & 255) / 255.0f,
                     GLfloat(bg & 255) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glViewport(0, 0, w, h);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        // Frames may scale, which changes the length of the normals; lighting needs unit length.
        glEnable(GL_NORMALIZE);
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        glShadeModel(GL_SMOOTH);
        if (settings.fog) {
            const Argb fc = settings.fogColor;
            const GLfloat color[4] = {GLfloat((fc >> 16) & 255) / 255.0f, GLfloat((fc >> 8) & 255) / 255.0f,
                                      GLfloat(fc & 255) / 255.0f, 1.0f};
            glEnable(GL_FOG);
            glFogfv(GL_FOG_COLOR, color);
            glFogi(GL_FOG_MODE, settings.fogMode == FogMode::Linear        ? GL_LINEAR
                                : settings.fogMode == FogMode::Exponential ? GL_EXP
                                                                           : GL_EXP2);
            glFogf(GL_FOG_START, GLfloat(settings.fogStart));
            glFogf(GL_FOG_END, GLfloat(settings.fogEnd));
            glFogf(GL_FOG_DENSITY, GLfloat(settings.fogDensity));
            glHint(GL_FOG_HINT, GL_NICEST);
        }

        glMatrixMode(GL_PROJECTION);
        LoadMatrix(vp.ProjectionMatrix());

        Mat4 view;
        vp.GetCamera()->World().InverseAffine(view);
        // OpenGL looks along -z: a point 5 in front of a left-handed camera has z = 5 and becomes
        // -5.
        if (!vp.IsRightHanded()) view = Mat4::Scale({1, 1, -1}) * view;
        std::vector<PlacedLight> lights;
        // Gathered before anything is drawn, so a light in a later branch also reaches earlier
        // visuals.
        CollectLights(root, lights);
        DrawFrame(root, view, lights);
        glFinish();
        // Asked while the context is still current; an error from any call since it was made turns
        // the result false.
        const bool ok = glGetError() == GL_NO_ERROR;
        OSMesaDestroyContext(ctx);
        // Alpha is forced to 255, because the faces' own alpha was written into the buffer.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.SetPixel(x, y, buffer[std::size_t(y) * std::size_t(w) + std::size_t(x)] | 0xFF000000u);
        return ok;
    }
};

}  // namespace

}  // namespace scene3d

// The caller owns the returned object; null means it could not be made.
extern "C" __attribute__((visibility("default"))) scene3d::Renderer* kvx3d_create_osmesa_renderer()
{
    try {
        return new scene3d::OsMesaRenderer();
    } catch (...) {
        return nullptr;  // no exception crosses the C boundary
    }
}
