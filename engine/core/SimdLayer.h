#pragma once

// The one place the engine meets the processor's vector units.
//
// A build for x86 with GCC or Clang holds wide (AVX2) kernels beside the plain ones: each is
// compiled with VANTOREL_WIDE (VANTOREL_WIDE_LAMBDA for a lambda inside one) and called only where
// wideSimdAvailable() says the processor has AVX2, so the same binary runs on a processor without
// it, on the plain kernels. A build for any other processor holds the plain kernels alone
// (VANTOREL_WIDE_BUILD is 0 there). Four-lane SSE2 kernels need no check: every x86-64 processor
// has SSE2 (VANTOREL_SSE2_BUILD).
//
// The kernels reach the vector units only through the small types below (namespace simd): F4 and
// I4 (four floats or ints, SSE2), and in the wide build F8, I8 and D4 (eight floats or ints, four
// doubles; AVX2). Each operation is exactly one instruction's intrinsic, so a kernel written with
// them renders the same bits as one written with the intrinsics. The wide operations carry the
// AVX2 target themselves and are always inlined: using one outside a VANTOREL_WIDE function fails
// to compile instead of running AVX2 code on a processor without it. There is no fused
// multiply-add here on purpose: the kernels' results must not depend on the processor.
// Operators and most functions are found from their arguments; the templates (shuffle,
// pickHalves, the shifts, laneBits), the halves' functions (low, high, combine, ...) and blend
// are written with simd:: so that they never meet a local of the same name. The raw register is v, for the rare
// place that needs it (an empty asm that pins a value in a register takes "+x" (x.v)).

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

#include <cstdint>

namespace vantorel
{
// Whether the wide kernels may run here: probed once, one answer for the whole program.
bool wideSimdAvailable() noexcept;

namespace simd
{
// One line per operation, as a table.
// clang-format off
#define VANTOREL_SIMD_PLAIN inline __attribute__ ((always_inline))
#define VANTOREL_SIMD_WIDE inline __attribute__ ((target ("avx2"), always_inline))

#if VANTOREL_SSE2_BUILD || VANTOREL_WIDE_BUILD
struct I4;

// Four floats.
struct F4
{
    __m128 v;

    static VANTOREL_SIMD_PLAIN F4 load (const float* p) noexcept { return { _mm_load_ps (p) }; }
    static VANTOREL_SIMD_PLAIN F4 loadu (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    static VANTOREL_SIMD_PLAIN F4 splat (float x) noexcept { return { _mm_set1_ps (x) }; }
    static VANTOREL_SIMD_PLAIN F4 zero() noexcept { return { _mm_setzero_ps() }; }
    // Lanes 0..3 in the order given.
    static VANTOREL_SIMD_PLAIN F4 setr (float a, float b, float c, float d) noexcept
    {
        return { _mm_setr_ps (a, b, c, d) };
    }
    // x in lane 0, zero in the others.
    static VANTOREL_SIMD_PLAIN F4 single (float x) noexcept { return { _mm_set_ss (x) }; }

    VANTOREL_SIMD_PLAIN void store (float* p) const noexcept { _mm_store_ps (p, v); }
    VANTOREL_SIMD_PLAIN void storeu (float* p) const noexcept { _mm_storeu_ps (p, v); }
    VANTOREL_SIMD_PLAIN void storeFirst (float* p) const noexcept { _mm_store_ss (p, v); }
    VANTOREL_SIMD_PLAIN float first() const noexcept { return _mm_cvtss_f32 (v); }
    VANTOREL_SIMD_PLAIN I4 asInts() const noexcept;
};

// Four 32-bit ints.
struct I4
{
    __m128i v;

    static VANTOREL_SIMD_PLAIN I4 loadu (const void* p) noexcept
    {
        return { _mm_loadu_si128 (static_cast<const __m128i*> (p)) };
    }
    static VANTOREL_SIMD_PLAIN I4 splat (int x) noexcept { return { _mm_set1_epi32 (x) }; }
    static VANTOREL_SIMD_PLAIN I4 zero() noexcept { return { _mm_setzero_si128() }; }
    static VANTOREL_SIMD_PLAIN I4 setr (int a, int b, int c, int d) noexcept
    {
        return { _mm_setr_epi32 (a, b, c, d) };
    }

