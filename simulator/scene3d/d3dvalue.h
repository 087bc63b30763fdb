#pragma once
// Scene values: numbers of a 3D scene that are constants (D3DValue) or
// bound by name to a variable recorded by the model (D3DVariable), and the
// vectors and orientations made of them.

#include <memory>
#include <string>
#include <vector>

#include "platform/scene3d/math3d.h"
#include "simulator/scene3d/sceneryio.h"

class VariableData;
class VariableDataList;
class D3DValue;

using D3DValueList = std::vector<D3DValue*>;

class D3DValue {
public:
    explicit D3DValue(float v = 0.0f) : value(v) {}
    virtual ~D3DValue() = default;
    D3DValue(const D3DValue&) = delete;
    D3DValue& operator=(const D3DValue&) = delete;

    virtual int IsVariable() const { return 0; }
    virtual int IsAnimated() const { return 0; }
    virtual void AppendVariableName(std::string&) const {}
    virtual void TakeLastSample() {}
    virtual int TakeSample(int, int) { return 1; }
    // Appends itself when it is a variable; 1 then.
    virtual int CollectVariables(D3DValueList& values);
    virtual void WriteScenery(SceneryWriter& out) const;
    virtual int ParseScenery(const std::string& rest);
    // One value line: 0 for a line without a word; "value" needs a number.
    int ReadScenery(SceneryReader& in);
    void SetValue(float v) { value = v; }
    float Get() const { return value; }

protected:
    float value;
};

class D3DVariable final : public D3DValue {
public:
    D3DVariable() = default;
    // Takes the name and binds at once.
    D3DVariable(VariableDataList* list, const std::string& name);
    ~D3DVariable() override;

    int IsVariable() const override { return 1; }
    int IsAnimated() const override { return 1; }
    void AppendVariableName(std::string& text) const override;
    void TakeLastSample() override;
    int TakeSample(int run, int index) override;
    void WriteScenery(SceneryWriter& out) const override;
    int ParseScenery(const std::string& rest) override;
    // Acquires the name's data from the new list before releasing the old.
    void Bind(VariableDataList* list);
    const std::string& GetName() const { return name; }
    VariableData* GetData() const { return data; }

private:
    VariableData* data = nullptr;
    VariableDataList* list = nullptr;
    std::string name;
};

// Reads a value line: "value" makes a constant, "variable" an unbound
// variable, anything else a constant 0.
std::unique_ptr<D3DValue> ReadSceneryValue(const std::string& line);
std::unique_ptr<D3DValue> ReadSceneryValue(SceneryReader& in);

class D3DVector {
public:
    D3DVector(float x = 0.0f, float y = 0.0f, float z = 0.0f);
    virtual ~D3DVector() = default;
    D3DVector(const D3DVector&) = delete;
    D3DVector& operator=(const D3DVector&) = delete;

    virtual int CollectVariables(D3DValueList& values);
    void Set(float x, float y, float z);
    void Set(const scene3d::Vec3& v) { Set(float(v.x), float(v.y), float(v.z)); }
    void SetX(std::unique_ptr<D3DValue> v) { x = std::move(v); }
    void SetY(std::unique_ptr<D3DValue> v) { y = std::move(v); }
    void SetZ(std::unique_ptr<D3DValue> v) { z = std::move(v); }
    D3DValue& X() const { return *x; }
    D3DValue& Y() const { return *y; }
    D3DValue& Z() const { return *z; }
    D3DValue& operator[](int i) const { return i == 0 ? *x : i == 1 ? *y : *z; }
    scene3d::Vec3 Get() const { return {x->Get(), y->Get(), z->Get()}; }
    bool AnyVariable() const { return x->IsVariable() || y->IsVariable() || z->IsVariable(); }
    // Divides by the length unless the squared length is 0 or 1.
    void Normalize();
    void WriteScenery(SceneryWriter& out) const;
    int ReadScenery(SceneryReader& in);
    void Swap(D3DVector& other)
    {
        x.swap(other.x);
        y.swap(other.y);
        z.swap(other.z);
    }

private:
    std::unique_ptr<D3DValue> x, y, z;
};

class D3DPosition final : public D3DVector {
public:
    using D3DVector::D3DVector;
};

class D3DOrientation final : public D3DVector {
public:
    enum Type { DirectX = 0, Bryant = 1, Euler = 2, EulerParameters = 3, RotationMatrix = 4 };

    D3DOrientation();
    int CollectVariables(D3DValueList& values) override;
    int GetOrientationType() const { return type; }
    // Converts the current matrix into the new type's parameters.
    void SetOrientationType(int t);
    // Recomputes the matrix (force 1, or force 0 when a parameter of the
    // type is a variable), normalises it and writes direction and up back;
    // 1 when recomputed.
    int Update(int force);
    void SetFromDirectionAndUp(const scene3d::Vec3& dir, const scene3d::Vec3& up);
    void GetColumns(scene3d::Vec3& x, scene3d::Vec3& y, scene3d::Vec3& z) const;
    void NormalizeColumns();
    D3DVector& Direction() { return direction; }
    D3DVector& Up() { return up; }
    D3DVector& Angles() { return angles; }
    D3DVector& EulerVector() { return eulerVector; }
    D3DValue& EulerFourth() { return *eulerFourth; }
    void SetEulerFourth(std::unique_ptr<D3DValue> v) { eulerFourth = std::move(v); }
    void WriteScenery(SceneryWriter& out) const;
    int ReadScenery(SceneryReader& in);

private:
    scene3d::Mat4 MatrixOfType() const;
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // columns: x, y, z axes
    int type = Bryant;
    D3DVector direction{0, 0, 1}, up{0, 1, 0}, angles, eulerVector;
    std::unique_ptr<D3DValue> eulerFourth = std::make_unique<D3DValue>(0.0f);
};
