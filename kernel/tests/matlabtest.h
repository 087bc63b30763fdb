#pragma once
// The fake engine link (libmatlinkfake.so: the link's exports over an
// in-memory engine) opened beside the bridge, so the tests can reset it and
// read what it saw. dlopen of the same path gives the bridge the same copy.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "kernel/matlab/matlabbridge.h"
#include "matlink/tests/matlinktest.h"

namespace matlabtest {

class FakeLink {
public:
    FakeLink() : library(::dlopen(KVX_MATLINK_FAKE, RTLD_NOW | RTLD_LOCAL))
    {
        EXPECT_NE(library, nullptr) << ::dlerror();
        reset = reinterpret_cast<void (*)(int)>(Symbol("FakeMatlinkReset"));
        log = reinterpret_cast<const char* (*)()>(Symbol("FakeMatlinkLog"));
        startCount = reinterpret_cast<int (*)()>(Symbol("FakeMatlinkStartCount"));
        send = reinterpret_cast<int (*)(const char*, const double*, int, int)>(Symbol("SendMatrixToMatlab"));
        stop = reinterpret_cast<int (*)()>(Symbol("StopMatlab"));
        Reset(false);
    }
    ~FakeLink()
    {
        if (library) ::dlclose(library);
    }
    FakeLink(const FakeLink&) = delete;
    FakeLink& operator=(const FakeLink&) = delete;

    // Empties the workspace and the log, and lets go of earlier starts.
    void Reset(bool failStart)
    {
        while (stop && stop() > 0) {}
        if (reset) reset(failStart ? 1 : 0);
    }
    std::string Log() { return log ? log() : ""; }
    int StartCount() { return startCount ? startCount() : -1; }
    // Puts a row-major matrix into the engine's workspace.
    void Put(const char* name, const double* values, int rows, int cols)
    {
        // The engine's own start, matched by a stop so no user is counted.
        ASSERT_EQ(send(name, values, rows, cols), 1);
        stop();
    }

private:
    void* Symbol(const char* name)
    {
        void* symbol = library ? ::dlsym(library, name) : nullptr;
        EXPECT_NE(symbol, nullptr) << name;
        return symbol;
    }

    void* library;
    void (*reset)(int) = nullptr;
    const char* (*log)() = nullptr;
    int (*startCount)() = nullptr;
    int (*send)(const char*, const double*, int, int) = nullptr;
    int (*stop)() = nullptr;
};

// Points the bridges' default library somewhere for one test.
class DefaultLinkLibrary {
public:
    explicit DefaultLinkLibrary(const char* name) : saved(MatlabBridge::DefaultLibrary())
    {
        MatlabBridge::DefaultLibrary() = name;
    }
    ~DefaultLinkLibrary() { MatlabBridge::DefaultLibrary() = saved; }

private:
    std::string saved;
};

}  // namespace matlabtest
