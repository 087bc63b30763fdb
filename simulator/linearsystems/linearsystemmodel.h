#pragma once
// LinearSystemModel: a model that holds linear systems instead of a
// simulation: either one system ("Linear System", the linear-system tool)
// or the eight systems of a control loop, whose last four (loop transfer
// function, sensitivity, complementary sensitivity and command response)
// follow from the first four blocks. The single-system operations address
// the selected slot.

#include <array>
#include <functional>
#include <memory>

#include "simulator/linearsystems/frequencyresponse.h"
#include "simulator/linearsystems/linearsubsystem.h"
#include "simulator/linearsystems/margins.h"
#include "simulator/model/model.h"

class LinearSystemModel : public Model {
public:
    static constexpr int kSlots = 8;
    static constexpr int kNoSelection = 8;
    enum Slot { PreFilter, Compensator, Plant, Measurement, LoopTransfer, Sensitivity, ComplSensitivity, CommandResponse };

    LinearSystemModel();
    ~LinearSystemModel() override;

    // single = 1: one system in slot 2; 0: the eight systems of a loop.
    void CreateSubSystems(int single);
    LinearSubSystem* GetSubSystem(int slot);
    void SetSelectedLinearSubSystem(int slot);
    int GetSelectedLinearSubSystem() const { return selected; }
    LinearSystem* GetSelectedLinearSystem();

    // Forwarders to the selected system; the setters recalculate.
    int SetTransferPolynoms(double* num, double* den, int order, int flag);
    int GetTransferPolynoms(double* num, double* den);
    int SetABCD(double* a, double* b, double* c, double* d, int n);
    int GetABCD(double* a, double* b, double* c, double* d);
    int GetOrder(int form);
    int SetSampleTime(double h);
    int SetZerosPoles(double* zRe, double* zIm, double* pRe, double* pIm, int n, double gain, int gainKind);

    // The editors' Apply: the selected system becomes 1/1 with the sample
    // time h (0 continuous, -1 the stored marker), then takes the edited
    // form. A sample time that cannot be set leaves the system as it was.
    int ApplyEditedSystem(double h, const std::function<int(LinearSystem&)>& setForm);
    double GetProposedSampleTime();

    // The loop functions from the four blocks (only with all eight slots);
    // 0 when they cannot be formed.
    int CalculateLoopFunctions();
    void Recalculate(int full);
    // After a change of the marker flags.
    void RecomputeMarkers();

    // The frequency response of a slot over the model's range, and its
    // markers to the sink when one is given; the slot's bound plots get
    // the data and markers.
    int CalculateFrequencyResponse(int slot, linearsystems::MarkerSink* sink = nullptr);
    // Stores the range; the unit follows inHz, and data already computed
    // are computed again in the new unit.
    int SetFrequencyRange(int automatic, double minimum, double maximum, int inHz);

    // Flags (profile section "LinearSystem").
    linearsystems::Units units;
    linearsystems::MarkerFlags markers{0, 0, 0};
    int calculateRootLocus = 0;
    int calculateStepResponseValues = 1;
    int automaticRange = 1;
    double minimumFrequency = 0.1, maximumFrequency = 100000;

private:
    std::array<std::unique_ptr<LinearSubSystem>, kSlots> slots;
    int selected = kNoSelection;
    int discrete = 0;
    double rememberedSampleTime = 0.1;
};

// The model of that handle when it is a linear-system model.
LinearSystemModel* LinearSystemModelFromIndex(int model);
