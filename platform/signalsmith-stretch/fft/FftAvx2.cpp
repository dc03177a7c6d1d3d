// AVX2 + FMA kernels: 8 floats wide. This file is compiled with -mavx2 -mfma and only called when
// the CPU reports both (see buildPlan).
#if defined(__x86_64__) || defined(__i386__)
  #if defined(__GNUC__) && !defined(__clang__) && !defined(__AVX2__)
    // Where the build did not pass -mavx2 -mfma (a cross toolchain naming its processor differently), ask GCC here.
    #pragma GCC target("avx2,fma")
  #endif
  #include <immintrin.h>

  #include "FftKernels.h"
  #include "FftKernels.inl"

namespace signalsmith {
namespace stretch {
namespace fft {

namespace {
struct Avx2Vec
{
  using T = __m256;
  static constexpr int width = 8;
  static T load(const float* p) { return _mm256_loadu_ps(p); }
  static void store(float* p, T v) { _mm256_storeu_ps(p, v); }
  static T set1(float v) { return _mm256_set1_ps(v); }
  static T add(T a, T b) { return _mm256_add_ps(a, b); }
  static T sub(T a, T b) { return _mm256_sub_ps(a, b); }
  static T mul(T a, T b) { return _mm256_mul_ps(a, b); }
  static T fmadd(T a, T b, T c) { return _mm256_fmadd_ps(a, b, c); }
  static T fmsub(T a, T b, T c) { return _mm256_fmsub_ps(a, b, c); }
  static T reverse(T a) { return _mm256_permutevar8x32_ps(a, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0)); }
  static void deinterleave(const float* x, T& even, T& odd)
  {
    const T a = _mm256_loadu_ps(x), b = _mm256_loadu_ps(x + 8);
    // Within each 128-bit lane, then the 64-bit quarters back into order.
    const T e = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    const T o = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    even = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(e), _MM_SHUFFLE(3, 1, 2, 0)));
    odd = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(o), _MM_SHUFFLE(3, 1, 2, 0)));
  }
  static void interleave(float* x, T even, T odd)
  {
    const T lo = _mm256_unpacklo_ps(even, odd), hi = _mm256_unpackhi_ps(even, odd);
    _mm256_storeu_ps(x, _mm256_permute2f128_ps(lo, hi, 0x20));
    _mm256_storeu_ps(x + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
  }
  // Strides 1 and 4 are narrower than this vector. Stride 1: a 4 x 4 transpose within each 128-bit
  // half, the halves being consecutive groups. Stride 4: each half already is one group of four.
  static void storeGroups(int s, float* y, int u, T o0, T o1, T o2, T o3)
  {
    if (s == 1)
    {
      const T t0 = _mm256_unpacklo_ps(o0, o1), t1 = _mm256_unpacklo_ps(o2, o3);
      const T t2 = _mm256_unpackhi_ps(o0, o1), t3 = _mm256_unpackhi_ps(o2, o3);
      const T r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
      const T r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
      const T r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
      const T r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
      float* out = y + 4 * u;
      _mm256_storeu_ps(out, _mm256_permute2f128_ps(r0, r1, 0x20));
      _mm256_storeu_ps(out + 8, _mm256_permute2f128_ps(r2, r3, 0x20));
      _mm256_storeu_ps(out + 16, _mm256_permute2f128_ps(r0, r1, 0x31));
      _mm256_storeu_ps(out + 24, _mm256_permute2f128_ps(r2, r3, 0x31));
    }
    else
    {
      float* out = y + 4 * u; // u = 4 p: the group p starts at 16 p
      _mm256_storeu_ps(out, _mm256_permute2f128_ps(o0, o1, 0x20));
      _mm256_storeu_ps(out + 8, _mm256_permute2f128_ps(o2, o3, 0x20));
      _mm256_storeu_ps(out + 16, _mm256_permute2f128_ps(o0, o1, 0x31));
      _mm256_storeu_ps(out + 24, _mm256_permute2f128_ps(o2, o3, 0x31));
    }
  }
};
} // namespace

const Kernels avx2Kernels = {&realForward<Avx2Vec>, &realInverse<Avx2Vec>};

}
}
} // namespace signalsmith::stretch::fft
#endif
