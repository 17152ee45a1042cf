// Placeholder until the ALSA backend lands: every device operation reports
// that no device is available.
#include "platform.h"

namespace kelvra::platform {

int play_sound(const char*, bool) { return 0; }

int wave_input_open(WaveInput**, const WaveFormat&) { return 1; }
int wave_input_prepare(WaveInput*, WaveBuffer*, uint32_t) { return 1; }
int wave_input_add_buffer(WaveInput*, WaveBuffer*, uint32_t) { return 1; }
int wave_input_start(WaveInput*) { return 1; }
uint32_t wave_input_bytes_delivered(WaveInput*, WaveBuffer*) { return 0; }
int wave_input_stop(WaveInput*) { return 1; }
int wave_input_reset(WaveInput*) { return 1; }
int wave_input_close(WaveInput*) { return 1; }

int send_command(const char*, char*, unsigned) { return 1; }

}  // namespace kelvra::platform
