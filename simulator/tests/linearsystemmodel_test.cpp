// Linear-system models: the two creating exports, selection, and the loop
// functions of the controller-design model against hand algebra.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/modelexports.h"
#include "simulatortest.h"

KVX_SIMULATOR_API int CreateLinearSystemModel();
KVX_SIMULATOR_API int CreateControllerDesignModel();
KVX_SIMULATOR_API void SetSelectedLinearSubSystem(int, int);
KVX_SIMULATOR_API int GetSelectedLinearSubSystem(int);
KVX_SIMULATOR_API int SetLinearSystemModelTransferPolynoms(int, double*, double*, int);
KVX_SIMULATOR_API int GetLinearSystemModelTransferPolynoms(int, double*, double*);

namespace {

class LinearSystemModelTest : public simtest::TablesTest {};

// The transfer function of the selected slot, scaled to a leading
// denominator coefficient of 1.
std::pair<std::vector<double>, std::vector<double>> Transfer(int model, int slot, int order)
{
    SetSelectedLinearSubSystem(model, slot);
    std::vector<double> num(order + 1), den(order + 1);
    EXPECT_EQ(GetLinearSystemModelTransferPolynoms(model, num.data(), den.data()), 1);
    const double lead = den[0];
    for (double& v : num) v /= lead;
    for (double& v : den) v /= lead;
    return {num, den};
}

TEST_F(LinearSystemModelTest, SingleSystemModel)
{
    const int model = CreateLinearSystemModel();
    ASSERT_GE(model, 0);
    EXPECT_EQ(GetSelectedLinearSubSystem(model), 2);
    LinearSystemModel* m = LinearSystemModelFromIndex(model);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetSubSystem(2)->GetName(), "Linear System");
    EXPECT_EQ(m->GetSubSystem(0), nullptr);
    EXPECT_EQ(m->CalculateLoopFunctions(), 0);
    double num[] = {0, 3}, den[] = {1, 2};
    EXPECT_EQ(SetLinearSystemModelTransferPolynoms(model, num, den, 1), 1);
    SetSelectedLinearSubSystem(model, 0);  // an empty slot: nothing to address
    EXPECT_EQ(SetLinearSystemModelTransferPolynoms(model, num, den, 1), 0);
    SetSelectedLinearSubSystem(model, 12);
    EXPECT_EQ(GetSelectedLinearSubSystem(model), -1);
    // Another kind of model is refused.
    const int plain = CreateModel("plain");
    EXPECT_EQ(GetSelectedLinearSubSystem(plain), -1);
    ClearModel(plain);
    ClearModel(model);
}

TEST_F(LinearSystemModelTest, LoopFunctionsOfUnitBlocksAndAnIntegratorLoop)
{
    const int model = CreateControllerDesignModel();
    ASSERT_GE(model, 0);
    LinearSystemModel* m = LinearSystemModelFromIndex(model);
    EXPECT_EQ(m->GetSubSystem(6)->GetName(), "Compl. Sensitivity Function");
    EXPECT_EQ(m->GetSubSystem(5)->RootLocusAllowed(), 0);
    ASSERT_EQ(m->CalculateLoopFunctions(), 1);
    const double unitGains[] = {1.0, 0.5, 0.5, 0.5};
    for (int slot = 4; slot < 8; ++slot) {
        const auto [n, d] = Transfer(model, slot, 0);
        EXPECT_NEAR(n.back() / d.back(), unitGains[slot - 4], 1e-12) << slot;
    }
    // P = 1/s, C = 2: L = 2/s, S = s/(s+2), T = R = 2/(s+2).
    double pNum[] = {0, 1}, pDen[] = {1, 0}, cNum[] = {2}, cDen[] = {1};
    SetSelectedLinearSubSystem(model, 2);
    ASSERT_EQ(SetLinearSystemModelTransferPolynoms(model, pNum, pDen, 1), 1);
    SetSelectedLinearSubSystem(model, 1);
    ASSERT_EQ(SetLinearSystemModelTransferPolynoms(model, cNum, cDen, 0), 1);
    const struct {
        int slot;
        std::vector<double> num, den;
    } want[] = {{4, {0, 2}, {1, 0}}, {5, {1, 0}, {1, 2}}, {6, {0, 2}, {1, 2}}, {7, {0, 2}, {1, 2}}};
    for (const auto& w : want) {
        const auto [n, d] = Transfer(model, w.slot, 1);
        ASSERT_EQ(d.size(), w.den.size()) << w.slot;
        for (std::size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(d[i], w.den[i], 1e-9) << w.slot;
        for (std::size_t i = 0; i < n.size(); ++i) EXPECT_NEAR(n[i], w.num[i], 1e-9) << w.slot;
    }
    ClearModel(model);
}

TEST_F(LinearSystemModelTest, EditorApplyKeepsTheSystemOnABadSampleTime)
{
    const int model = CreateLinearSystemModel();
    LinearSystemModel* m = LinearSystemModelFromIndex(model);
    double num[] = {0, 3}, den[] = {1, 2};
    ASSERT_EQ(m->SetTransferPolynoms(num, den, 1, 0), 1);
    int calls = 0;
    auto setForm = [&](LinearSystem& s) {
        ++calls;
        double n2[] = {0, 0, 1}, d2[] = {1, 1, 1};
        return s.SetTransferPolynoms(n2, d2, 2, 0);
    };
    for (double bad : {-5.0, std::nan(""), HUGE_VAL}) {
        EXPECT_EQ(m->ApplyEditedSystem(bad, setForm), 0) << bad;
        EXPECT_EQ(m->GetOrder(1), 1) << bad;  // still 3/(s+2)
    }
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(m->ApplyEditedSystem(0, setForm), 1);
    EXPECT_EQ(m->GetOrder(1), 2);
    ASSERT_EQ(m->ApplyEditedSystem(0.1, setForm), 1);
    EXPECT_EQ(m->GetSelectedLinearSystem()->IsDiscrete(), 1);
    EXPECT_EQ(m->GetProposedSampleTime(), 0.1);
    ClearModel(model);
}

}  // namespace
