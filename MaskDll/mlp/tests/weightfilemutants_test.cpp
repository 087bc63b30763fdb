// Every line of a written weight file mutated (platform/tests/linemutants.h):
// each mutant is refused naming its line (a doubled or swapped line: it or
// the next; a value that is missing: the end of the text), reads to the same weights, reads with a warning
// about the words after the last weight, or is a file as valid as the one
// written (two weights swapped, a number cut to another number), whose
// weights are then exactly its words.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "MaskDll/mlp/mlprun.h"
#include "MaskDll/tests/weightfilemutants.h"
#include "platform/tests/linemutants.h"

namespace {

using mlp::MlpRunNetwork;

mlp::MlpSettings Sizes()
{
    mlp::MlpSettings s;
    s.nIn = 2;
    s.nH = 3;
    s.nOut = 2;
    s.learningRate = 0.3;
    return s;
}

TEST(MlpWeightFileMutants, EveryLineIsReadWholeOrRefusedWithItsPlace)
{
    MlpRunNetwork trained(Sizes());
    const double x[] = {0.4, -0.9}, e[] = {0.2, -0.6};
    for (int i = 0; i < 3; ++i) {
        trained.Forward(x);
        trained.Learn(x, e);
    }
    const std::string written = trained.WeightText();
    const auto mutants = linemutants::Mutants(written);
    ASSERT_GT(mutants.size(), 100u);
    int refused = 0, same = 0, warned = 0, valid = 0;
    for (const auto& m : mutants) {
        SCOPED_TRACE("line " + std::to_string(m.line) + " " + m.what);
        MlpRunNetwork net(Sizes());
        const std::string before = net.WeightText();
        std::string why, warning;
        const auto result = net.ReadWeightText(m.text, &why, &warning);
        if (result != MlpRunNetwork::kRead) {
            // A doubled or swapped line changes the next line too.
            const bool twoLines = m.what == "doubled" || m.what == "swapped with the next";
            EXPECT_TRUE(linemutants::NamesLine(why, m.line) || (twoLines && linemutants::NamesLine(why, m.line + 1)) ||
                        why.find("the text ends") != std::string::npos)
                << why;
            EXPECT_EQ(net.WeightText(), before);
            ++refused;
        } else if (net.WeightText() == written) {
            if (!warning.empty()) EXPECT_NE(warning.find("line "), std::string::npos) << warning;
            ++same;
        } else if (!warning.empty()) {
            EXPECT_NE(warning.find("line "), std::string::npos) << warning;
            ++warned;
        } else {
            // A file as valid as the written one: its weights are its words.
            const std::vector<double> words = masktests::NumberWords(m.text);
            ASSERT_EQ(words.size(), linemutants::Lines(written).size());
            std::vector<double> read;
            std::istringstream back(net.WeightText());
            for (double v; back >> v;) read.push_back(v);
            EXPECT_EQ(read, words);
            EXPECT_TRUE(m.what == "swapped with the next" || m.what == "cut") << m.what;
            ++valid;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(warned, 0);
    RecordProperty("mutants", int(mutants.size()));
    std::printf("%zu mutants: %d refused, %d same, %d warned, %d other valid files\n", mutants.size(), refused, same,
                warned, valid);
}

}  // namespace
