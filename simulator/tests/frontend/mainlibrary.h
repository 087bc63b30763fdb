/*
 * Keeps libsimulator.so, opened from the program's folder, loaded for the life of the object and
 * looks up its functions by name.
 */
#pragma once
// The main library loaded at run time, as a front end loads it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/tests/childprocess.h"

class MainLibrary {
public:
    MainLibrary() : handle_(::dlopen((testchild::ProgramFolder() + "/libsimulator.so").c_str(), RTLD_NOW | RTLD_LOCAL))
    {
    }
    ~MainLibrary()
    {
        if (handle_) ::dlclose(handle_);
    }
    // A copy would close the same handle twice.
    MainLibrary(const MainLibrary&) = delete;
    MainLibrary& operator=(const MainLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    // The caller must name the function's true type, since dlsym gives only an address. A missing
    // name fails the test and returns null.
    template <class Function>
    Function* Get(const char* name) const
    {
        void* symbol = handle_ ? ::dlsym(handle_, name) : nullptr;
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Function*>(symbol);
    }

private:
    void* handle_;
};
