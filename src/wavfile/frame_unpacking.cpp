#include "frame_unpacking.h"

namespace kelvra::wav {
namespace {

// The 16-bit view of one sample of `Bytes` bytes: an arithmetic shift right by
// the container's width less 16 keeps the top two bytes, little-endian.
template <unsigned Bytes>
int16_t sample_at(const uint8_t* p) {
    if constexpr (Bytes == 1) {
        return static_cast<int16_t>(p[0] - 128);
    } else {
        return static_cast<int16_t>(p[Bytes - 2] | p[Bytes - 1] << 8);
    }
}

// One loop per layout, with nothing decided per sample, so the compiler can
// vectorise the common ones.
template <unsigned Bytes>
void unpack_mono(const uint8_t* block, std::size_t count, int16_t* left) {
    for (std::size_t i = 0; i < count; ++i) left[i] = sample_at<Bytes>(block + Bytes * i);
}

template <unsigned Bytes>
void unpack_stereo(const uint8_t* block, std::size_t count, int16_t* left, int16_t* right) {
    for (std::size_t i = 0; i < count; ++i) {
        left[i] = sample_at<Bytes>(block + 2 * Bytes * i);
        right[i] = sample_at<Bytes>(block + 2 * Bytes * i + Bytes);
    }
}

// More channels than two: only the first of each frame is kept.
template <unsigned Bytes>
void unpack_first(const uint8_t* block, std::size_t count, std::size_t frame_bytes, int16_t* left) {
    for (std::size_t i = 0; i < count; ++i) left[i] = sample_at<Bytes>(block + frame_bytes * i);
}

template <unsigned Bytes>
void unpack(const uint8_t* block, std::size_t count, const FrameLayout& layout, int16_t* left, int16_t* right) {
    if (layout.channels == 1) {
        unpack_mono<Bytes>(block, count, left);
    } else if (layout.channels == 2) {
        unpack_stereo<Bytes>(block, count, left, right);
    } else {
        unpack_first<Bytes>(block, count, layout.frame_bytes(), left);
    }
}

}  // namespace

void unpack_frames(const uint8_t* block, std::size_t count, const FrameLayout& layout, int16_t* left,
                   int16_t* right) {
    switch (layout.sample_bytes) {
        case 1: return unpack<1>(block, count, layout, left, right);
        case 2: return unpack<2>(block, count, layout, left, right);
        case 3: return unpack<3>(block, count, layout, left, right);
        case 4: return unpack<4>(block, count, layout, left, right);
        default: return;
    }
}

}  // namespace kelvra::wav
