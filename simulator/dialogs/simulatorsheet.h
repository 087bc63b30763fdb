#pragma once
// The "Run Properties" sheet and its first page, "Simulator".

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/propertysheet.h"
#include "simulator/dialogs/settingspage.h"

class CSimulatorSheet : public ui::CPropertySheet {
public:
    explicit CSimulatorSheet(const char* caption, ui::CWnd* parent = nullptr, int startPage = 0);

    int model = -1;  // the model whose simulator is edited, -1 for none

    // The method pages offered, in the order of the main page's method
    // list; not owned (they belong to their method containers) and not
    // shown until chosen.
    void AddMethodPage(ui::CPropertyPage* page) { methodPages_.push_back(page); }
    const std::vector<ui::CPropertyPage*>& MethodPages() const { return methodPages_; }
    // Activates the method page at index, adding it as the last page when
    // it is not in the sheet; other indices do nothing.
    void ShowMethodPage(int index);
    // Removes the method page shown, which is always the last page.
    void RemoveMethodPage();

protected:
    bool OnInitDialog() override;

private:
    std::vector<ui::CPropertyPage*> methodPages_;
};

class CSimulatorPage : public CSettingsPage {
public:
    explicit CSimulatorPage(CSimulatorSheet* sheet);

    CSimulatorSheet* sheet;
    std::vector<std::string> methodNames;
    int currentMethod = -1;
    int eventsPresent = 0;
    double startTime = 0.0;
    double finishTime = 0.0;
    int steadyStateAnalysis = 0;
    int outputAfterEach = 0;
    double outputInterval = 0.0;
    double eventDelta = 0.0;
    int endless = 0;

    // Appends a method name; its index, which becomes the current method
    // when current is 1.
    int AddMethod(const std::string& name, int current);

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void EnableOutputInterval();
    void OnMethodChosen();
    void OnSetProperties();
};

// What the "&BreakPoints" and "&General Properties" buttons open: the
// breakpoint dialog of a model and the General Properties sheet of a model
// on one of its pages.
struct RunSheetDialogs {
    std::function<void(int model)> breakPoints;
    std::function<void(int model, int page)> generalProperties;
};
RunSheetDialogs SetRunSheetDialogs(RunSheetDialogs dialogs);
