// Device choice by screen depth and class, and the level check's texts.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene3d/devices.h"
#include "platform/scene3d/messages.h"

namespace scene3d {
namespace {

// The id goes into the first guid byte, so the tests can read an order of devices as a list of
// small numbers.
D3DDeviceInfo Device(std::uint8_t id, int hardware, int mono, std::uint32_t depths)
{
    D3DDeviceInfo d;
    d.guid[0] = id;
    d.name = "device " + std::to_string(id);
    d.hardware = hardware;
    d.mono = mono;
    d.renderBitDepths = depths;
    return d;
}

TEST(Devices, ClassesThenDepthThenCreation)
{
    D3DDeviceList list;
    ASSERT_EQ(list.EnumerateDevices([](std::vector<D3DDeviceInfo>& out) {
        // The devices arrive in nearly the reverse of the expected order. Hardware comes before
        // software and, within each, mono 0 before mono 1. Devices 4 and 5 tie on both and keep
        // the order in which they were listed.
        out = {Device(1, 0, 1, 0x200), Device(2, 0, 0, 0x200), Device(3, 1, 1, 0x200),
               Device(4, 1, 0, 0x400), Device(5, 1, 0, 0x200 | 0x100)};
        return EnumerationStatus::Ok;
    }), 1);
    std::vector<int> order;
    for (const auto& d : list.Devices()) order.push_back(d.guid[0]);
    EXPECT_EQ(order, (std::vector<int>{4, 5, 3, 2, 1}));

    std::vector<int> tried;
    // Refusing each device keeps the search going, so tried ends up holding the full list of
    // candidates in order.
    auto refuseAll = [&](const D3DDeviceInfo& d) {
        tried.push_back(d.guid[0]);
        return false;
    };
    // On a 24-bit screen only the devices listing 24 bits are tried.
    EXPECT_EQ(list.CreateDevice(24, refuseAll), 0);
    // Device 4 is missing because 0x400 is its only depth flag, while the other four include
    // 0x200.
    EXPECT_EQ(tried, (std::vector<int>{5, 3, 2, 1}));
    EXPECT_FALSE(list.Chosen());
    EXPECT_EQ(list.CreateDevice(24, [](const D3DDeviceInfo& d) { return d.guid[0] == 2; }), 1);
    ASSERT_TRUE(list.Chosen());
    EXPECT_EQ((*list.Chosen())[0], 2);
    // A depth without a flag fits no device.
    EXPECT_EQ(list.CreateDevice(15, [](const D3DDeviceInfo&) { return true; }), 0);
    // The failed call also drops device 2, chosen by the call before.
    EXPECT_FALSE(list.Chosen());
}

// The callback is a plain function that cannot capture, so the texts go to a variable at namespace
// scope. A test has to clear it before collecting.
std::vector<std::string> errors;
void Collect(const char* text) { errors.push_back(text); }

TEST(Devices, EnumerationFailuresReportTheirStep)
{
    errors.clear();
    SetD3DPlotErrorMessageCallback(Collect);
    D3DDeviceList list;
    const EnumerationStatus failures[] = {EnumerationStatus::CreateFailed, EnumerationStatus::QueryFailed,
                                          EnumerationStatus::EnumerateFailed};
    for (auto f : failures) EXPECT_EQ(list.EnumerateDevices([f](std::vector<D3DDeviceInfo>&) { return f; }), 0);
    // The callback is removed before the ASSERT lines, which leave the test at once on failure and
    // would otherwise keep it installed for later tests.
    SetD3DPlotErrorMessageCallback(nullptr);
    EXPECT_EQ(errors, (std::vector<std::string>{"DirectDrawCreate() failed", "d3drm->QueryInterface() failed\n",
                                                "EnumDevices failed\n"}));
    // The same list recovers after three failures: enumeration without an argument finds one
    // device, which can be created at 32 bits.
    ASSERT_EQ(list.EnumerateDevices(), 1);
    ASSERT_EQ(list.Devices().size(), 1u);
    EXPECT_EQ(list.CreateDevice(32, [](const D3DDeviceInfo&) { return true; }), 1);
}

TEST(Devices, LevelCheckTexts)
{
    struct Case {
        int level, required, result;
        const char* text;
    };
    // The result does not simply compare level with required: level 4 is below 7 yet gives 1 with
    // the unknown text, while 6 and 0 give 0.
    const Case cases[] = {
        {7, 7, 1, "DirectX 7 is installed"}, {6, 7, 0, "DirectX 6 is installed"},
        {0, 7, 0, "No DirectX installed"},   {8, 7, 1, "DirectX 8 is installed"},
        {4, 7, 1, "Unknown DirectX Installed"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(CheckDirectXVersion(c.required, text, [&] { return c.level; }), c.result) << c.level;
        EXPECT_EQ(text, c.text);
    }
    std::string text;
    // Without a level function the check uses its default, which reports 7.
    EXPECT_EQ(CheckDirectXVersion(7, text), 1);
    EXPECT_EQ(text, "DirectX 7 is installed");
}

}  // namespace
}  // namespace scene3d
