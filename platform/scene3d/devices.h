#pragma once
// The list of render devices the scene picks from, and the check of the
// installed graphics level. On this system the devices are the renderer
// back ends and the level is fixed; both stay injectable for tests.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene3d/export.h"

namespace scene3d {

using DeviceGuid = std::array<std::uint8_t, 16>;

struct D3DDeviceInfo {
    DeviceGuid guid{};
    std::string name, description;
    std::uint32_t renderBitDepths = 0;  // flags of BitDepthFlag
    int hardware = 0;                   // 1: a hardware device with a colour model
    int mono = 0;                       // 1: the mono (ramp) colour model
};

// The flag of a screen depth in renderBitDepths: 1: 0x4000, 2: 0x2000,
// 4: 0x1000, 8: 0x800, 16: 0x400, 24: 0x200, 32: 0x100; others 0.
KVX_SCENE3D_API std::uint32_t BitDepthFlag(int bitsPerPixel);

enum class EnumerationStatus { Ok, CreateFailed, QueryFailed, EnumerateFailed };
using DeviceEnumerator = std::function<EnumerationStatus(std::vector<D3DDeviceInfo>&)>;
// The back ends of this system: the Mesa renderer (software, 16/24/32 bits).
KVX_SCENE3D_API EnumerationStatus EnumerateBackEnds(std::vector<D3DDeviceInfo>& out);

class KVX_SCENE3D_API D3DDeviceList {
public:
    // 1 with the devices in four classes (hardware colour, hardware mono,
    // software colour, software mono; enumeration order within each); 0
    // after an error message when the enumeration fails.
    int EnumerateDevices(const DeviceEnumerator& enumerate = EnumerateBackEnds);
    // Tries, in order, each device that renders the screen depth; the first
    // that create accepts becomes the chosen one. 1 on success, else 0.
    int CreateDevice(int screenBitsPerPixel, const std::function<bool(const D3DDeviceInfo&)>& create);
    const std::vector<D3DDeviceInfo>& Devices() const { return devices_; }
    const std::optional<DeviceGuid>& Chosen() const { return chosen_; }

private:
    std::vector<D3DDeviceInfo> devices_;
    std::optional<DeviceGuid> chosen_;
};

// The installed level (0, 1, 2, 3, 5, 6, 7, 8); this system answers 7.
using LevelProbe = std::function<int()>;
// 1 when the installed level is at least required; text gets the probe's
// sentence ("DirectX 7 is installed", "No DirectX installed", ...).
KVX_SCENE3D_API int CheckDirectXVersion(int required, std::string& text, const LevelProbe& probe = {});

}  // namespace scene3d
