/*
 * Makes NOISE_OCTAVES an fbm call or 0, depending on HAVE_NOISE.
 */
#if defined(HAVE_NOISE)
#define NOISE_OCTAVES(p, n) fbm(p, n, 0.5)
#else
#define NOISE_OCTAVES(p, n) 0
#endif
