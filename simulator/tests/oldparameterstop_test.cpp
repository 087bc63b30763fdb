// A stop asked for while an older parameter file (.p) is read ends the
// reading where it stands; the words it left are no slip of the file, so
// nothing is said of them (a warning there would name valid lines of the
// user's file as not read).

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "modelfiletest.h"
#include "simulator/app/messagelog.h"
#include "simulator/experiment/oldexperimentset.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulatortest.h"

namespace {

class OlderParameterStop : public simtest::ModelFileTest {};

TEST_F(OlderParameterStop, AStoppedReadingSaysNothingOfTheWordsItLeft)
{
    constexpr int kParameters = 10000;
    std::string model = "Model m version 1\n#DParam " + std::to_string(kParameters) + "\n";
    std::string set = "Korvex parameters version 2\n#DParam\n";
    for (int i = 0; i < kParameters; ++i) {
        model += "#real p" + std::to_string(i) + "\n";
        set += "p" + std::to_string(i) + " 1\n";
    }
    set += "#DIncond\n";
    ASSERT_EQ(Load(model), 1);
    const std::string parameters = file + ".p";
    std::ofstream(parameters) << set;
    Model& m = *ModelFromIndex(this->model);
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "whole");
        const std::string marker = stop ? "stopped reading" : "whole reading";
        PostLogInfo(marker.c_str());
        {
            // As a load of the set marks itself; the stop comes as it reads.
            Model::LoadMark mark(m);
            ASSERT_TRUE(mark.BeginReading());
            if (stop) ASSERT_EQ(StopSimulation(this->model), 1);
            EXPECT_EQ(ReadOldParameterFile(m, parameters), 1);
            EXPECT_EQ(mark.Stopped(), stop);
        }
        LogSnapshot log;
        ASSERT_TRUE(GetLogSnapshot(log));
        const std::size_t from = log.text.rfind(marker);
        ASSERT_NE(from, std::string::npos);
        EXPECT_EQ(log.text.find("Warning: ", from), std::string::npos) << log.text.substr(from, 600);
        EXPECT_EQ(log.text.find("Error: ", from), std::string::npos) << log.text.substr(from, 600);
        // The stopped reading ends early; the whole one sets every value.
        const double* last = GetMemorySpace(this->model, ("p" + std::to_string(kParameters - 1)).c_str());
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(*last, stop ? 0.0 : 1.0);
    }
    std::remove(parameters.c_str());
}

}  // namespace
