#pragma once
#include <cstdint>

namespace kelvra::capture {

int32_t record_buffer(int32_t samplerate, int32_t count, int16_t* buffer);
int32_t record_file(const char* filename, int32_t samplerate, int32_t samples);

// One capture: 2048 samples, of which the first 512 are dropped.
constexpr int32_t capture_samples = 2048;
constexpr int32_t lead_in_samples = 512;
// How long buffer capture waits beyond its timed wait for a late device: a
// PulseAudio monitor may start delivering more than a second late, and a
// frozen server never does, so the caller hears of it within about 2 s.
constexpr uint32_t late_delivery_bound_ms = 2000;
constexpr uint32_t late_delivery_step_ms = 10;

// The time 2048 samples take at `samplerate`, truncated; 0 for a rate of 0.
uint32_t buffer_wait_ms(int32_t samplerate);
// Two seconds of lead plus the length of `samples` at `samplerate`.
uint32_t file_wait_ms(int32_t samplerate, int32_t samples);

// Rates and lengths outside what file capture records become its defaults.
int32_t clamp_file_rate(int32_t samplerate);
int32_t clamp_file_samples(int32_t samples);

}  // namespace kelvra::capture
