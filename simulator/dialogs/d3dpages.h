#pragma once
// The pages of the "Visual Object Properties" sheet: each edits one group
// of settings of a scene object directly in the object. Moving from field
// to field (or clicking a choice) applies live: the object is rebuilt where
// its geometry changed and the 3D view is redrawn through the sheet; OK and
// Apply write the page once more without rebuilding.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/propertysheet.h"
#include "simulator/plots/plotcontrols.h"

class CD3DObjectPropertySheet;
class D3DBasicObject;
class D3DCamera;
class D3DCilinder;
class D3DCircle;
class D3DCone;
class D3DCube;
class D3DFrame;
class D3DLight;
class D3DLine;
class D3DMesh;
class D3DSphere;
class D3DSpiral;
class D3DSquare;
class D3DTorus;
class D3DValue;
class D3DVector;
class D3DVectorArrow;
class D3DXFile;
class D3DXFileChildObject;
class Model;
class PlotManager;

namespace platform {
class SingleLock;
}
namespace ui {
class CDataExchange;
}

// The variable chooser of the model as the 3D pages and window ask for it:
// the chosen name and the choice's rows and columns (both 0 or less for a
// single element); false when cancelled or refused.
using D3DVariableChooser = bool (*)(Model& model, const std::string& current, std::string& chosen, int& rows,
                                    int& columns);
bool ChooseD3DVariable(Model& model, const std::string& current, std::string& chosen, int& rows, int& columns);
// Tests and the model's own chooser replace it; returns the previous one.
D3DVariableChooser SetD3DVariableChooser(D3DVariableChooser chooser);

// The folder a file dialog opens in: the first of the folders in which the
// name (or, for an empty name, the folder itself) exists; empty when none.
// Stands for changing the process's current folder before the dialog.
std::string D3DInitialFolder(const std::string& name, const std::vector<std::string>& folders);
// The path relative to the first folder that begins it.
std::string D3DStripFolder(const std::string& path, const std::vector<std::string>& folders);
// The installation folder followed by the sub-folder, when known.
std::string D3DInstallFolder(const char* sub);
std::string D3DExperimentFolder(Model* model);

// A value-or-variable group: radios "Variable :" (0) and "Value :" (1), a
// name edit, a value edit and "Choose Variable".
struct D3DValueGroup {
    D3DValueGroup(int variable, int valueRadio, int nameEdit, int valueEdit, int choose)
        : variableId(variable), valueRadioId(valueRadio), nameId(nameEdit), valueId(valueEdit), chooseId(choose)
    {
    }
    int variableId, valueRadioId, nameId, valueId, chooseId;
    int mode = 1;
    std::string name;
    float value = 0.0f;

    // Declares the group box (when title is not null) and its controls at
    // the top-left corner (x, y) in dialog units.
    void Declare(ui::CDialog& dialog, const char* title, int x, int y) const;
    void Fill(const D3DValue& v);
    // A constant or a variable bound to the plot manager's recorded data,
    // brought up to date.
    std::unique_ptr<D3DValue> Make(PlotManager* plots) const;
    void Exchange(ui::CDataExchange* dx);
    void Enable(ui::CDialog& dialog, bool extra = true) const;
};

class CD3DObjectPage : public ui::CPropertyPage {
public:
    enum : int { kHelpId = 1023 };
    // Where every page of the sheet has its Help button (dialog units): at
    // the foot of the pages, so that it stays put from tab to tab.
    static constexpr ui::Rect kHelpPlace{200, 180, 250, 194};
    enum class Lock { None, Simulation, Idle };

