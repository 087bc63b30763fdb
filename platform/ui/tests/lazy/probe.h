#pragma once
// A library linked with the dialog layer on first use, as the main library
// is (probe.cpp): what its calls across that boundary saw.

struct UiProbeFindings {
    // This library's code on a control the layer made (a ui::CEdit).
    bool castToItsClass = false;       // dynamic_cast<ui::CEdit*>
    bool castToBaseClass = false;      // dynamic_cast<ui::CWnd*> from ui::CEdit*
    bool castToOtherClassFails = false;  // dynamic_cast<ui::CButton*> is null
    bool typeidMatchesBothWays = false;  // typeid(*control) and typeid(ui::CEdit), either side first
    // The type information this library holds is its own copy, not the layer's.
    bool typeInformationIsACopy = false;
    // The layer's code on this library's objects: a dialog derived from
    // ui::CDialog runs its handlers from the layer, and GotoDlgCtrl casts this
    // library's edit (derived from ui::CEdit) and selects its text.
    bool layerCallsDerivedDialog = false;
    bool layerCastsDerivedControl = false;
    // This library's code on its own object through the layer's classes.
    bool derivedCastsUpAndDown = false;
};

__attribute__((visibility("default"))) UiProbeFindings UiProbeCrossTheBoundary();
// The libraries the stubs said they opened, each name followed by ';'.
__attribute__((visibility("default"))) const char* UiProbeOpenedLibraries();
