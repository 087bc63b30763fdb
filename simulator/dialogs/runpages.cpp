/*
 * Carries settings between a discrete system and its page, and keeps the run sheet's pages in step
 * with the chosen method. The main page stands first and the method's page is added at the end;
 * one index picks both the method name and its page. DoModal passes the sheet to the installed
 * responder, which may change it and whose answer becomes the result.
 */
#include "simulator/dialogs/runpages.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "kernel/systems/discretesystem.h"
#include "platform/messagebox.h"

// ---- CDiscreteSystemPage ----

void CDiscreteSystemPage::SetDiscreteSystem(DiscreteSystem* discreteSystem)
{
    // A null system is stored as well, which turns ApplyToDiscreteSystem into a no-op.
    system = discreteSystem;
    if (!system) return;
    interval = system->sampleTime;
    name = static_cast<const char*>(system->name);
    const DiscreteSystem& s = *system;
    // A uniform delay counts when either bound is above zero, any other kind when its mean is.
    // Uniform bounds of 0 and 0.01 therefore select the advanced mode, while 0 and 0 do not.
    const bool variableDelay =
        s.useVariableTimeDelay &&
        (s.uniformTimeDelay ? (s.variableTimeDelayMin > 0.0 || s.variableTimeDelayMax > 0.0)
                            : s.variableTimeDelayMean > 0.0);
    const bool advanced = !s.useGlobalTime || s.fixedSampleTimeDelay > 0.0 || s.initialSampleTimeDelay > 0.0 ||
                          variableDelay || s.holdTimeDelay > 0.0;
    mode = advanced ? 1 : 0;
}

void CDiscreteSystemPage::ApplyToDiscreteSystem()
{
    if (!system) return;
    system->sampleTime = interval;
    // Mode 0 means global time without delays, so every delay is cleared, matching the test in
    // SetDiscreteSystem. In the other mode the system's delays are left untouched here.
    if (mode == 0) {
        system->initialSampleTimeDelay = 0.0;
        system->fixedSampleTimeDelay = 0.0;
        system->variableTimeDelayMin = 0.0;
        system->variableTimeDelayMax = 0.0;
        system->variableTimeDelayMean = 0.0;
        system->variableTimeDelayDeviation = 0.0;
        system->holdTimeDelay = 0.0;
        system->useVariableTimeDelay = 0;
        system->useGlobalTime = 1;
    }
}

// ---- CSimulatorPage ----

int CSimulatorPage::AddMethod(const std::string& name, int current)
{
    methodNames.push_back(name);
    const int index = static_cast<int>(methodNames.size()) - 1;
    if (current == 1) currentMethod = index;
    return index;
}

// ---- CSimulatorSheet ----

bool CSimulatorSheet::IsMethodPage(const CPropertyPage* page) const
{
    return std::find(methodPages_.begin(), methodPages_.end(), page) != methodPages_.end();
}

void CSimulatorSheet::ShowMethodPage(int index)
{
    if (index < 0 || index >= static_cast<int>(methodPages_.size())) return;
    CPropertyPage* page = methodPages_[index];
    // The search skips the main page and prevents adding a page twice. The size test comes first
    // because begin() + 1 is not valid on an empty list.
    if (pages_.size() > 1 && std::find(pages_.begin() + 1, pages_.end(), page) != pages_.end()) return;
    pages_.push_back(page);
}

void CSimulatorSheet::RemoveMethodPage()
{
    // Only the pointer leaves the list; the page remains in methodPages_ and can be shown again.
    if (pages_.size() > 1 && IsMethodPage(pages_.back())) pages_.pop_back();
}

CSimulatorPage* CSimulatorSheet::MainPage() const
{
    return pages_.empty() ? nullptr : dynamic_cast<CSimulatorPage*>(pages_.front());
}

void CSimulatorSheet::SelectMethod(int index)
{
    CSimulatorPage* main = MainPage();
    // An index of -1 is allowed and means no method: it is stored, but the method page already
    // shown stays.
    if (!main || index < -1 || index >= static_cast<int>(main->methodNames.size())) return;
    main->currentMethod = index;
    if (index != -1) {
        RemoveMethodPage();
        ShowMethodPage(index);
    }
}

namespace {

std::mutex responderMutex;
SheetResponder& Responder()
{
    // Created on first use and never deleted, so it remains usable while other static objects are
    // destroyed at exit.
    static SheetResponder* responder = new SheetResponder;
    return *responder;
}

}  // namespace

SheetResponder SetSheetResponder(SheetResponder responder)
{
    std::lock_guard<std::mutex> guard(responderMutex);
    // Hands back the previous responder, so a caller can put it back later.
    return std::exchange(Responder(), std::move(responder));
}

int CSimulatorSheet::DoModal()
{
    // The main page shows the current method's page when it opens.
    if (CSimulatorPage* main = MainPage()) ShowMethodPage(main->currentMethod);
    SheetResponder responder;
    {
        // Copies the responder under the lock and calls it after release. Calling it while locked
        // would deadlock if it used SetSheetResponder, as the mutex is not recursive.
        std::lock_guard<std::mutex> guard(responderMutex);
        responder = Responder();
    }
    if (!responder) return platform::IDCANCEL;
    return responder(*this) == platform::IDOK ? platform::IDOK : platform::IDCANCEL;
}
