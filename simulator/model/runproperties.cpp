/*
 * Copies a simulator's settings into the pages of a modal sheet and, on OK, writes the pages back.
 * Pages for discrete systems, constraints, algebraic relations and methods are added only where
 * the simulator has them. The sheet gets plain pointers to pages owned by locals of the function
 * or by method containers, so those owners must outlast DoModal. The values held by the main,
 * discrete and solver pages are assigned after OK only, which is why a cancel can simply return.
 */
#include "simulator/model/runproperties.h"

#include <memory>
#include <vector>

#include "kernel/constraints/constraintsolver.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "kernel/systems/discretesystem.h"
#include "simulator/dialogs/runpages.h"
#include "simulator/model/intmethodcontainer.h"
#include "simulator/model/tables.h"

int ShowRunPropertiesSheet(int sim, int* endless, int model)
{
    Simulator* s = SimulatorFromIndex(sim);
    if (!s) return 0;

    CSimulatorSheet sheet("Run Properties");
    CSimulatorPage main(&sheet);
    sheet.model = model;
    main.startTime = s->startTime;
    main.finishTime = s->finishTime;
    main.steadyStateAnalysis = s->steadyStateAnalysis;
    main.outputAfterEach = s->outputAfterEach;
    main.outputInterval = s->outputAfterEachTime;
    main.eventsPresent = s->hasEvents;
    main.eventDelta = s->eventEpsilon;
    main.endless = endless ? *endless : 0;
    sheet.AddPage(&main);

    // The sheet is handed raw page pointers, so each page sits on the heap, where growth of the
    // vector cannot move it.
    std::vector<std::unique_ptr<CDiscreteSystemPage>> discretePages;
    MyCArray<DiscreteSystem*>* systems = s->GetDiscreteSystems();
    for (int i = 0; i < systems->count; ++i) {
        DiscreteSystem* system = (*systems)[i];
        if (!system || system->triggered) continue;  // triggered systems have no timing to set
        auto page = std::make_unique<CDiscreteSystemPage>();
        page->SetDiscreteSystem(system);
        sheet.AddPage(page.get());
        discretePages.push_back(std::move(page));
    }

    // Stays null when no page was shown; the code after OK tests it to know whether there is a
    // tolerance to write back. algebraicPage works the same way.
    std::unique_ptr<CConstraintSolverPage> constraintPage;
    if (s->constraintSolver) {
        constraintPage = std::make_unique<CConstraintSolverPage>();
        constraintPage->tolerance = s->constraintSolver->tolerance;
        sheet.AddPage(constraintPage.get());
    }

    std::unique_ptr<CAlgSolverPage> algebraicPage;
    if (s->HasAlgebraicRelations()) {
        algebraicPage = std::make_unique<CAlgSolverPage>();
        algebraicPage->tolerance = s->GetAlgebraicTolerance();
        sheet.AddPage(algebraicPage.get());
    }

    // Filled in step with main.AddMethod, so an index into the page's list is also an index here.
    // If containers 0 and 2 belong to this simulator, the list has two entries and index 1 means
    // the method of container 2.
    std::vector<IntegrationMethod*> methods;
    const int n = IntegrationMethodTable.Count();
    for (int i = 0; i < n; ++i) {
        IntMethodContainer* c = IntegrationMethodTable.Get(i);
        // The table serves the whole library, so emptied slots and the containers of other
        // simulators are passed over.
        if (!c || c->GetSimulator() != s) continue;
        sheet.AddMethodPage(c->MakePage());
        IntegrationMethod* method = c->GetMethod();
        main.AddMethod(static_cast<const char*>(method->GetName()), method == s->integrationMethod ? 1 : 0);
        methods.push_back(method);
    }

    // Cancel: the discrete and solver pages go with this frame; the method
    // pages stay with their containers until the next MakePage.
    if (sheet.DoModal() != ui::IDOK) return 0;

    for (int i = 0; i < n; ++i) {
        IntMethodContainer* c = IntegrationMethodTable.Get(i);
        if (c && c->GetSimulator() == s) c->ApplyPage();
    }
    s->SetStartTime(main.startTime);
    s->SetFinishTime(main.finishTime);
    s->SetSteadyStateAnalysis(main.steadyStateAnalysis);
    s->outputAfterEach = main.outputAfterEach;
    s->outputAfterEachTime = main.outputInterval;
    s->eventEpsilon = main.eventDelta;
    if (endless) *endless = main.endless;
    if (constraintPage && s->constraintSolver) s->constraintSolver->tolerance = constraintPage->tolerance;
    if (algebraicPage) s->SetAlgebraicTolerance(algebraicPage->tolerance);
    const int current = main.currentMethod;
    // An index outside the list, such as -1 or any index when no method was listed, passes null
    // instead of reading past the vector.
    s->SetIntegrationMethod(current >= 0 && current < static_cast<int>(methods.size()) ? methods[current] : nullptr);
    for (auto& page : discretePages) page->ApplyToDiscreteSystem();
    return 1;
}
