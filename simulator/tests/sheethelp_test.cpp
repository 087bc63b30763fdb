// Help on the pages of every property sheet stands in one place at the foot
// of the pages, so that it stays put as the person goes from tab to tab
// (it floated in the middle of the discrete-system, histogram and 3-D
// colour pages, and sat a little lower on some pages than on others), and
// nothing stands against it.

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/propertysheet.h"
#include "simulator/dialogs/d3dpropertysheet.h"
#include "simulator/dialogs/discretepages.h"
#include "simulator/dialogs/generalpropertypages.h"
#include "simulator/dialogs/methodpages.h"
#include "simulator/dialogs/multirunwizard.h"
#include "simulator/dialogs/processingpage.h"
#include "simulator/dialogs/simulatorsheet.h"
#include "simulator/plots/plotpropertiessheet.h"

namespace platform {
// Rectangles in failures as a person reads them.
void PrintTo(const Rect& r, std::ostream* out)
{
    *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
}  // namespace platform

namespace {

using Pages = std::vector<const ui::CPropertyPage*>;

bool IsHelp(const ui::ControlDecl& d)
{
    std::string text = d.text;
    std::erase(text, '&');
    return d.kind == ui::ControlKind::PushButton && text == "Help";
}

// How far down a control reaches, as the sheet sizes its pages: a combo
// box by its closed height.
int Bottom(const ui::ControlDecl& d) { return d.kind == ui::ControlKind::ComboBox ? d.rect.top + 12 : d.rect.bottom; }

bool Overlap(const ui::Rect& a, const ui::Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Dialog units kept between Help and a control beside or above it.
constexpr int kHelpClearance = 4;

// A control near Help stands either on its row (top and foot within
// Help's) or a clearance away above it, and a clearance away to its side:
// a field a unit off Help's row and a few pixels from it looked stuck to it.
bool ClearOfHelp(const ui::ControlDecl& d, const ui::Rect& help)
{
    const ui::Rect grown{help.left - kHelpClearance, help.top - kHelpClearance, help.right + kHelpClearance,
                         help.bottom + kHelpClearance};
    const ui::Rect r{d.rect.left, d.rect.top, d.rect.right, Bottom(d)};
    if (!Overlap(r, grown)) return true;
    const bool level = r.top >= help.top && r.bottom <= help.bottom;
    return level && (r.right + kHelpClearance <= help.left || r.left >= help.right + kHelpClearance);
}

// Every page that has Help has it in one place; nothing on any page of the
// sheet stands lower, and nothing on a page lies under it.
void ExpectHelpInOnePlaceAtTheFoot(const std::string& sheet, const Pages& pages)
{
    ui::Rect place{};
    std::string first;
    int foot = 0, helps = 0;
    for (const ui::CPropertyPage* page : pages)
        for (const ui::ControlDecl& d : page->Declarations()) {
            if (d.visible) foot = std::max(foot, Bottom(d));
            if (!IsHelp(d)) continue;
            ++helps;
            if (first.empty()) {
                place = d.rect;
                first = page->Title();
            }
            EXPECT_EQ(d.rect, place) << sheet << ": \"" << page->Title() << "\" against \"" << first << "\"";
        }
    ASSERT_GT(helps, 0) << sheet;
    EXPECT_EQ(place.bottom, foot) << sheet << ": a control stands below Help";
    for (const ui::CPropertyPage* page : pages)
        for (const ui::ControlDecl& d : page->Declarations()) {
            if (d.visible && !IsHelp(d)) {
                EXPECT_FALSE(Overlap(d.rect, place)) << sheet << ": \"" << page->Title() << "\" control " << d.id;
                EXPECT_TRUE(ClearOfHelp(d, place)) << sheet << ": \"" << page->Title() << "\" control " << d.id
                                                   << " stands against Help";
            }
        }
}

TEST(PropertySheets, HaveHelpInOnePlaceAtTheFootOfEveryPage)
{
    {
        // Every page the Run Properties sheet can show.
        std::vector<std::unique_ptr<ui::CPropertyPage>> owned;
        owned.push_back(std::make_unique<CSimulatorPage>(nullptr));
        owned.push_back(std::make_unique<CDiscreteSystemPage>());
        owned.push_back(std::make_unique<CConstraintSolverPage>());
        owned.push_back(std::make_unique<CAlgSolverPage>());
        owned.push_back(std::make_unique<CEulerMethodPage>());
        owned.push_back(std::make_unique<CAdamsBashforthPage>());
        owned.push_back(std::make_unique<CRungeKutta2Page>());
        owned.push_back(std::make_unique<CRungeKutta4Page>());
        owned.push_back(std::make_unique<CBackwardEulerPage>());
        owned.push_back(std::make_unique<CBDFMethodPage>());
        owned.push_back(std::make_unique<CMeBDFiMethodPage>());
        owned.push_back(std::make_unique<CRungeKuttaFehlbergPage>());
        owned.push_back(std::make_unique<CVodeAdamsPage>());
        owned.push_back(std::make_unique<CRungeKutta8Page>());
        Pages pages;
        for (const auto& page : owned) pages.push_back(page.get());
        ExpectHelpInOnePlaceAtTheFoot("Run Properties", pages);
    }
    {
        const CPlotPropertiesSheet sheet;
        ExpectHelpInOnePlaceAtTheFoot("Plot Properties",
                                      {&sheet.graphPage, &sheet.axisPages[0], &sheet.axisPages[1], &sheet.axisPages[2],
                                       &sheet.axisPages[3], &sheet.histogramPage, &sheet.poleZeroPage});
    }
    {
        const CD3DObjectPropertySheet s;
        ExpectHelpInOnePlaceAtTheFoot(
            "Visual Object Properties",
            {&s.xFilePage,   &s.xFileChildPage, &s.scalingPage,  &s.colorPage,       &s.secondColorPage,
             &s.cameraPage,  &s.lookAtPage,     &s.lightPage,    &s.cylinderPage,    &s.cubePage,
             &s.conePage,    &s.spherePage,     &s.spiralPage,   &s.torusPage,       &s.meshPage,
             &s.circlePage,  &s.squarePage,     &s.linePage,     &s.vectorArrowPage, &s.texturePage,
             &s.materialPage, &s.duplicationPage});
    }
    {
        const CGraphEditorPropertyPage editor;
        const CAutosavePropertyPage autosave;
        const CProcessingPage processing;
        const CUnitPropertyPage units;
        const CSimulatorPropertyPage simulator;
        const CLinearizationPropertyPage linearization;
        const CPlotPropertiesPage plots;
        const CCCodePropertiesPage codeGeneration;
        const CGeneralPropertiesPage general;
        ExpectHelpInOnePlaceAtTheFoot("General Properties", {&editor, &autosave, &processing, &units, &simulator,
                                                             &linearization, &plots, &codeGeneration, &general});
    }
    {
        const CMultipleRunWizardSheet s("Multiple Run");
        ExpectHelpInOnePlaceAtTheFoot("Multiple Run wizard",
                                      {&s.typePage, &s.optimizationPage, &s.propertiesPage, &s.dllPage,
                                       &s.parsInitsPage, &s.criteriumPage, &s.tolerancePage, &s.finishPage});
    }
}

}  // namespace
