/* Writes the tables and constants of the DLL's own sine, power of ten and
   base-10 logarithm, each value rounded from a 1,600-bit MPFR value:
     cc -O2 tools/make_math_tables.c -lmpfr -lgmp -o make_math_tables
     ./make_math_tables > src/platform/sse2_math/math_tables.cpp */
#include <gmp.h>
#include <mpfr.h>
#include <stdio.h>

enum {
    precision = 1600,
    sine_steps = 1024,     /* steps of pi/512 around the circle */
    power_steps = 128,     /* steps of 1/128 in the exponent of two */
    two_over_pi_words = 40,
    piece_bits = 17,
    factorials = 16
};

static mpfr_t value, part, rest, pi;

/* value rounded to a double, then what is left of it rounded again. */
static void print_split(const char* indent, const char* end) {
    const double hi = mpfr_get_d(value, MPFR_RNDN);
    mpfr_sub_d(rest, value, hi, MPFR_RNDN);
    printf("%s{%a, %a}%s", indent, hi, mpfr_get_d(rest, MPFR_RNDN), end);
}

static void print_constant(const char* name) {
    printf("extern const DoubleDouble %s = ", name);
    print_split("", ";\n");
}

int main(void) {
    mpz_t bits, word;
    int i, j;

    mpfr_inits2(precision, value, part, rest, pi, (mpfr_ptr)0);
    mpz_inits(bits, word, (mpz_ptr)0);
    mpfr_const_pi(pi, MPFR_RNDN);

    printf("// Written by tools/make_math_tables.c; do not edit.\n");
    printf("#include \"math_tables.h\"\n\nnamespace kelvra::math::tables {\n\n");

    /* pi/512 in four pieces: the first three of 17 significant bits each, so
       that their products with a whole number below 2^36 are exact. */
    printf("extern const double step_pieces[4] = {");
    mpfr_div_2ui(rest, pi, 9, MPFR_RNDN);
    for (i = 0; i < 4; ++i) {
        mpfr_set_prec(part, i < 3 ? piece_bits : 53);
        mpfr_set(part, rest, MPFR_RNDN);
        mpfr_sub(rest, rest, part, MPFR_RNDN);
        printf("%a%s", mpfr_get_d(part, MPFR_RNDN), i < 3 ? ", " : "};\n");
    }
    mpfr_set_prec(part, precision);

    mpfr_div_2ui(value, pi, 9, MPFR_RNDN);
    print_constant("sine_step");
    mpfr_ui_div(value, 512, pi, MPFR_RNDN);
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

    printf("\nextern const DoubleDouble inverse_factorials[%d] = {\n", factorials);
    mpfr_set_ui(value, 1, MPFR_RNDN);
    for (j = 0; j < factorials; ++j) {
        if (j > 0) mpfr_div_ui(value, value, j, MPFR_RNDN);
        print_split("    ", ",\n");
    }
    printf("};\n");

    /* The binary digits of 2/pi, 32 to a word, the first word holding the
       weights 2^-1 to 2^-32. */
    printf("\nextern const uint32_t two_over_pi_bits[%d] = {", two_over_pi_words);
    mpfr_ui_div(value, 2, pi, MPFR_RNDN);
    mpfr_mul_2ui(value, value, 32 * two_over_pi_words, MPFR_RNDN);
    mpfr_get_z(bits, value, MPFR_RNDZ);
    for (i = 0; i < two_over_pi_words; ++i) {
        mpz_tdiv_q_2exp(word, bits, 32 * (two_over_pi_words - 1 - i));
        mpz_tdiv_r_2exp(word, word, 32);
        printf("%s0x%08lxu%s", i % 6 ? " " : "\n    ", mpz_get_ui(word), i + 1 < two_over_pi_words ? "," : "");
    }
    printf("};\n");

    printf("\nextern const DoubleDouble sines[%d] = {\n", sine_steps);
    for (j = 0; j < sine_steps; ++j) {
        mpfr_mul_ui(part, pi, j, MPFR_RNDN);
        mpfr_div_2ui(part, part, 9, MPFR_RNDN);
        mpfr_sin(value, part, MPFR_RNDN);
        /* The exact zeros stay zeros. */
        if (j % 512 == 0) mpfr_set_ui(value, 0, MPFR_RNDN);
        print_split("    ", ",\n");
    }
    printf("};\n");

    printf("\nextern const DoubleDouble powers_of_two[%d] = {\n", power_steps);
    for (j = 0; j < power_steps; ++j) {
        mpfr_set_ui(part, j, MPFR_RNDN);
        mpfr_div_ui(part, part, power_steps, MPFR_RNDN);
        mpfr_exp2(value, part, MPFR_RNDN);
        print_split("    ", ",\n");
    }
    printf("};\n\n}  // namespace kelvra::math::tables\n");
    return 0;
}
