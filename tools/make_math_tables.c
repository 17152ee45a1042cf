/* Writes the constants and tables of the DLL's own sine, power of ten and
   base-10 logarithm, each value rounded from a 1,600-bit MPFR value: the
   constants as a header, so that the compiler sees them, the tables apart.
     cc -O2 tools/make_math_tables.c -lmpfr -lgmp -o make_math_tables
     ./make_math_tables src/correctly_rounded/math_constants.h src/correctly_rounded/math_tables.cpp */
#include <gmp.h>
#include <mpfr.h>
#include <stdio.h>

enum {
    precision = 1600,
    sine_steps = 512,      /* steps of pi/256 around the circle */
    power_steps = 512,     /* steps of 1/512 in the exponent of two */
    two_over_pi_words = 40,
    factorials = 16
};

static mpfr_t value, part, rest, pi;

/* value rounded to a double, then what is left of it rounded again. */
static void print_split(const char* indent, const char* end) {
    const double hi = mpfr_get_d(value, MPFR_RNDN);
    mpfr_sub_d(rest, value, hi, MPFR_RNDN);
    printf("%s{%a, %a}%s", indent, hi, mpfr_get_d(rest, MPFR_RNDN), end);
}

/* value as head + rest + tail: a head of 26 significant bits, head + rest
   the double nearest value, and the tail what is left of it. */
static void print_three_parts(const char* end) {
    const double whole = mpfr_get_d(value, MPFR_RNDN);
    mpfr_set_prec(part, 26);
    mpfr_set_d(part, whole, MPFR_RNDN);
    const double head = mpfr_get_d(part, MPFR_RNDN);
    mpfr_set_prec(part, precision);
    mpfr_sub_d(rest, value, whole, MPFR_RNDN);
    printf("%a, %a, %a%s", head, whole - head, mpfr_get_d(rest, MPFR_RNDN), end);
}

/* value as a head of 26 significant bits and the rest. */
static void print_head_and_rest(const char* end) {
    mpfr_set_prec(part, 26);
    mpfr_set(part, value, MPFR_RNDN);
    mpfr_sub(rest, value, part, MPFR_RNDN);
    printf("%a, %a%s", mpfr_get_d(part, MPFR_RNDN), mpfr_get_d(rest, MPFR_RNDN), end);
    mpfr_set_prec(part, precision);
}

/* pi/256 in count pieces, all but the last of bits significant bits. */
static void print_pieces(const char* name, int bits, int count) {
    int i;
    printf("inline constexpr double %s[%d] = {", name, count);
    mpfr_div_2ui(rest, pi, 8, MPFR_RNDN);
    for (i = 0; i < count; ++i) {
        mpfr_set_prec(part, i + 1 < count ? bits : 53);
        mpfr_set(part, rest, MPFR_RNDN);
        mpfr_sub(rest, rest, part, MPFR_RNDN);
        printf("%a%s", mpfr_get_d(part, MPFR_RNDN), i + 1 < count ? ", " : "};\n");
    }
    mpfr_set_prec(part, precision);
}

static void print_constant(const char* name) {
    printf("inline constexpr DoubleDouble %s = ", name);
    print_split("", ";\n");
}

