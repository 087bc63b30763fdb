/*
 * Builds an ordered list of render devices and picks the first usable one for a screen depth; it
 * also words the answer about the installed graphics level. EnumerateDevices has to fill the list
 * before CreateDevice can find anything in it. The depth flags link the two, as a device is
 * offered only if its mask holds the screen's bit.
 */
#include "platform/scene3d/devices.h"

#include <algorithm>

#include "platform/scene3d/messages.h"

namespace scene3d {

std::uint32_t BitDepthFlag(int bits)
{
    switch (bits) {
    case 1: return 0x4000;
    case 2: return 0x2000;
    case 4: return 0x1000;
    case 8: return 0x800;
    case 16: return 0x400;
    case 24: return 0x200;
    case 32: return 0x100;
    default: return 0;
    }
}

EnumerationStatus EnumerateBackEnds(std::vector<D3DDeviceInfo>& out)
{
    D3DDeviceInfo mesa;
    mesa.guid = {'k', 'o', 'r', 'v', 'e', 'x', '3', 'd', 'o', 's', 'm', 'e', 's', 'a', 0, 1};
    mesa.name = "Mesa";
    mesa.description = "Software rendering in memory through Mesa";
    mesa.renderBitDepths = BitDepthFlag(16) | BitDepthFlag(24) | BitDepthFlag(32);
    out.push_back(mesa);
    return EnumerationStatus::Ok;
}

int D3DDeviceList::EnumerateDevices(const DeviceEnumerator& enumerate)
{
    // Cleared before enumerating, so a failure leaves neither old devices nor an old choice.
    devices_.clear();
    chosen_.reset();
    std::vector<D3DDeviceInfo> found;
    // An empty enumerator counts as CreateFailed.
    switch (enumerate ? enumerate(found) : EnumerationStatus::CreateFailed) {
    case EnumerationStatus::Ok: break;
    case EnumerationStatus::CreateFailed: D3DPlotErrorMessage("DirectDrawCreate() failed"); return 0;
    case EnumerationStatus::QueryFailed: D3DPlotErrorMessage("d3drm->QueryInterface() failed\n"); return 0;
    case EnumerationStatus::EnumerateFailed: D3DPlotErrorMessage("EnumDevices failed\n"); return 0;
    }
    // Hardware colour ranks 0, hardware mono 1, software colour 2 and software mono 3; the stable
    // sort keeps ties in enumeration order.
    auto rank = [](const D3DDeviceInfo& d) { return (d.hardware ? 0 : 2) + (d.mono ? 1 : 0); };
    std::stable_sort(found.begin(), found.end(),
                     [&](const D3DDeviceInfo& a, const D3DDeviceInfo& b) { return rank(a) < rank(b); });
    devices_ = std::move(found);
    return 1;
}

int D3DDeviceList::CreateDevice(int screenBits, const std::function<bool(const D3DDeviceInfo&)>& create)
{
    chosen_.reset();
    const std::uint32_t flag = BitDepthFlag(screenBits);
    // An unlisted depth such as 15 has flag 0 and fails before any device is tried.
    if (!flag || !create) return 0;
    for (const auto& d : devices_)
        if ((d.renderBitDepths & flag) && create(d)) {
            chosen_ = d.guid;
            return 1;
        }
    return 0;
}

int CheckDirectXVersion(int required, std::string& text, const LevelProbe& probe)
{
    const int level = probe ? probe() : 7;
    switch (level) {
    case 0: text = "No DirectX installed"; return 0;
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8: text = "DirectX " + std::to_string(level) + " is installed"; return required <= level ? 1 : 0;
    // Level 4 also lands here, and the answer is 1 whatever level was required.
    default: text = "Unknown DirectX Installed"; return 1;
    }
}

}  // namespace scene3d
