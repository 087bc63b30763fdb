#pragma once
// A model on a fresh simulator stepping by Euler's method, loading model
// files (.l) written from texts into a temporary file of the test.

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "simulatortest.h"

namespace simtest {

class ModelFileTest : public EulerModelTest {
protected:
    ModelFileTest() { timed = false; }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EulerModelTest::SetUp());
        file = ::testing::TempDir() + "modelfile_" + std::to_string(::getpid()) + ".l";
    }
    void TearDown() override
    {
        std::remove(file.c_str());
        EulerModelTest::TearDown();
    }
    // LoadModel's result.
    int Load(const std::string& text)
    {
        std::ofstream(file) << text;
        return LoadModel(model, file.c_str());
    }

    std::string file;
};

}  // namespace simtest