    VANTOREL_SIMD_PLAIN void storeu (void* p) const noexcept { _mm_storeu_si128 (static_cast<__m128i*> (p), v); }
    VANTOREL_SIMD_PLAIN F4 asFloats() const noexcept { return { _mm_castsi128_ps (v) }; }
};

VANTOREL_SIMD_PLAIN I4 F4::asInts() const noexcept { return { _mm_castps_si128 (v) }; }

VANTOREL_SIMD_PLAIN F4 operator+ (F4 a, F4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN F4 operator- (F4 a, F4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN F4 operator* (F4 a, F4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN F4 operator/ (F4 a, F4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN F4 operator& (F4 a, F4 b) noexcept { return { _mm_and_ps (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN F4 operator| (F4 a, F4 b) noexcept { return { _mm_or_ps (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN F4 operator^ (F4 a, F4 b) noexcept { return { _mm_xor_ps (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN F4& operator+= (F4& a, F4 b) noexcept { return a = a + b; }
VANTOREL_SIMD_PLAIN F4& operator-= (F4& a, F4 b) noexcept { return a = a - b; }
VANTOREL_SIMD_PLAIN F4& operator*= (F4& a, F4 b) noexcept { return a = a * b; }
VANTOREL_SIMD_PLAIN F4& operator&= (F4& a, F4 b) noexcept { return a = a & b; }
VANTOREL_SIMD_PLAIN F4& operator|= (F4& a, F4 b) noexcept { return a = a | b; }
// (not mask) and x
VANTOREL_SIMD_PLAIN F4 andNot (F4 mask, F4 x) noexcept { return { _mm_andnot_ps (mask.v, x.v) }; }
// The instructions' own rule: where either lane is NaN, the second operand.
VANTOREL_SIMD_PLAIN F4 min (F4 a, F4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN F4 max (F4 a, F4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN F4 sqrt (F4 a) noexcept { return { _mm_sqrt_ps (a.v) }; }

// Compares give all-ones lanes where they hold.
VANTOREL_SIMD_PLAIN F4 operator== (F4 a, F4 b) noexcept { return { _mm_cmpeq_ps (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN F4 operator!= (F4 a, F4 b) noexcept { return { _mm_cmpneq_ps (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN F4 operator< (F4 a, F4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN F4 operator<= (F4 a, F4 b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN F4 operator> (F4 a, F4 b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN F4 operator>= (F4 a, F4 b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }
// Not (a <= b): also true where either lane is NaN.
VANTOREL_SIMD_PLAIN F4 notLessEqual (F4 a, F4 b) noexcept { return { _mm_cmpnle_ps (a.v, b.v) }; }
// The lanes' sign bits, lane 0 in bit 0.
VANTOREL_SIMD_PLAIN int movemask (F4 a) noexcept { return _mm_movemask_ps (a.v); }

// Lane 0 of a + b, lanes 1..3 of a.
VANTOREL_SIMD_PLAIN F4 addFirst (F4 a, F4 b) noexcept { return { _mm_add_ss (a.v, b.v) }; }
// Lanes a0 b0 a1 b1 and a2 b2 a3 b3.
VANTOREL_SIMD_PLAIN F4 unpackLow (F4 a, F4 b) noexcept { return { _mm_unpacklo_ps (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN F4 unpackHigh (F4 a, F4 b) noexcept { return { _mm_unpackhi_ps (a.v, b.v) }; }
// Lanes b2 b3 a2 a3.
VANTOREL_SIMD_PLAIN F4 moveHighToLow (F4 a, F4 b) noexcept { return { _mm_movehl_ps (a.v, b.v) }; }
// Lanes a[L0] a[L1] b[L2] b[L3].
template <int L0, int L1, int L2, int L3>
VANTOREL_SIMD_PLAIN F4 shuffle (F4 a, F4 b) noexcept
{
    static_assert (L0 >= 0 && L0 < 4 && L1 >= 0 && L1 < 4 && L2 >= 0 && L2 < 4 && L3 >= 0 && L3 < 4);
    return { _mm_shuffle_ps (a.v, b.v, (L3 << 6) | (L2 << 4) | (L1 << 2) | L0) };
}
// Where mask's sign bit is set, b, else a (SSE4.1: wide kernels only).
VANTOREL_SIMD_WIDE F4 blend (F4 a, F4 b, F4 mask) noexcept { return { _mm_blendv_ps (a.v, b.v, mask.v) }; }
// Lane L's bits as an int (SSE4.1: wide kernels only).
template <int L>
VANTOREL_SIMD_WIDE int laneBits (F4 a) noexcept
{
    static_assert (L >= 0 && L < 4);
    return _mm_extract_ps (a.v, L);
}

// Rows to columns: afterwards r0 holds the old lanes 0 of r0..r3, r1 the lanes 1, and so on.
VANTOREL_SIMD_PLAIN void transpose (F4& r0, F4& r1, F4& r2, F4& r3) noexcept
{
    _MM_TRANSPOSE4_PS (r0.v, r1.v, r2.v, r3.v);
}

VANTOREL_SIMD_PLAIN I4 operator+ (I4 a, I4 b) noexcept { return { _mm_add_epi32 (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN I4 operator- (I4 a, I4 b) noexcept { return { _mm_sub_epi32 (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN I4 operator& (I4 a, I4 b) noexcept { return { _mm_and_si128 (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN I4 operator| (I4 a, I4 b) noexcept { return { _mm_or_si128 (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN I4 operator^ (I4 a, I4 b) noexcept { return { _mm_xor_si128 (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN I4 operator== (I4 a, I4 b) noexcept { return { _mm_cmpeq_epi32 (a.v, b.v) }; }
VANTOREL_SIMD_PLAIN I4 operator> (I4 a, I4 b) noexcept { return { _mm_cmpgt_epi32 (a.v, b.v) }; }
template <int N>
VANTOREL_SIMD_PLAIN I4 shiftLeft (I4 a) noexcept
{
    return { _mm_slli_epi32 (a.v, N) };
}
template <int N>
VANTOREL_SIMD_PLAIN I4 shiftRightLogical (I4 a) noexcept
{
    return { _mm_srli_epi32 (a.v, N) };
}
template <int N>
VANTOREL_SIMD_PLAIN I4 shiftRightArithmetic (I4 a) noexcept
{
    return { _mm_srai_epi32 (a.v, N) };
}
VANTOREL_SIMD_PLAIN int movemaskBytes (I4 a) noexcept { return _mm_movemask_epi8 (a.v); }

// Conversions: ints to floats, and floats to ints rounded toward zero.
VANTOREL_SIMD_PLAIN F4 toFloats (I4 a) noexcept { return { _mm_cvtepi32_ps (a.v) }; }
VANTOREL_SIMD_PLAIN I4 truncateToInts (F4 a) noexcept { return { _mm_cvttps_epi32 (a.v) }; }
#endif // VANTOREL_SSE2_BUILD || VANTOREL_WIDE_BUILD

#if VANTOREL_WIDE_BUILD
struct I8;
struct D4;

// Eight floats.
struct F8
{
    __m256 v;

    static VANTOREL_SIMD_WIDE F8 load (const float* p) noexcept { return { _mm256_load_ps (p) }; }
    static VANTOREL_SIMD_WIDE F8 loadu (const float* p) noexcept { return { _mm256_loadu_ps (p) }; }
    static VANTOREL_SIMD_WIDE F8 splat (float x) noexcept { return { _mm256_set1_ps (x) }; }
    // *p in every lane, read straight from memory.
    static VANTOREL_SIMD_WIDE F8 broadcast (const float* p) noexcept { return { _mm256_broadcast_ss (p) }; }
    // The four floats at p in both halves.
    static VANTOREL_SIMD_WIDE F8 broadcastFour (const float* p) noexcept
    {
        return { _mm256_broadcast_ps (reinterpret_cast<const __m128*> (p)) };
    }
    static VANTOREL_SIMD_WIDE F8 zero() noexcept { return { _mm256_setzero_ps() }; }
    static VANTOREL_SIMD_WIDE F8 setr (float a, float b, float c, float d, float e, float f, float g,
                                      float h) noexcept
    {
        return { _mm256_setr_ps (a, b, c, d, e, f, g, h) };
    }

    VANTOREL_SIMD_WIDE void store (float* p) const noexcept { _mm256_store_ps (p, v); }
    VANTOREL_SIMD_WIDE void storeu (float* p) const noexcept { _mm256_storeu_ps (p, v); }
    // Stores the lanes whose mask lane has its sign bit set; the others' memory is not touched.
    VANTOREL_SIMD_WIDE void storeMasked (float* p, I8 mask) const noexcept;
    VANTOREL_SIMD_WIDE float first() const noexcept { return _mm256_cvtss_f32 (v); }
    VANTOREL_SIMD_WIDE I8 asInts() const noexcept;
};

// Eight 32-bit ints (or four 64-bit ones, through the operations named 64).
struct I8
{
    __m256i v;

    static VANTOREL_SIMD_WIDE I8 loadu (const void* p) noexcept
    {
        return { _mm256_loadu_si256 (static_cast<const __m256i*> (p)) };
    }
    static VANTOREL_SIMD_WIDE I8 splat (int x) noexcept { return { _mm256_set1_epi32 (x) }; }
    static VANTOREL_SIMD_WIDE I8 splat64 (std::int64_t x) noexcept { return { _mm256_set1_epi64x (x) }; }
    static VANTOREL_SIMD_WIDE I8 zero() noexcept { return { _mm256_setzero_si256() }; }
    static VANTOREL_SIMD_WIDE I8 setr (int a, int b, int c, int d, int e, int f, int g, int h) noexcept
    {
        return { _mm256_setr_epi32 (a, b, c, d, e, f, g, h) };
    }
    // 64-bit lanes 0..3 in the order given.
    static VANTOREL_SIMD_WIDE I8 setr64 (std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) noexcept
    {
        return { _mm256_set_epi64x (d, c, b, a) };
    }

    VANTOREL_SIMD_WIDE void storeu (void* p) const noexcept { _mm256_storeu_si256 (static_cast<__m256i*> (p), v); }
    VANTOREL_SIMD_WIDE F8 asFloats() const noexcept { return { _mm256_castsi256_ps (v) }; }
    VANTOREL_SIMD_WIDE D4 asDoubles() const noexcept;
};

// Four doubles.
struct D4
{
    __m256d v;

    static VANTOREL_SIMD_WIDE D4 load (const double* p) noexcept { return { _mm256_load_pd (p) }; }
    static VANTOREL_SIMD_WIDE D4 loadu (const double* p) noexcept { return { _mm256_loadu_pd (p) }; }
    static VANTOREL_SIMD_WIDE D4 splat (double x) noexcept { return { _mm256_set1_pd (x) }; }
    static VANTOREL_SIMD_WIDE D4 zero() noexcept { return { _mm256_setzero_pd() }; }
    static VANTOREL_SIMD_WIDE D4 setr (double a, double b, double c, double d) noexcept
    {
        return { _mm256_set_pd (d, c, b, a) };
    }

    VANTOREL_SIMD_WIDE void store (double* p) const noexcept { _mm256_store_pd (p, v); }
    VANTOREL_SIMD_WIDE void storeu (double* p) const noexcept { _mm256_storeu_pd (p, v); }
    VANTOREL_SIMD_WIDE double first() const noexcept { return _mm256_cvtsd_f64 (v); }
};

VANTOREL_SIMD_WIDE void F8::storeMasked (float* p, I8 mask) const noexcept { _mm256_maskstore_ps (p, mask.v, v); }
VANTOREL_SIMD_WIDE I8 F8::asInts() const noexcept { return { _mm256_castps_si256 (v) }; }
VANTOREL_SIMD_WIDE D4 I8::asDoubles() const noexcept { return { _mm256_castsi256_pd (v) }; }

VANTOREL_SIMD_WIDE F8 operator+ (F8 a, F8 b) noexcept { return { _mm256_add_ps (a.v, b.v) }; }
VANTOREL_SIMD_WIDE F8 operator- (F8 a, F8 b) noexcept { return { _mm256_sub_ps (a.v, b.v) }; }
VANTOREL_SIMD_WIDE F8 operator* (F8 a, F8 b) noexcept { return { _mm256_mul_ps (a.v, b.v) }; }
VANTOREL_SIMD_WIDE F8 operator/ (F8 a, F8 b) noexcept { return { _mm256_div_ps (a.v, b.v) }; }
VANTOREL_SIMD_WIDE F8 operator& (F8 a, F8 b) noexcept { return { _mm256_and_ps (a.v, b.v) }; }
VANTOREL_SIMD_WIDE F8 operator| (F8 a, F8 b) noexcept { return { _mm256_or_ps (a.v, b.v) }; }
VANTOREL_SIMD_WIDE F8 operator^ (F8 a, F8 b) noexcept { return { _mm256_xor_ps (a.v, b.v) }; }
VANTOREL_SIMD_WIDE F8& operator+= (F8& a, F8 b) noexcept { return a = a + b; }
VANTOREL_SIMD_WIDE F8& operator-= (F8& a, F8 b) noexcept { return a = a - b; }
VANTOREL_SIMD_WIDE F8& operator*= (F8& a, F8 b) noexcept { return a = a * b; }
VANTOREL_SIMD_WIDE F8& operator&= (F8& a, F8 b) noexcept { return a = a & b; }
VANTOREL_SIMD_WIDE F8& operator|= (F8& a, F8 b) noexcept { return a = a | b; }
VANTOREL_SIMD_WIDE F8 andNot (F8 mask, F8 x) noexcept { return { _mm256_andnot_ps (mask.v, x.v) }; }
VANTOREL_SIMD_WIDE F8 min (F8 a, F8 b) noexcept { return { _mm256_min_ps (a.v, b.v) }; }
VANTOREL_SIMD_WIDE F8 max (F8 a, F8 b) noexcept { return { _mm256_max_ps (a.v, b.v) }; }
VANTOREL_SIMD_WIDE F8 sqrt (F8 a) noexcept { return { _mm256_sqrt_ps (a.v) }; }
// Ordered compares (false where a lane is NaN), except != which holds there.
VANTOREL_SIMD_WIDE F8 operator== (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_EQ_OQ) }; }
VANTOREL_SIMD_WIDE F8 operator!= (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_NEQ_UQ) }; }
VANTOREL_SIMD_WIDE F8 operator< (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_LT_OQ) }; }
VANTOREL_SIMD_WIDE F8 operator<= (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_LE_OQ) }; }
VANTOREL_SIMD_WIDE F8 operator> (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GT_OQ) }; }
VANTOREL_SIMD_WIDE F8 operator>= (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GE_OQ) }; }
VANTOREL_SIMD_WIDE int movemask (F8 a) noexcept { return _mm256_movemask_ps (a.v); }
VANTOREL_SIMD_WIDE F8 blend (F8 a, F8 b, F8 mask) noexcept { return { _mm256_blendv_ps (a.v, b.v, mask.v) }; }
// Pairwise sums within each half: a0+a1 a2+a3 b0+b1 b2+b3, then the same of the upper halves.
VANTOREL_SIMD_WIDE F8 horizontalAdd (F8 a, F8 b) noexcept { return { _mm256_hadd_ps (a.v, b.v) }; }
// Within each half: a0 b0 a1 b1 (low) and a2 b2 a3 b3 (high).
VANTOREL_SIMD_WIDE F8 unpackLow (F8 a, F8 b) noexcept { return { _mm256_unpacklo_ps (a.v, b.v) }; }
VANTOREL_SIMD_WIDE F8 unpackHigh (F8 a, F8 b) noexcept { return { _mm256_unpackhi_ps (a.v, b.v) }; }
// Within each half: a[L0] a[L1] b[L2] b[L3].
template <int L0, int L1, int L2, int L3>
VANTOREL_SIMD_WIDE F8 shuffle (F8 a, F8 b) noexcept
{
    static_assert (L0 >= 0 && L0 < 4 && L1 >= 0 && L1 < 4 && L2 >= 0 && L2 < 4 && L3 >= 0 && L3 < 4);
    return { _mm256_shuffle_ps (a.v, b.v, (L3 << 6) | (L2 << 4) | (L1 << 2) | L0) };
}
// Halves chosen from a's and b's: 0 a's low half, 1 a's high, 2 b's low, 3 b's high.
template <int LowHalf, int HighHalf>
VANTOREL_SIMD_WIDE F8 pickHalves (F8 a, F8 b) noexcept
{
    static_assert (LowHalf >= 0 && LowHalf < 4 && HighHalf >= 0 && HighHalf < 4);
    return { _mm256_permute2f128_ps (a.v, b.v, LowHalf | (HighHalf << 4)) };
}
VANTOREL_SIMD_WIDE F4 low (F8 a) noexcept { return { _mm256_castps256_ps128 (a.v) }; }
VANTOREL_SIMD_WIDE F4 high (F8 a) noexcept { return { _mm256_extractf128_ps (a.v, 1) }; }
VANTOREL_SIMD_WIDE F8 combine (F4 low, F4 high) noexcept
{
    return { _mm256_insertf128_ps (_mm256_castps128_ps256 (low.v), high.v, 1) };
}
// a's low half below, high above.
VANTOREL_SIMD_WIDE F8 replaceHigh (F8 a, F4 high) noexcept { return { _mm256_insertf128_ps (a.v, high.v, 1) }; }
// a's lanes below, zeros above.
VANTOREL_SIMD_WIDE F8 zeroExtend (F4 a) noexcept { return { _mm256_zextps128_ps256 (a.v) }; }

VANTOREL_SIMD_WIDE I8 operator+ (I8 a, I8 b) noexcept { return { _mm256_add_epi32 (a.v, b.v) }; }
VANTOREL_SIMD_WIDE I8 operator- (I8 a, I8 b) noexcept { return { _mm256_sub_epi32 (a.v, b.v) }; }
VANTOREL_SIMD_WIDE I8 operator& (I8 a, I8 b) noexcept { return { _mm256_and_si256 (a.v, b.v) }; }
VANTOREL_SIMD_WIDE I8 operator| (I8 a, I8 b) noexcept { return { _mm256_or_si256 (a.v, b.v) }; }
VANTOREL_SIMD_WIDE I8 operator^ (I8 a, I8 b) noexcept { return { _mm256_xor_si256 (a.v, b.v) }; }
VANTOREL_SIMD_WIDE I8 operator> (I8 a, I8 b) noexcept { return { _mm256_cmpgt_epi32 (a.v, b.v) }; }
VANTOREL_SIMD_WIDE I8 operator== (I8 a, I8 b) noexcept { return { _mm256_cmpeq_epi32 (a.v, b.v) }; }
VANTOREL_SIMD_WIDE I8 min (I8 a, I8 b) noexcept { return { _mm256_min_epi32 (a.v, b.v) }; }
VANTOREL_SIMD_WIDE I8 max (I8 a, I8 b) noexcept { return { _mm256_max_epi32 (a.v, b.v) }; }
VANTOREL_SIMD_WIDE I8 add64 (I8 a, I8 b) noexcept { return { _mm256_add_epi64 (a.v, b.v) }; }
// The low 32 bits of each lane's product, as unsigned 32-bit arithmetic wraps.
VANTOREL_SIMD_WIDE I8 multiplyLow (I8 a, I8 b) noexcept { return { _mm256_mullo_epi32 (a.v, b.v) }; }
// In 64-bit lanes: the full product of the low 32 bits of a's and b's, unsigned.
VANTOREL_SIMD_WIDE I8 multiplyLowHalves64 (I8 a, I8 b) noexcept { return { _mm256_mul_epu32 (a.v, b.v) }; }
// Products of neighbouring 16-bit lanes, summed into 32-bit lanes.
VANTOREL_SIMD_WIDE I8 multiplyAddPairs (I8 a, I8 b) noexcept { return { _mm256_madd_epi16 (a.v, b.v) }; }
template <int N>
VANTOREL_SIMD_WIDE I8 shiftLeft (I8 a) noexcept
{
    return { _mm256_slli_epi32 (a.v, N) };
}
template <int N>
VANTOREL_SIMD_WIDE I8 shiftRightLogical (I8 a) noexcept
{
    return { _mm256_srli_epi32 (a.v, N) };
}
template <int N>
VANTOREL_SIMD_WIDE I8 shiftRightArithmetic (I8 a) noexcept
{
    return { _mm256_srai_epi32 (a.v, N) };
}
template <int N>
VANTOREL_SIMD_WIDE I8 shiftLeft64 (I8 a) noexcept
{
    return { _mm256_slli_epi64 (a.v, N) };
}
template <int N>
VANTOREL_SIMD_WIDE I8 shiftRightLogical64 (I8 a) noexcept
{
    return { _mm256_srli_epi64 (a.v, N) };
}
VANTOREL_SIMD_WIDE int movemaskBytes (I8 a) noexcept { return _mm256_movemask_epi8 (a.v); }
// Whether a & b is zero in every bit.
VANTOREL_SIMD_WIDE bool noCommonBits (I8 a, I8 b) noexcept { return _mm256_testz_si256 (a.v, b.v) != 0; }

VANTOREL_SIMD_WIDE F8 toFloats (I8 a) noexcept { return { _mm256_cvtepi32_ps (a.v) }; }
VANTOREL_SIMD_WIDE I8 truncateToInts (F8 a) noexcept { return { _mm256_cvttps_epi32 (a.v) }; }
// base[index] in each lane, the eight floats read one by one.
VANTOREL_SIMD_WIDE F8 gather (const float* base, I8 index) noexcept { return { _mm256_i32gather_ps (base, index.v, 4) }; }

VANTOREL_SIMD_WIDE D4 operator+ (D4 a, D4 b) noexcept { return { _mm256_add_pd (a.v, b.v) }; }
VANTOREL_SIMD_WIDE D4 operator- (D4 a, D4 b) noexcept { return { _mm256_sub_pd (a.v, b.v) }; }
VANTOREL_SIMD_WIDE D4 operator* (D4 a, D4 b) noexcept { return { _mm256_mul_pd (a.v, b.v) }; }
VANTOREL_SIMD_WIDE D4 operator/ (D4 a, D4 b) noexcept { return { _mm256_div_pd (a.v, b.v) }; }
VANTOREL_SIMD_WIDE D4 operator& (D4 a, D4 b) noexcept { return { _mm256_and_pd (a.v, b.v) }; }
VANTOREL_SIMD_WIDE D4 operator| (D4 a, D4 b) noexcept { return { _mm256_or_pd (a.v, b.v) }; }
VANTOREL_SIMD_WIDE D4& operator+= (D4& a, D4 b) noexcept { return a = a + b; }
VANTOREL_SIMD_WIDE D4 operator< (D4 a, D4 b) noexcept { return { _mm256_cmp_pd (a.v, b.v, _CMP_LT_OQ) }; }
VANTOREL_SIMD_WIDE D4 operator>= (D4 a, D4 b) noexcept { return { _mm256_cmp_pd (a.v, b.v, _CMP_GE_OQ) }; }
VANTOREL_SIMD_WIDE D4 operator> (D4 a, D4 b) noexcept { return { _mm256_cmp_pd (a.v, b.v, _CMP_GT_OQ) }; }
VANTOREL_SIMD_WIDE D4 floor (D4 a) noexcept { return { _mm256_floor_pd (a.v) }; }
VANTOREL_SIMD_WIDE D4 blend (D4 a, D4 b, D4 mask) noexcept { return { _mm256_blendv_pd (a.v, b.v, mask.v) }; }
VANTOREL_SIMD_WIDE int movemask (D4 a) noexcept { return _mm256_movemask_pd (a.v); }
VANTOREL_SIMD_WIDE F4 toFloats (D4 a) noexcept { return { _mm256_cvtpd_ps (a.v) }; }
VANTOREL_SIMD_WIDE D4 toDoubles (F4 a) noexcept { return { _mm256_cvtps_pd (a.v) }; }
#endif // VANTOREL_WIDE_BUILD

// clang-format on
#undef VANTOREL_SIMD_PLAIN
#undef VANTOREL_SIMD_WIDE
} // namespace simd
} // namespace vantorel
