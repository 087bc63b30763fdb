/*
 * Declares a common base, D3DShape, and nine final classes that supply its hooks. The base fixes
 * the order of building, writing and reading, and a concrete shape adds its parameters, its
 * block's words and the code that turns parameters into geometry. The parameters are public fields
 * that are read when the geometry is built, so changing one does not by itself alter a mesh that
 * exists. A new shape needs the pure virtual hooks, and its WriteClassKeys and ParseClassKey have
 * to agree on the keys.
 */
#pragma once
// The primitive shapes: geometry built from a few parameters, in units of
// 1, which the mesh's scale, the object's placement and the frame tree size
// and place while the animation runs.

#include "simulator/scene3d/d3dmesh.h"

// What the nine shapes share: building the geometry inside CreateVisual and
// the class part of their scenery blocks.
class D3DShape : public D3DMesh {
public:
    using D3DMesh::D3DMesh;
    // Returns 0 when the base class or BuildGeometry fails, otherwise the result of applying the
    // appearance.
    int CreateVisual() override;
    void AppendDescription(std::string& text) override;
    // Turns the base class's result around: 0 becomes 1 and any other value becomes 0.
    int SetRenderQuality(unsigned quality) override { return D3DMesh::SetRenderQuality(quality) == 0 ? 1 : 0; }
    int WriteScenery(SceneryWriter& out) override;
    int ReadScenery(SceneryReader& in) override;

protected:
    // Opaque colour given to the mesh generators. The cube and the sphere are built without it,
    // and CreateVisual applies the object's appearance afterwards.
    static constexpr scene3d::Argb kInitialColor = 0xFFFFFF80;
    // Adds the geometry to the mesh builder; false fails CreateVisual.
    virtual bool BuildGeometry() = 0;
    // First line of the description text; AppendDescription puts it before what the base class
    // adds.
    virtual const char* Header() const = 0;
    // Opens the block that WriteScenery writes. ReadScenery does not look for it and starts with
    // the keys after it.
    virtual const char* Keyword() const = 0;
    // Closes the class keys, not the whole object: the part of D3DMesh comes after it.
    virtual const char* EndMarker() const = 0;
    // Another end marker read as this one (a legacy spelling), or null.
    virtual const char* LegacyEndMarker() const { return nullptr; }
    // Also run while reading, to learn which keys to expect, so it must not change the object or
    // depend on a real output file.
    virtual void WriteClassKeys(SceneryWriter& out) = 0;
    // Gets one line at a time and returns 0 for a key it does not know. A value spanning several
    // lines is taken from the reader, as D3DLine does for its end point.
    virtual int ParseClassKey(SceneryReader& in, const std::string& line) = 0;
    // Chance to set starting values before a block is read. The cube uses it; the other shapes
    // keep the values they have.
    virtual void BeforeReadingKeys() {}
    // Sets the geometry made by a generator (none: no geometry added).
    void UseGeneratedMesh(std::unique_ptr<scene3d::Mesh> mesh);
};

// A cylinder with closed ends or an open tube, chosen by ClosedCircle when the geometry is built.
class D3DCilinder final : public D3DShape {
public:
    D3DCilinder(D3DScene* scene, D3DBasicObject* parent);
    int CircleElements = 16, ClosedCircle = 1, CenterInOrigin = 0, ShowInnerSide = 0;

protected:
    bool BuildGeometry() override;
    const char* Header() const override { return "Cylinder:\r\n"; }
    // Spelled with a y, unlike the class name. It is part of the file format, so renaming the
    // class must leave it alone.
    const char* Keyword() const override { return "D3DCylinder"; }
    const char* EndMarker() const override { return "CylinderEnd"; }
    // Accepted in reading alone; a block read with this marker is written back with CylinderEnd.
    const char* LegacyEndMarker() const override { return "CilinderEnd"; }
    void WriteClassKeys(SceneryWriter& out) override;
    int ParseClassKey(SceneryReader& in, const std::string& line) override;
};

class D3DCone final : public D3DShape {
public:
    D3DCone(D3DScene* scene, D3DBasicObject* parent);
    // ClosedCone is compared with 1, so other non-zero values give the open cone.
    int CircleElements = 16, ClosedCone = 1;

protected:
    bool BuildGeometry() override;
    const char* Header() const override { return "Cone:\r\n"; }
    const char* Keyword() const override { return "D3DCone"; }
    const char* EndMarker() const override { return "ConeEnd"; }
    void WriteClassKeys(SceneryWriter& out) override;
    int ParseClassKey(SceneryReader& in, const std::string& line) override;
};

class D3DCube final : public D3DShape {
public:
    D3DCube(D3DScene* scene, D3DBasicObject* parent);
    // Valid from 0 to 2. Reading and writing replace anything else by 0, but BuildGeometry passes
    // the field on unchecked.
    int CubeCenter = 0;
    float RibLength = 1.0f;
    // 0 for a cube made in code; BeforeReadingKeys sets it to 1 before a block is read.
    int ShowInnerSide = 0;

protected:
    bool BuildGeometry() override;
    const char* Header() const override { return "Cube:\r\n"; }
    const char* Keyword() const override { return "D3DCube"; }
    const char* EndMarker() const override { return "CubeEnd"; }
    void WriteClassKeys(SceneryWriter& out) override;
    int ParseClassKey(SceneryReader& in, const std::string& line) override;
    void BeforeReadingKeys() override;
};

