#pragma once

/** Marks a function whose loops vectorise to be compiled twice, for the baseline
    instruction set and for AVX2, with the better one chosen when the plug-in loads. AVX2
    only widens the vectors: without FMA the arithmetic, and so every result, is the same.
    Sanitizer and fuzzing builds leave it out (KORRIN_NO_VECTOR_CLONES): the load-time choice
    runs before their runtimes start, and under ThreadSanitizer it crashes. Windows has no
    load-time resolver (ifunc) for the choice: its build keeps the baseline. */
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__APPLE__) && !defined(_WIN32) &&               \
    !defined(KORRIN_NO_VECTOR_CLONES)
#define KORRIN_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
#define KORRIN_VECTOR_CLONES
#endif