int main(int argc, char** argv) {
    mpz_t bits, word;
    int i, j;

    mpfr_inits2(precision, value, part, rest, pi, (mpfr_ptr)0);
    mpz_inits(bits, word, (mpz_ptr)0);
    mpfr_const_pi(pi, MPFR_RNDN);

    if (argc != 3 || !freopen(argv[1], "w", stdout)) return 2;
    printf("// Written by tools/make_math_tables.c; do not edit.\n#pragma once\n#include <cstdint>\n\n");
    printf("#include \"double_double.h\"\n\nnamespace kelvra::math::tables {\n\n");

    /* pi/256 in pieces whose products with a whole number below 2^31 (22
       significant bits) or below 2^36 (17 bits) are exact, and a last piece
       of 53 bits. */
    printf("// pi/256 in pieces: a whole number of steps below 2^31 times each of the\n"
           "// first two near pieces is exact, below 2^36 each of the first three far ones.\n");
    print_pieces("near_step_pieces", 22, 3);
    print_pieces("far_step_pieces", 17, 4);

    /* log10(2)/512 in two pieces: a whole number below 2^20 times the first,
       of 33 significant bits, is exact. */
    printf("// log10(2)/512 in two pieces: a whole number below 2^20 times the first is exact.\n");
    printf("inline constexpr double power_step_pieces[2] = {");
    mpfr_set_ui(rest, 2, MPFR_RNDN);
    mpfr_log10(rest, rest, MPFR_RNDN);
    mpfr_div_2ui(rest, rest, 9, MPFR_RNDN);
    mpfr_set_prec(part, 33);
    mpfr_set(part, rest, MPFR_RNDN);
    mpfr_sub(rest, rest, part, MPFR_RNDN);
    printf("%a, %a};\n", mpfr_get_d(part, MPFR_RNDN), mpfr_get_d(rest, MPFR_RNDN));
    mpfr_set_prec(part, precision);
    mpfr_set_ui(value, 10, MPFR_RNDN);
    mpfr_log2(value, value, MPFR_RNDN);
    mpfr_mul_2ui(value, value, 9, MPFR_RNDN);
    print_constant("power_steps_per_decade");
    mpfr_set_ui(value, 10, MPFR_RNDN);
    mpfr_log(value, value, MPFR_RNDN);
    print_constant("ln_ten");

    mpfr_div_2ui(value, pi, 8, MPFR_RNDN);
    print_constant("sine_step");
    mpfr_ui_div(value, 256, pi, MPFR_RNDN);
    print_constant("steps_per_radian");
    mpfr_const_log2(value, MPFR_RNDN);
    print_constant("ln_two");
    mpfr_set_ui(value, 10, MPFR_RNDN);
    mpfr_log2(value, value, MPFR_RNDN);
    print_constant("log2_ten");
    mpfr_set_ui(value, 10, MPFR_RNDN);
    mpfr_log(value, value, MPFR_RNDN);
    mpfr_ui_div(value, 1, value, MPFR_RNDN);
    print_constant("inverse_ln_ten");

    printf("\n// 1/n! for n = 0..%d.\n", factorials - 1);
    printf("inline constexpr DoubleDouble inverse_factorials[%d] = {\n", factorials);
    mpfr_set_ui(value, 1, MPFR_RNDN);
    for (j = 0; j < factorials; ++j) {
        if (j > 0) mpfr_div_ui(value, value, j, MPFR_RNDN);
        print_split("    ", ",\n");
    }
    printf("};\n");

    /* The binary digits of 2/pi, 32 to a word, the first word holding the
       weights 2^-1 to 2^-32. */
    printf("\n// 2/pi in binary, 32 digits to a word, most significant first: enough for\n"
           "// the reduction of the largest double.\n");
    printf("inline constexpr uint32_t two_over_pi_bits[%d] = {", two_over_pi_words);
    mpfr_ui_div(value, 2, pi, MPFR_RNDN);
    mpfr_mul_2ui(value, value, 32 * two_over_pi_words, MPFR_RNDN);
    mpfr_get_z(bits, value, MPFR_RNDZ);
    for (i = 0; i < two_over_pi_words; ++i) {
        mpz_tdiv_q_2exp(word, bits, 32 * (two_over_pi_words - 1 - i));
        mpz_tdiv_r_2exp(word, word, 32);
        printf("%s0x%08lxu%s", i % 6 ? " " : "\n    ", mpz_get_ui(word), i + 1 < two_over_pi_words ? "," : "");
    }
    printf("};\n\n}  // namespace kelvra::math::tables\n");

    if (!freopen(argv[2], "w", stdout)) return 2;
    printf("// Written by tools/make_math_tables.c; do not edit.\n");
    printf("#include \"math_tables.h\"\n\nnamespace kelvra::math::tables {\n");

    /* Per step: its sine and cosine as two doubles each, and the cosine
       again as a head and the rest. */
    printf("\nextern const SineStep sine_steps[%d] = {\n", sine_steps);
    for (j = 0; j < sine_steps; ++j) {
        mpfr_mul_ui(part, pi, j, MPFR_RNDN);
        mpfr_div_2ui(part, part, 8, MPFR_RNDN);
        mpfr_sin(value, part, MPFR_RNDN);
        /* The exact zeros stay zeros. */
        if (j % 256 == 0) mpfr_set_ui(value, 0, MPFR_RNDN);
        print_split("    {", ", ");
        mpfr_mul_ui(part, pi, j, MPFR_RNDN);
        mpfr_div_2ui(part, part, 8, MPFR_RNDN);
        mpfr_cos(value, part, MPFR_RNDN);
        if (j % 256 == 128) mpfr_set_ui(value, 0, MPFR_RNDN);
        print_split("", ", ");
        print_head_and_rest("},\n");
    }
    printf("};\n");

    printf("\nextern const PowerStep powers_of_two[%d] = {\n", power_steps);
    for (j = 0; j < power_steps; ++j) {
        mpfr_set_ui(part, j, MPFR_RNDN);
        mpfr_div_ui(part, part, power_steps, MPFR_RNDN);
        mpfr_exp2(value, part, MPFR_RNDN);
        printf("    {{");
        print_three_parts("}, ");
        /* The same times ln 10: its head and the rest. */
        mpfr_set_ui(rest, 10, MPFR_RNDN);
        mpfr_log(rest, rest, MPFR_RNDN);
        mpfr_mul(value, value, rest, MPFR_RNDN);
        print_head_and_rest("},\n");
    }
    printf("};\n\n}  // namespace kelvra::math::tables\n");
    return 0;
}