class D3DSpiral final : public D3DShape {
public:
    D3DSpiral(D3DScene* scene, D3DBasicObject* parent);
    // Doubles, unlike the cube's float RibLength, so they belong in the double list of
    // ParseFields.
    double NrTurns = 5, SpiralRadius = 0.5, TubeRadius = 0.05, SpiralHeight = 1;
    int SpiralSegments = 50, PointsPerSegment = 16, CenterInOrigin = 0;

protected:
    bool BuildGeometry() override;
    const char* Header() const override { return "Spiral:\r\n"; }
    const char* Keyword() const override { return "D3DSpiral"; }
    const char* EndMarker() const override { return "SpiralEnd"; }
    void WriteClassKeys(SceneryWriter& out) override;
    int ParseClassKey(SceneryReader& in, const std::string& line) override;
};

// Shares the helix generator with the spiral, with the number of turns, the height and the
// centring fixed.
class D3DTorus final : public D3DShape {
public:
    D3DTorus(D3DScene* scene, D3DBasicObject* parent);
    double TorusRadius = 0.5, TubeRadius = 0.2;
    int TorusSegments = 30, PointsPerSegment = 16;

protected:
    bool BuildGeometry() override;
    const char* Header() const override { return "Torus:\r\n"; }
    const char* Keyword() const override { return "D3DTorus"; }
    const char* EndMarker() const override { return "TorusEnd"; }
    void WriteClassKeys(SceneryWriter& out) override;
    int ParseClassKey(SceneryReader& in, const std::string& line) override;
};

// A line from Position to EndPosition: a unit cylinder stretched between
// them. It is placed by its ends alone and cannot be moved, turned or scaled.
class D3DLine final : public D3DShape {
public:
    D3DLine(D3DScene* scene, D3DBasicObject* parent);
    // These three refuse changes by hand because PlaceLine would overwrite a scale or rotation,
    // and the ends alone define the line.
    int CanMove() override { return 0; }
    int CanRotate() override { return 0; }
    int CanScale() override { return 0; }
    // Replaces the sequence of D3DShape to place the line before its appearance is applied.
    int CreateVisual() override;
    int CollectVariables(D3DValueList& values, D3DObjectList& objects) override;
    // Returns 1 whether or not the line had to be placed again.
    int ApplyValues(int force) override;
    // 1 when the line was placed.
    int PlaceLine(int force);
    // May hold variables like the position does; one in either end makes PlaceLine work on every
    // ApplyValues.
    D3DPosition EndPosition{0, 0, 1};
    // Used as the x and y scale of the mesh, so it stays the same however long the line becomes.
    float LineThickness = 0.1f;
    int CircleElements = 15, ClosedCircle = 1;

protected:
    bool BuildGeometry() override;
    const char* Header() const override { return "Line:\r\n"; }
    const char* Keyword() const override { return "D3DLine"; }
    const char* EndMarker() const override { return "LineEnd"; }
    void WriteClassKeys(SceneryWriter& out) override;
    int ParseClassKey(SceneryReader& in, const std::string& line) override;
};

class D3DSquare final : public D3DShape {
public:
    D3DSquare(D3DScene* scene, D3DBasicObject* parent);
    // Any non-zero value counts as set.
    int CornerInOrigin = 0;

protected:
    bool BuildGeometry() override;
    const char* Header() const override { return "Square:\r\n"; }
    const char* Keyword() const override { return "D3DSquare"; }
    const char* EndMarker() const override { return "SquareEnd"; }
    void WriteClassKeys(SceneryWriter& out) override;
    int ParseClassKey(SceneryReader& in, const std::string& line) override;
};

class D3DCircle final : public D3DShape {
public:
    D3DCircle(D3DScene* scene, D3DBasicObject* parent);
    // Handed to the disc generator unchecked, like the counts of the other round shapes.
    int CircleElements = 16;

protected:
    bool BuildGeometry() override;
    const char* Header() const override { return "Circle:\r\n"; }
    const char* Keyword() const override { return "D3DCircle"; }
    const char* EndMarker() const override { return "CircleEnd"; }
    void WriteClassKeys(SceneryWriter& out) override;
    int ParseClassKey(SceneryReader& in, const std::string& line) override;
};

class D3DSphere final : public D3DShape {
public:
    D3DSphere(D3DScene* scene, D3DBasicObject* parent);
    // The sphere's sole parameter of its own; its size comes from the mesh's scale.
    int ShowSides = 0;

protected:
    bool BuildGeometry() override;
    const char* Header() const override { return "Sphere:\r\n"; }
    const char* Keyword() const override { return "D3DSphere"; }
    const char* EndMarker() const override { return "SphereEnd"; }
    void WriteClassKeys(SceneryWriter& out) override;
    int ParseClassKey(SceneryReader& in, const std::string& line) override;
};
