// Every value of a written weight file mutated as linemutants.h mutates a
// line (the file is one line of values, so each value stands for a line):
// each mutant is refused naming its value (a doubled or swapped value or
// one with text appended: it or the next; a value that is missing: the end of the text), reads to the
// same weights, reads with a warning about the words after the last weight,
// or is a file as valid as the one written (two weights swapped, a number
// cut to another number), whose weights are then exactly its words.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MaskDll/bspline/bsplinerun.h"
#include "MaskDll/tests/weightfilemutants.h"
#include "platform/tests/linemutants.h"

namespace {

using bspline::BSplineRunNetwork;

// Order 1, two inputs of 3 and 4 basis functions: 12 weights.
struct Net {
    network::InstanceTables table;
    double id = -1.0;
    Net()
    {
        const std::vector<double> init{2, 1, 0.1, 1, 0, 0, 0, 0, 1, 0, 3, 3, 1, 0, 4, 4};
        EXPECT_EQ(bspline::BSplineInit(table, init.data(), int(init.size()), &id, 1), 0);
    }
    BSplineRunNetwork& Network() { return *static_cast<BSplineRunNetwork*>(table.ById(0)); }
};

bool NamesValue(const std::string& message, int k)
{
    const std::string key = "value " + std::to_string(k);
    const auto at = message.find(key);
    return at != std::string::npos &&
           (at + key.size() == message.size() || !std::isdigit(static_cast<unsigned char>(message[at + key.size()])));
}

TEST(BSplineWeightFileMutants, EveryValueIsReadWholeOrRefusedWithItsPlace)
{
    Net trained;
    std::vector<double>& w = trained.Network().Weights();
    ASSERT_EQ(w.size(), 12u);
    for (std::size_t k = 0; k < w.size(); ++k) w[k] = 0.25 * double(k) - 1.0 / 3.0;
    const std::string written = trained.Network().WeightText();
    // One value a line for the mutants, one line again for the reader.
    std::string perLine = written;
    for (char& c : perLine)
        if (c == ' ') c = '\n';
    const auto mutants = linemutants::Mutants(perLine);
    ASSERT_GT(mutants.size(), 100u);
    int refused = 0, same = 0, warned = 0, valid = 0;
    for (const auto& m : mutants) {
        SCOPED_TRACE("value " + std::to_string(m.line) + " " + m.what);
        std::string text = m.text;
        for (char& c : text)
            if (c == '\n') c = ' ';
        Net net;
        const std::vector<double> before = net.Network().Weights();
        std::string why, warning;
        if (!net.Network().ReadWeightText(text, &why, &warning)) {
            // A doubled or swapped value changes the next; text appended to a
            // value is the next word.
            const bool twoValues = m.what == "doubled" || m.what == "swapped with the next" || m.what == "text appended";
            EXPECT_TRUE(NamesValue(why, m.line) || (twoValues && NamesValue(why, m.line + 1)) ||
                        why.find("the text ends") != std::string::npos)
                << why;
            EXPECT_EQ(net.Network().Weights(), before);
            ++refused;
        } else if (net.Network().WeightText() == written) {
            if (!warning.empty()) EXPECT_NE(warning.find("value "), std::string::npos) << warning;
            ++same;
        } else if (!warning.empty()) {
            EXPECT_NE(warning.find("value "), std::string::npos) << warning;
            ++warned;
        } else {
            EXPECT_EQ(net.Network().Weights(), masktests::NumberWords(text));
            EXPECT_TRUE(m.what == "swapped with the next" || m.what == "cut") << m.what;
            ++valid;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(warned, 0);
    std::printf("%zu mutants: %d refused, %d same, %d warned, %d other valid files\n", mutants.size(), refused, same,
                warned, valid);
}

}  // namespace
