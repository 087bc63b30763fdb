#pragma once
// IntMethodContainer: holds one integration method that the front end
// created for a simulator, and while run settings are edited the method's
// settings page. MakePage fills a new page from the method, ApplyPage copies
// the page back and deletes it.
//
// A container owns its kernel method; a simulator only points at its
// current method.

#include "simulator/dialogs/runpages.h"

class IntegrationMethod;
class Simulator;

class IntMethodContainer {
public:
    IntegrationMethod* method = nullptr;  // owned

    IntMethodContainer() = default;
    IntMethodContainer(const IntMethodContainer&) = delete;
    IntMethodContainer& operator=(const IntMethodContainer&) = delete;

    // Deletes a page still held, makes a new one filled from the method.
    virtual CPropertyPage* MakePage() = 0;
    // With a page: copies it into the method and deletes it.
    virtual void ApplyPage() = 0;
    virtual ~IntMethodContainer() = default;

    IntegrationMethod* GetMethod() const { return method; }
    CPropertyPage* GetPage() const { return page; }
    // The simulator the method was made for.
    Simulator* GetSimulator() const;

protected:
    CPropertyPage* page = nullptr;  // owned, null while none exists
};

// A container of one kind: Method is the kernel class, Page its settings
// page. The copy rules are the overloads FillPage(method, page) and
// ApplyToMethod(page, method), declared before the kind's container
// (simulator/model/methodkinds.h).
template <typename Method, typename Page>
class MethodContainerOf : public IntMethodContainer {
public:
    using MethodType = Method;
    using PageType = Page;

    Method* concrete;  // the same object as method, as its own class

    explicit MethodContainerOf(Simulator* simulator) : concrete(new Method(simulator)) { method = concrete; }
    // Takes over a method made elsewhere (the method factory).
    explicit MethodContainerOf(Method* made) : concrete(made) { method = concrete; }
    ~MethodContainerOf() override
    {
        delete concrete;
        delete page;
    }

    CPropertyPage* MakePage() override
    {
        delete page;
        page = nullptr;
        auto* made = new Page();
        FillPage(*concrete, *made);
        page = made;
        return page;
    }

    void ApplyPage() override
    {
        if (!page) return;
        ApplyToMethod(static_cast<Page&>(*page), *concrete);
        delete page;
        page = nullptr;
    }

    Page* GetTypedPage() const { return static_cast<Page*>(page); }
};
