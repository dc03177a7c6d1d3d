// SSE2 kernels: 4 floats wide, available on every x86-64 CPU.
#if defined(__x86_64__) || defined(__i386__)
  #include <emmintrin.h>

  #include "FftKernels.h"
  #include "FftKernels.inl"

namespace signalsmith {
namespace stretch {
namespace fft {

namespace {
// Four-lane adapter for the FFT kernels, built on SSE and SSE2 intrinsics.
struct Sse2Vec
{
  using T = __m128;
  static constexpr int width = 4;
  static T load(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, T v) { _mm_storeu_ps(p, v); }
  static T set1(float v) { return _mm_set1_ps(v); }
  static T add(T a, T b) { return _mm_add_ps(a, b); }
  static T sub(T a, T b) { return _mm_sub_ps(a, b); }
  static T mul(T a, T b) { return _mm_mul_ps(a, b); }
  // SSE2 has no fused multiply-add, so the product is rounded before the add, unlike the AVX2
  // kernels.
  static T fmadd(T a, T b, T c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
  static T fmsub(T a, T b, T c) { return _mm_sub_ps(_mm_mul_ps(a, b), c); }
  // The selector 0, 1, 2, 3 puts lane 3 first, giving a reversed order.
  static T reverse(T a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 1, 2, 3)); }
  static void deinterleave(const float* x, T& even, T& odd)
  {
    const T a = _mm_loadu_ps(x), b = _mm_loadu_ps(x + 4);
    // From x0..x7, even gets x0, x2, x4, x6 and odd gets x1, x3, x5, x7.
    even = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    odd = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  }
  static void interleave(float* x, T even, T odd)
  {
    // This undoes deinterleave: the low halves give e0, o0, e1, o1 and the high halves give e2,
    // o2, e3, o3.
    _mm_storeu_ps(x, _mm_unpacklo_ps(even, odd));
    _mm_storeu_ps(x + 4, _mm_unpackhi_ps(even, odd));
  }
  // Only stride 1 is narrower than this vector: a 4 x 4 transpose.
  static void storeGroups(int /*s*/, float* y, int u, T o0, T o1, T o2, T o3)
  {
    // Output block k holds lane k of o0..o3, so element u + k lands at 4(u + k), matching the
    // scalar base for s = 1.
    const T t0 = _mm_unpacklo_ps(o0, o1), t1 = _mm_unpacklo_ps(o2, o3);
    const T t2 = _mm_unpackhi_ps(o0, o1), t3 = _mm_unpackhi_ps(o2, o3);
    float* out = y + 4 * u;
    _mm_storeu_ps(out, _mm_movelh_ps(t0, t1));
    _mm_storeu_ps(out + 4, _mm_movehl_ps(t1, t0));
    _mm_storeu_ps(out + 8, _mm_movelh_ps(t2, t3));
    _mm_storeu_ps(out + 12, _mm_movehl_ps(t3, t2));
  }
};
} // namespace

// Instantiates both templates with the four-lane adapter.
const Kernels sse2Kernels = {&realForward<Sse2Vec>, &realInverse<Sse2Vec>};

}
}
} // namespace signalsmith::stretch::fft
#endif
