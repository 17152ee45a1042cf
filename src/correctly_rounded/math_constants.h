// Written by tools/make_math_tables.c; do not edit.
#pragma once
#include <cstdint>

#include "double_double.h"

namespace kelvra::math::tables {

// pi/256 in pieces: a whole number of steps below 2^31 times each of the
// first two near pieces is exact, below 2^36 each of the first three far ones.
inline constexpr double near_step_pieces[3] = {0x1.921fb8p-7, -0x1.5dde98p-30, 0x1.8469898cc517p-55};
inline constexpr double far_step_pieces[4] = {0x1.922p-7, -0x1.2aefp-25, 0x1.68c2p-46, 0x1.a62633145c06ep-65};
// log10(2)/512 in two pieces: a whole number below 2^20 times the first is exact.
inline constexpr double power_step_pieces[2] = {0x1.3441350ap-11, -0x1.0c0219dc1da99p-48};
inline constexpr DoubleDouble power_steps_per_decade = {0x1.a934f0979a371p+10, 0x1.7f2495fb7fa6dp-44};
inline constexpr DoubleDouble ln_ten = {0x1.26bb1bbb55516p+1, -0x1.f48ad494ea3e9p-53};
inline constexpr DoubleDouble sine_step = {0x1.921fb54442d18p-7, 0x1.1a62633145c07p-61};
inline constexpr DoubleDouble steps_per_radian = {0x1.45f306dc9c883p+6, -0x1.6b01ec5417056p-48};
inline constexpr DoubleDouble ln_two = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
inline constexpr DoubleDouble log2_ten = {0x1.a934f0979a371p+1, 0x1.7f2495fb7fa6dp-53};
inline constexpr DoubleDouble inverse_ln_ten = {0x1.bcb7b1526e50ep-2, 0x1.95355baaafad3p-57};

// 1/n! for n = 0..15.
inline constexpr DoubleDouble inverse_factorials[16] = {
    {0x1p+0, 0x0p+0},
    {0x1p+0, 0x0p+0},
    {0x1p-1, 0x0p+0},
    {0x1.5555555555555p-3, 0x1.5555555555555p-57},
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65},
    {0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-73},
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc6cp-73},
    {0x1.27e4fb7789f5cp-22, 0x1.cbbc05b4fa99ap-76},
    {0x1.ae64567f544e4p-26, -0x1.c062e06d1f209p-80},
    {0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83},
    {0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87},
    {0x1.93974a8c07c9dp-37, 0x1.05d6f8a2efd1fp-92},
    {0x1.ae7f3e733b81fp-41, 0x1.1d8656b0ee8cbp-97},
};

// 2/pi in binary, 32 digits to a word, most significant first: enough for
// the reduction of the largest double.
inline constexpr uint32_t two_over_pi_bits[40] = {
    0xa2f9836eu, 0x4e441529u, 0xfc2757d1u, 0xf534ddc0u, 0xdb629599u, 0x3c439041u,
    0xfe5163abu, 0xdebbc561u, 0xb7246e3au, 0x424dd2e0u, 0x06492eeau, 0x09d1921cu,
    0xfe1deb1cu, 0xb129a73eu, 0xe88235f5u, 0x2ebb4484u, 0xe99c7026u, 0xb45f7e41u,
    0x3991d639u, 0x835339f4u, 0x9c845f8bu, 0xbdf9283bu, 0x1ff897ffu, 0xde05980fu,
    0xef2f118bu, 0x5a0a6d1fu, 0x6d367ecfu, 0x27cb09b7u, 0x4f463f66u, 0x9e5fea2du,
    0x7527bac7u, 0xebe5f17bu, 0x3d0739f7u, 0x8a5292eau, 0x6bfb5fb1u, 0x1f8d5d08u,
    0x56033046u, 0xfc7b6babu, 0xf0cfbc20u, 0x9af4361du};

}  // namespace kelvra::math::tables
