#pragma once

// For the few per-sample helpers of the filter kernels that must inline into every template
// instance of a sample loop even when the compiler's unit-growth limits would stop it.
#if defined(_MSC_VER)
#define VANTOREL_ALWAYS_INLINE __forceinline
#else
#define VANTOREL_ALWAYS_INLINE inline __attribute__ ((always_inline))
#endif

// A lambda's noexcept with GNU attributes: gcc takes the attributes after noexcept, clang only
// before it.
#if defined(__clang__)
#define VANTOREL_NOEXCEPT_WITH(attributes) attributes noexcept
#else
#define VANTOREL_NOEXCEPT_WITH(attributes) noexcept attributes
#endif
