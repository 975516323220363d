#pragma once

// The one place the engine meets the processor's vector units.
//
// A build for x86 with GCC or Clang holds wide (AVX2) kernels beside the plain ones: each is
// compiled with VANTOREL_WIDE (VANTOREL_WIDE_LAMBDA for a lambda inside one) and called only where
// wideSimdAvailable() says the processor has AVX2, so the same binary runs on a processor without
// it, on the plain kernels. A build for any other processor holds the plain kernels alone
// (VANTOREL_WIDE_BUILD is 0 there). Four-lane SSE2 kernels need no check: every x86-64 processor
// has SSE2 (VANTOREL_SSE2_BUILD).

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VANTOREL_WIDE_BUILD 1
#define VANTOREL_WIDE __attribute__ ((target ("avx2")))
#define VANTOREL_WIDE_LAMBDA __attribute__ ((target ("avx2"), always_inline))
#include <immintrin.h>
#else
#define VANTOREL_WIDE_BUILD 0
#define VANTOREL_WIDE
#define VANTOREL_WIDE_LAMBDA
#endif

#if defined(__SSE2__)
#define VANTOREL_SSE2_BUILD 1
#include <emmintrin.h>
#else
#define VANTOREL_SSE2_BUILD 0
#endif

namespace vantorel
{
// Whether the wide kernels may run here: probed once, one answer for the whole program.
bool wideSimdAvailable() noexcept;
} // namespace vantorel
