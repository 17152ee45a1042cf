#ifndef KELVRA_TONE_FREQUENCY_H
#define KELVRA_TONE_FREQUENCY_H
#include <stddef.h>
#include <stdint.h>

/* Frequency in hertz of the tone in `samples`, from its rising zero
   crossings (interpolated), measured between the first and last samples that
   reach a quarter of the peak, so silence around the tone does not count.
   0 when there is no tone (fewer than three crossings). `peak` receives the
   largest magnitude and `span` the samples from the first to the last loud
   one; either may be null. */
double tone_frequency(const int16_t* samples, size_t count, int32_t samplerate, int32_t* peak, size_t* span);

#endif
