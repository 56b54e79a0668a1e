#pragma once

/** Marks a function whose loops vectorise to be compiled twice, for the baseline
    instruction set and for AVX2, with the better one chosen when the plug-in loads. AVX2
    only widens the vectors: without FMA the arithmetic, and so every result, is the same. */
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__APPLE__)
#define KORRIN_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
#define KORRIN_VECTOR_CLONES
#endif
