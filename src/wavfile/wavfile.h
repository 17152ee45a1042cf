#pragma once
#include <cstdint>
#include <cstdio>

namespace kelvra::wav {

int32_t read_file(const char* filename, int32_t* channels, int32_t* samplerate, int32_t* frames,
                  int32_t maxframes, int16_t* left, int16_t* right);

int32_t save_file(const char* filename, int32_t channels, int32_t samplerate, int32_t frames,
                  const int16_t* left, const int16_t* right);

// Writes header and samples to a stream opened for writing and closes it.
// Returns 1 when every byte was written and the close succeeded, else 0.
int32_t write_stream(std::FILE* file, int32_t channels, int32_t samplerate, int32_t frames,
                     const int16_t* left, const int16_t* right);

// Whether a file of these dimensions has a header that tells the truth.
bool can_describe(int32_t channels, int32_t frames);

}  // namespace kelvra::wav