    CD3DObjectPage(int templateId, const char* title, const char* topic);
    const char* HelpTopic() const { return topic_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    // Fills the members from the object and shows them.
    virtual void Fill() = 0;
    // A live (true) or final apply of the page's members to the object.
    virtual void Apply(bool live) = 0;
    virtual void ShowHelp();

    void BindCommon(D3DBasicObject* object, Model* model, CD3DObjectPropertySheet* sheet);
    // Registers the controls that start a live apply (followed by a new
    // filling when refill is set).
    void LiveOnFocus(std::initializer_list<int> ids);
    void LiveOnKillFocus(std::initializer_list<int> ids);
    void LiveOnClick(std::initializer_list<int> ids);
    void Live();
    void UpdateScene();
    // A lock of the page's kind held for a scope; false when refused.
    class ScopedLock {
    public:
        ScopedLock(Lock kind, Model* model);
        ~ScopedLock() { Release(); }
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;
        explicit operator bool() const { return ok_; }
        void Release();

    private:
        platform::SingleLock* lock_ = nullptr;
        bool ok_ = false;
    };
    // Declarations in dialog units; every control but a radio button
    // after the first of its group starts a new group.
    void Label(const char* text, ui::Rect rect);
    void Group(const char* text, ui::Rect rect, int id = -1);
    void Edit(int id, ui::Rect rect, bool enabled = true);
    void Radio(int id, const char* text, ui::Rect rect, bool first, bool enabled = true);
    void Check(int id, const char* text, ui::Rect rect, bool enabled = true);
    void Button(int id, const char* text, ui::Rect rect);
    // "Choose Variable" of the groups of a page (three groups: a 3-row or
    // 1-column choice names all three).
    void ChooseForGroup(D3DValueGroup* groups, int count, int index);
    // Help at kHelpPlace.
    void AddHelpButton();
    void DeclareNumber(int id, const char* label, int x, int y, int labelWidth = 70, int width = 50);

    Model* model_ = nullptr;
    CD3DObjectPropertySheet* sheet_ = nullptr;
    PlotManager* plots_ = nullptr;
    D3DBasicObject* object_ = nullptr;
    bool refill_ = false;

private:
    const char* topic_;
    bool inLive_ = false;
};

// ---- Shape pages ----

class CCilinderPropertyPage : public CD3DObjectPage {
public:
    CCilinderPropertyPage();
    void SetObject(D3DCilinder* object, Model* model, CD3DObjectPropertySheet* sheet);
    int circleElements = 16, closed = 1, origin = 0, side = 0;

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    D3DCilinder* cylinder_ = nullptr;
};

class CD3DConePropertyPage : public CD3DObjectPage {
public:
    CD3DConePropertyPage();
    void SetObject(D3DCone* object, Model* model, CD3DObjectPropertySheet* sheet);
    int circleElements = 16, closed = 1;

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    D3DCone* cone_ = nullptr;
};

class CD3DCirclePropertyPage : public CD3DObjectPage {
public:
    CD3DCirclePropertyPage();
    void SetObject(D3DCircle* object, Model* model, CD3DObjectPropertySheet* sheet);
    int circleElements = 16;

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    D3DCircle* circle_ = nullptr;
};

class CD3DCubePropertyPage : public CD3DObjectPage {
public:
    CD3DCubePropertyPage();
    void SetObject(D3DCube* object, Model* model, CD3DObjectPropertySheet* sheet);
    float ribLength = 1.0f;
    int origin = 0, side = 0;

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    D3DCube* cube_ = nullptr;
};

class CD3DSpherePropertyPage : public CD3DObjectPage {
public:
    CD3DSpherePropertyPage();
    void SetObject(D3DSphere* object, Model* model, CD3DObjectPropertySheet* sheet);
    int side = 0;

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    D3DSphere* sphere_ = nullptr;
};

class CD3DSquarePropertyPage : public CD3DObjectPage {
public:
    CD3DSquarePropertyPage();
    void SetObject(D3DSquare* object, Model* model, CD3DObjectPropertySheet* sheet);
    int origin = 0;

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    D3DSquare* square_ = nullptr;
};

class CD3DSpiralPropertyPage : public CD3DObjectPage {
public:
    CD3DSpiralPropertyPage();
    void SetObject(D3DSpiral* object, Model* model, CD3DObjectPropertySheet* sheet);
    double height = 1, spiralRadius = 0.5, tubeRadius = 0.05, turns = 5;
    int segments = 50, circleElements = 16, origin = 0;

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    D3DSpiral* spiral_ = nullptr;
};

class CTorusPropertyPage : public CD3DObjectPage {
public:
    CTorusPropertyPage();
    void SetObject(D3DTorus* object, Model* model, CD3DObjectPropertySheet* sheet);
    double torusRadius = 0.5, tubeRadius = 0.2;
    int segments = 30, circleElements = 16;

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    D3DTorus* torus_ = nullptr;
};

// ---- Line, vector arrow, geometry files ----

class CD3DLinePropertyPage : public CD3DObjectPage {
public:
    enum : int { kTabId = 1338 };
    CD3DLinePropertyPage();
    void SetObject(D3DLine* object, Model* model, CD3DObjectPropertySheet* sheet);
    D3DValueGroup groups[3];
    int circleElements = 15;
    float thickness = 0.1f;

protected:
    bool OnInitDialog() override;
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    D3DLine* line_ = nullptr;
    int shownPoint_ = 0;
};

class CD3DVectorArrowPropertyPage : public CD3DObjectPage {
public:
    CD3DVectorArrowPropertyPage();
    void SetObject(D3DVectorArrow* object, Model* model, CD3DObjectPropertySheet* sheet);
    D3DValueGroup group;
    float offset = 0, factor = 1, cylinderDiameter = 0.3f, coneDiameter = 0.5f, coneHeight = 0.5f;
    int circleElements = 16;

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    void Choose();
    D3DVectorArrow* arrow_ = nullptr;
};

class CXFilePropertyPage : public CD3DObjectPage {
public:
    CXFilePropertyPage();
    void SetObject(D3DXFile* object, Model* model, CD3DObjectPropertySheet* sheet);
    std::string fileName;
    int overrideColor = 1, normalizeSize = 1, toCenter = 1, asOneObject = 1;

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    void Browse();
    D3DXFile* file_ = nullptr;
};

class CD3DXFileChildObjectPropertyPage : public CD3DObjectPage {
public:
    CD3DXFileChildObjectPropertyPage();
    void SetObject(D3DXFileChildObject* object, Model* model, CD3DObjectPropertySheet* sheet);
    int overrideColor = 1;

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    D3DXFileChildObject* child_ = nullptr;
};

// ---- Mesh, scaling, duplication ----

class CD3DMeshPropertyPage : public CD3DObjectPage {
public:
    CD3DMeshPropertyPage();
    void SetObject(D3DMesh* object, Model* model, CD3DObjectPropertySheet* sheet);
    int overrideQuality = 0, renderType = 3;

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    D3DMesh* mesh_ = nullptr;
};

class CD3DScalingPage : public CD3DObjectPage {
public:
    CD3DScalingPage();
    void SetObject(D3DMesh* object, Model* model, CD3DObjectPropertySheet* sheet);
    void SetObject(D3DFrame* frame, Model* model, CD3DObjectPropertySheet* sheet);
    D3DValueGroup groups[3];

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    D3DVector* Scale() const;
    D3DMesh* mesh_ = nullptr;
    D3DFrame* frame_ = nullptr;
};

class CD3DDuplicationPropertyPage : public CD3DObjectPage {
public:
    CD3DDuplicationPropertyPage();
    void SetObject(D3DBasicObject* object, Model* model, CD3DObjectPropertySheet* sheet);
    int hasDuplicates = 0, count = 4;
    float position[3] = {0, 0, 0}, orientation[3] = {0, 0, 0}, scale[3] = {1, 1, 1};

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
};

// ---- Appearance and viewpoint ----

class CD3DColorPropertyPage : public CD3DObjectPage {
public:
    CD3DColorPropertyPage();
    void SetObject(D3DVector* color, int* range, D3DVector* multipliers, D3DVector* offsets, Model* model,
                   CD3DObjectPropertySheet* sheet);
    // The tab and the page show this caption instead of "Color".
    void SetPageCaption(const std::string& caption)
    {
        caption_ = caption;
        SetCaption(caption);
    }
    D3DValueGroup groups[3];
    float multiplier[3] = {1, 1, 1}, offset[3] = {0, 0, 0};
    int rangeChoice = 0;
    CColorButton swatch;

protected:
    bool OnInitDialog() override;
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    void EnableControls();
    void SwitchRange(int choice);
    void ChooseStatic();
    D3DVector* color_ = nullptr;
    int* range_ = nullptr;
    D3DVector* multipliers_ = nullptr;
    D3DVector* offsets_ = nullptr;
    std::string caption_;
};

class CD3DMaterialPropertyPage : public CD3DObjectPage {
public:
    enum : int { kSliderId = 1548 };
    CD3DMaterialPropertyPage();
    void SetObject(D3DMesh* object, Model* model, CD3DObjectPropertySheet* sheet);
    int applyMaterial = 0;
    float power = 5;
    CColorButton specular, emissive;
    int slider = 100;

protected:
    bool OnInitDialog() override;
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    void OnSlider(int code, int thumb);
    D3DMesh* mesh_ = nullptr;
};

class CD3DTexturePropertyPage : public CD3DObjectPage {
public:
    CD3DTexturePropertyPage();
    void SetObject(D3DMesh* object, Model* model, CD3DObjectPropertySheet* sheet);
    int applyTexture = 0, wrapStyle = 0, transparent = 0;
    std::string fileName;
    float origin[3] = {0, 0, 0}, yAxis[3] = {0, 1, 0}, zAxis[3] = {0, 0, 1};
    float originX = 0.5f, originY = 0.5f;
    CColorButton transparentColor;

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    void Browse();
    D3DMesh* mesh_ = nullptr;
};

class CD3DCameraPropertyPage : public CD3DObjectPage {
public:
    enum : int { kSliderId = 1335 };
    CD3DCameraPropertyPage();
    void SetObject(D3DCamera* object, Model* model, CD3DObjectPropertySheet* sheet);
    float front = 1, back = 100, field = 0.5f, left = -0.5f, right = 0.5f, bottom = -0.5f, top = 0.5f;
    int zoomBy = 0, projection = 0, handedness = 0, slider = 0;
    // The slider position of a field at a front distance, and back.
    static int SliderOf(double field, double front);
    static double FieldOf(int position, double front);

protected:
    bool OnInitDialog() override;
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    void ChangeProjection();
    void OnSlider(int code, int thumb);
    D3DCamera* camera_ = nullptr;
};

class CD3DCameraLookAtPage : public CD3DObjectPage {
public:
    CD3DCameraLookAtPage();
    void SetObject(D3DCamera* object, Model* model, CD3DObjectPropertySheet* sheet);
    D3DValueGroup groups[3];
    int useLookAt = 1, alwaysUp = 1;
    float up[3] = {0, 1, 0};

protected:
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    D3DCamera* camera_ = nullptr;
};

class CD3DLightPropertyPage : public CD3DObjectPage {
public:
    CD3DLightPropertyPage();
    void SetObject(D3DLight* object, Model* model, CD3DObjectPropertySheet* sheet);
    float numbers[6] = {1, 0, 0, 256, 0.4f, 0.5f};

protected:
    bool OnInitDialog() override;
    void Fill() override;
    void Apply(bool live) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    void ShowHelp() override;
    D3DLight* light_ = nullptr;
};
