#pragma once

/* Seconds on a steady clock, from an arbitrary start. */
double wall_seconds(void);
