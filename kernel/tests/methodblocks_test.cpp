// The method blocks of the experiment text read strictly: every number is
// the whole word and finite, switches are 0 or 1, and a block that is cut
// short or holds anything else is refused with a message naming the method
// and the field, leaving the method's settings as they were.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "kerneltest.h"

namespace {

using kerneltest::Outputs;

// Settings are compared through their text: Written gives the whole block, and tests take it
// before and after a read to see whether anything changed. Body drops the name line, since a
// reader starts after it. Methods are made without a simulator, which reading and writing settings
// do not need here.
class MethodBlocks : public kerneltest::EngineTest {
protected:
    static std::string Written(IntegrationMethod& method)
    {
        std::ostringstream out;
        // Thirteen significant digits, which fixes how numbers look in the literal text expected
        // further down, such as 4.940656458412e-324.
        out.precision(13);
        method.WriteExperimentData(out);
        return out.str();
    }
    // The block after its name line.
    static std::string Body(IntegrationMethod& method)
    {
        const std::string text = Written(method);
        return text.substr(text.find('\n') + 1);
    }
    static std::unique_ptr<IntegrationMethod> Make(int kind)
    {
        return std::unique_ptr<IntegrationMethod>(MethodFactory::Create(MethodFactory::ExperimentName(kind), nullptr));
    }
};

// The numbers line of the body with its last word replaced.
std::string WithLastNumber(const std::string& body, const std::string& word)
{
    // The backward search starts at the end of the first line, so tabs in later lines do not
    // count. With the word nan, "\t0\t0.5\nBeta\t1\n" becomes "\t0\tnan\nBeta\t1\n". The line
    // needs a tab; callers skip bodies that have none.
    const std::size_t lineEnd = body.find('\n');
    const std::size_t last = body.find_last_of('\t', lineEnd);
    return body.substr(0, last + 1) + word + body.substr(lineEnd);
}

TEST_F(MethodBlocks, AWrittenBlockReadsBack)
{
    for (int kind = 0; kind < MethodFactory::KindCount(); ++kind) {
        auto method = Make(kind);
        const std::string body = Body(*method);
        auto other = Make(kind);
        // More text follows the block, as it does in a whole experiment, and must neither spoil
        // the read nor cause a message.
        std::istringstream in(body + "next\n");
        EXPECT_EQ(other->ReadExperimentData(in), 1) << body;
        EXPECT_EQ(Written(*other), Written(*method));
        EXPECT_TRUE(Outputs().empty()) << MethodFactory::ExperimentName(kind);
    }
}

TEST_F(MethodBlocks, ABadLastNumberOrACutBlockIsRefusedAndChangesNothing)
{
    // Each word breaks one rule. 1e400 is too large for a double and 1e-400 is below its smallest
    // denormal, so both are out of range rather than infinity or zero. The others are refused for
    // what trails the number, or for not being decimal.
    const struct {
        const char* word;  // replaces the last number of the numbers line
        const char* why;
    } cases[] = {
        {"nan", "out of range"},      {"inf", "out of range"},     {"1e400", "out of range"},
        {"1e-400", "out of range"},   {"fast", "not a number"},    {"1x", "not a number"},
        {"0.5,", "not a number"},     {"0x10", "not a number"},
    };
    for (int kind = 0; kind < MethodFactory::KindCount(); ++kind) {
        const std::string name = MethodFactory::ExperimentName(kind);
        auto method = Make(kind);
        const std::string body = Body(*method);
        if (body.find('\t') == std::string::npos) continue;  // a method without numbers
        for (const auto& c : cases) {
            Outputs().clear();
            // A fresh method for each word, so a setting changed by one refused block could not
            // hide in the next comparison.
            auto other = Make(kind);
            const std::string before = Written(*other);
            std::istringstream in(WithLastNumber(body, c.word));
            EXPECT_EQ(other->ReadExperimentData(in), 0) << name << " " << c.word;
            EXPECT_EQ(Written(*other), before) << name << " " << c.word;
            ASSERT_EQ(Outputs().size(), 1u) << name << " " << c.word;
            const std::string& text = Outputs()[0].text;
            EXPECT_EQ(text.rfind("Error reading the " + name + " block of the run specifications: the ", 0), 0u) << text;
            // The message has to quote the word as it was written, together with the reason from
            // the table.
            EXPECT_NE(text.find(std::string("\"") + c.word + "\" is " + c.why), std::string::npos) << text;
        }
        // A file that ends inside the block: before its last number.
        Outputs().clear();
        auto cut = Make(kind);
        const std::string before = Written(*cut);
        // The text is cut just before the last tab of the first line, so "\t0\t0.5\n" leaves
        // "\t0". The last number, the line end and any key lines are gone.
        std::istringstream in(body.substr(0, body.find_last_of('\t', body.find('\n'))));
        EXPECT_EQ(cut->ReadExperimentData(in), 0) << name;
        EXPECT_EQ(Written(*cut), before) << name;
        ASSERT_EQ(Outputs().size(), 1u) << name;
        EXPECT_NE(Outputs()[0].text.find("the experiment ends before the "), std::string::npos) << Outputs()[0].text;
    }
}

TEST_F(MethodBlocks, SwitchesAreZeroOrOne)
{
    const int kind = MethodFactory::KindOf("RungeKuttaFehlberg");
    // 1.0 and 1e0 equal one as numbers but are refused all the same: a switch is judged by its
    // spelling as an integer.
    for (const char* flag : {"2", "-1", "1.0", "1e0", "yes"}) {
        Outputs().clear();
        auto method = Make(kind);
        // The flag is the first word of the line. The other five words are valid, so only the flag
        // can cause the refusal.
        std::istringstream in(std::string("\t") + flag + "\t0.001\t0\t1\t1e-06\t1e-06\n");
        EXPECT_EQ(method->ReadExperimentData(in), 0) << flag;
        ASSERT_EQ(Outputs().size(), 1u) << flag;
        EXPECT_NE(Outputs()[0].text.find("the initial step flag \""), std::string::npos) << Outputs()[0].text;
    }
    // Numbers are decimal, as everywhere else; a denormal is a number.
    Outputs().clear();
    auto method = Make(kind);
    // Accepted spellings: no digit before the point, a leading plus sign, and a denormal. Writing
    // them back gives the usual form, so .0025 returns as 0.0025.
    std::istringstream in("\t1\t.0025\t0\t1\t4.9e-324\t+1e-06\n");
    EXPECT_EQ(method->ReadExperimentData(in), 1);
    EXPECT_EQ(Written(*method), "RungeKuttaFehlberg\n\t1\t0.0025\t0\t1\t4.940656458412e-324\t1e-06\n");
}

TEST_F(MethodBlocks, RungeKutta8KeyLinesAreReadStrictly)
{
    const int kind = MethodFactory::KindOf("RungeKutta8");
    // A valid numbers line, so that each refusal below comes from the key lines that follow it.
    const std::string numbers = "\t0\t0.001\t0\t1\t1e-06\t1e-06\n";
    // A key without a value is reported with an empty word. MaxNrSteps takes integers only, so 1e5
    // is refused although its value is whole. A block must reach its EndRungeKutta8 line, even
    // when it has no keys at all.
    const struct {
        const char* keys;
        const char* message;
    } cases[] = {
        {"SafetyFactor\tnan\nEndRungeKutta8\n", "the SafetyFactor \"nan\" is out of range"},
        {"Factor1\t0.3x\nEndRungeKutta8\n", "the Factor1 \"0.3x\" is not a number"},
        {"Factor1\nEndRungeKutta8\n", "the Factor1 \"\" is not a number"},
        {"MaxNrSteps\t1e5\nEndRungeKutta8\n", "the MaxNrSteps \"1e5\" is not a number"},
        {"UseMaxNrSteps\t2\nEndRungeKutta8\n", "the UseMaxNrSteps \"2\" is out of range"},
        {"Beta\t0.1\nBeta\t0.2\nEndRungeKutta8\n", "the key Beta is given twice"},
        {"Beta\t0.1\nFactor2\t5\n", "the experiment ends before EndRungeKutta8"},
        {"", "the experiment ends before EndRungeKutta8"},
    };
    for (const auto& c : cases) {
        Outputs().clear();
        auto method = Make(kind);
        const std::string before = Written(*method);
        std::istringstream in(numbers + c.keys);
        EXPECT_EQ(method->ReadExperimentData(in), 0) << c.keys;
        // In the cases with Beta a valid value comes before the error. The settings still have to
        // be unchanged, so values may take effect only once the whole block has been read.
        EXPECT_EQ(Written(*method), before) << c.keys;
        ASSERT_EQ(Outputs().size(), 1u) << c.keys;
        EXPECT_EQ(Outputs()[0].text, std::string("Error reading the RungeKutta8 block of the run specifications: ") +
                                         c.message);
    }
}

}  // namespace
