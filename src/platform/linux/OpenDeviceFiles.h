#pragma once

#include <span>
#include <string>
#include <vector>

namespace wisp {

// The descriptors this process holds open on files whose paths start with one of
// `prefixes` (read from /proc/self/fd), in descriptor order. SDL reads a pad only when
// pumped and does not hand out its device files; waiting on them lets the loop sleep until
// a pad really has news.
std::vector<int> openDeviceFiles(std::span<const std::string> prefixes);

// Where Linux pads live: event devices, the old joystick devices, and raw HID devices.
std::span<const std::string> padDevicePrefixes();

} // namespace wisp
