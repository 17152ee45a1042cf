#pragma once
// What each exported call returns when it fails as a whole: the status its
// declaration in kelvra.h gives for a file that cannot be opened or a device
// that cannot be had. The guard around each call reports an exception so,
// and on Linux the exported front reports so an engine it could not load.
#include <cstdint>

namespace kelvra::boundary::failure {

constexpr int32_t openwav = -1;
constexpr int32_t savewav16 = 0;
constexpr int32_t stopplay = 0;
constexpr int32_t Playfile = 0;
constexpr int32_t playmono = 0;
constexpr int32_t playstero = 0;
constexpr int32_t recording = 3;  // as when the device cannot be had
constexpr int32_t Recordflie = 0;

}  // namespace kelvra::boundary::failure
