#include "argument_reduction.h"

namespace kelvra::math {
namespace {

constexpr int product_limbs = 10;  // 53-bit significand times 256 bits of 2/pi

// Bits pos to pos + 31 of the product, least significant limb first.
uint32_t bits_at(const uint32_t* product, int pos) {
    const int limb = pos / 32, shift = pos % 32;
    const uint64_t low = limb < product_limbs ? product[limb] : 0;
    const uint64_t high = limb + 1 < product_limbs ? product[limb + 1] : 0;
    return static_cast<uint32_t>((low | high << 32) >> shift);
}

}  // namespace

ReducedArgument reduce_accurately(double x) {
    // x = m 2^e with m a whole number, and x 256/pi = m 2^(e+7) (2/pi).
    const uint64_t bits = bits_of(x);
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int e = static_cast<int>(bits >> 52) - 1075;
    // Words of 2/pi before the first add whole multiples of 512 steps: a
    // full turn, so they are left out.
    const int first = e >= 2 ? (e - 2) / 32 : 0;
    uint32_t product[product_limbs] = {};
    const uint32_t m_parts[2] = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
    for (int i = 0; i < 8; ++i) {
        const uint64_t word = tables::two_over_pi_bits[first + 7 - i];
        uint64_t carry = 0;
        for (int j = 0; j < 2; ++j) {
            const uint64_t sum = word * m_parts[j] + product[i + j] + carry;
            product[i + j] = static_cast<uint32_t>(sum);
            carry = sum >> 32;
        }
        for (int j = i + 2; carry != 0 && j < product_limbs; ++j) {
            const uint64_t sum = product[j] + carry;
            product[j] = static_cast<uint32_t>(sum);
            carry = sum >> 32;
        }
    }
    // The binary point of the product lies this many bits up: at least 216,
    // so 192 bits of fraction are at hand.
    const int point = 32 * (first + 8) - 7 - e;
    uint32_t steps = bits_at(product, point);
    uint32_t fraction[6];
    for (int i = 0; i < 6; ++i) fraction[i] = bits_at(product, point - 32 * (i + 1));
    // Round to the nearest step: a fraction of a half or more is the next
    // step less the complement.
    double sign = 1.0;
    if (fraction[0] & 0x80000000u) {
        ++steps;
        sign = -1.0;
        uint32_t carry = 1;
        for (int i = 5; i >= 0; --i) {
            const uint64_t sum = uint64_t{static_cast<uint32_t>(~fraction[i])} + carry;
            fraction[i] = static_cast<uint32_t>(sum);
            carry = static_cast<uint32_t>(sum >> 32);
        }
    }
    DoubleDouble turns{0.0, 0.0};
    double weight = 0x1p-192;
    for (int i = 5; i >= 0; --i, weight *= 0x1p32) turns = add(turns, {fraction[i] * weight, 0.0});
    const DoubleDouble r = multiply(turns, tables::sine_step);
    return {steps, {sign * r.hi, sign * r.lo}, 0.0};
}

}  // namespace kelvra::math
