#pragma once
// The clocked test device of support/clocked_alsa_device.cpp as ALSA's
// "default": frames move at the stream's rate, one opener at a time, what
// playback got through is appended to a file. The test's build names the
// device's module in KELVRA_CLOCKED_DEVICE.
#include <string>

namespace kelvra::test {

struct ClockedDevice {
    std::string played;    // raw samples the clock played, appended
    std::string captured;  // raw samples capture delivers, then silence
    std::string lock;      // held while the device is open
    long suspend_after = 0;  // capture frames before one suspend; 0: none
    bool resumes_running = true;  // after the suspend: running, or prepared
    long open_delay_ms = 0;   // how late an open answers
    long start_delay_ms = 0;  // how late a start answers
    long close_delay_ms = 0;  // how late a close answers
    long stall_after = 0;     // playback frames before the clock stops for good; 0: never
};

inline std::string clocked_device(const ClockedDevice& d) {
    return "pcm_type.kelvra_clocked { lib \"" KELVRA_CLOCKED_DEVICE "\" }\n"
           "pcm.!default {\n"
           "  type kelvra_clocked\n"
           "  played \"" + d.played + "\"\n"
           "  captured \"" + d.captured + "\"\n"
           "  lock \"" + d.lock + "\"\n"
           "  suspend_after " + std::to_string(d.suspend_after) + "\n"
           "  resume \"" + (d.resumes_running ? "running" : "prepared") + "\"\n"
           "  open_delay_ms " + std::to_string(d.open_delay_ms) + "\n"
           "  start_delay_ms " + std::to_string(d.start_delay_ms) + "\n"
           "  close_delay_ms " + std::to_string(d.close_delay_ms) + "\n"
           "  stall_after " + std::to_string(d.stall_after) + "\n"
           "}\n";
}

}  // namespace kelvra::test
