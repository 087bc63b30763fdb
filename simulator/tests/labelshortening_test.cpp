// Names shortened for a legend: each fits its room, and names that differ
// are shown differently, keeping the part where they differ, whatever the
// room (seven names that differ in their middle all read
// "engine.cylin..._temperature"); a name no form tells apart is marked to
// be left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/plots/labelshortening.h"

namespace {

// Six pixels a character, as a fixed-pitch font.
int Fixed(const std::string& text) { return 6 * static_cast<int>(text.size()); }

std::vector<std::string> Cylinders(int n)
{
    std::vector<std::string> names;
    for (int k = 1; k <= n; ++k) names.push_back("engine.cylinder_" + std::to_string(k) + ".exhaust_temperature");
    return names;
}

TEST(LabelShortening, NamesThatDifferStayApartAndFit)
{
    const struct {
        const char* what;
        std::vector<std::string> names;
        int room;
    } cases[] = {
        {"seven in the middle, wide", Cylinders(7), 180},
        {"seven in the middle, narrow", Cylinders(7), 78},
        {"seven in the middle, very narrow", Cylinders(7), 42},
        {"differ at the start", {"a_engine.crankshaft.angular_velocity", "b_engine.crankshaft.angular_velocity"}, 90},
        {"differ at the end", {"engine.crankshaft.angular_velocity_1", "engine.crankshaft.angular_velocity_2"}, 90},
        {"one the start of the other",
         {"engine.crankshaft.angular_velocity", "engine.crankshaft.angular_velocity_total"}, 120},
        {"ten and one", {"engine.cylinder_1.exhaust_temperature", "engine.cylinder_10.exhaust_temperature"}, 100},
        {"three in the middle, one alike at the end",
         {"plant.tank_1.level.of.water", "plant.tank_2.level.of.water", "plant.tank_1.level.of.oil"}, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ShortenedNames shown = ShortenedApart(c.names, c.room, Fixed);
        ASSERT_EQ(shown.texts.size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_TRUE(shown.apart[i]) << c.names[i];
            EXPECT_LE(Fixed(shown.texts[i]), c.room) << shown.texts[i];
            for (std::size_t j = 0; j < i; ++j) EXPECT_NE(shown.texts[i], shown.texts[j]);
        }
    }
}

TEST(LabelShortening, TheDifferingPartIsKeptAroundTheCut)
{
    // Room for 30 characters: the start through the cylinder's number and
    // as much of the end as fits.
    EXPECT_EQ(ShortenedApart(Cylinders(2), 180, Fixed).texts[1], "engine.cylinder_2...emperature");
    // Room for 13: the number with three characters each side.
    EXPECT_EQ(ShortenedApart(Cylinders(2), 78, Fixed).texts[0], "...er_1.ex...");
    // Names that read apart as head and tail are shortened as before.
    const std::vector<std::string> ends = {"engine.crankshaft.angular_velocity_1", "engine.crankshaft.angular_velocity_2"};
    EXPECT_EQ(ShortenedApart(ends, 90, Fixed).texts[0], Shortened(ends[0], 90, Fixed));
    // The same name twice stays the same.
    const std::vector<std::string> twice = {"engine.crankshaft.angular_velocity", "engine.crankshaft.angular_velocity"};
    const ShortenedNames same = ShortenedApart(twice, 90, Fixed);
    EXPECT_EQ(same.texts[0], same.texts[1]);
    EXPECT_TRUE(same.apart[0] && same.apart[1]);
}

TEST(LabelShortening, AShortenedNameKeepsThreeCharactersEachSide)
{
    // A name alone, or apart from the others by its start and end: a room
    // of fewer than nine characters holds no form a person can read
    // ("e...t"), and the name stays whole, longer than the room, to be left
    // out; from nine on it keeps three each side and more.
    const std::string name = "engine.crankshaft.angular_velocity_fft";
    const struct {
        int room;
        std::string shown;
    } cases[] = {
        {30, name}, {48, name}, {54, "eng...fft"}, {60, "engi...fft"}, {228, name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(Shortened(name, c.room, Fixed), c.shown);
        const ShortenedNames alone = ShortenedApart({name}, c.room, Fixed);
        EXPECT_EQ(alone.texts[0], c.shown);
    }
    // Halves of a Fourier analysis's plot named apart by their ends.
    const std::vector<std::string> halves = {name, name + "_phase"};
    const ShortenedNames both = ShortenedApart(halves, 54, Fixed);
    EXPECT_EQ(both.texts[0], "eng...fft");
    EXPECT_EQ(both.texts[1], "eng...ase");
    // Names too long for that keep the part where they differ instead.
    const ShortenedNames narrow = ShortenedApart(Cylinders(3), 42, Fixed);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(narrow.texts[i], "..." + std::to_string(i + 1) + "...");
}

TEST(LabelShortening, AFormIsReadableWithAPieceOfThreeCharacters)
{
    const struct {
        const char* shown;
        bool readable;
    } cases[] = {
        {"phase", true},          {"y", true},        {"e...t", false},      {"...1", false},
        {"...1...", false},       {"x_f...ase", true}, {"...s_1", true},      {"...er_1.ex...", true},
        {"\xc3\xa9t\xc3\xa9...x", true}, {"\xc3\xa9t...x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Readable(c.shown), c.readable) << c.shown;
}

TEST(LabelShortening, NamesNoFormTellsApartAreLeftOut)
{
    // Room for 6 characters: "...1..." does not fit, so the second and
    // later are marked; the first stays.
    const ShortenedNames shown = ShortenedApart(Cylinders(3), 36, Fixed);
    EXPECT_TRUE(shown.apart[0]);
    EXPECT_FALSE(shown.apart[1]);
    EXPECT_FALSE(shown.apart[2]);
}

}  // namespace
