// AVX2 + FMA reader: 8 floats wide. Compiled with -mavx2 -mfma; only called when the CPU has both.
#if defined(__x86_64__) || defined(__i386__)
  #if defined(__GNUC__) && !defined(__clang__) && !defined(__AVX2__)
    // Where the build did not pass -mavx2 -mfma (a cross toolchain naming its processor differently), ask GCC here.
    #pragma GCC target("avx2,fma")
  #endif
  #include <cmath>
  #include <immintrin.h>

  #include "ResampleKernels.h"
  #include "ResampleKernels.inl"

namespace signalsmith {
namespace stretch {
namespace resample {

namespace {
struct Avx2Vec
{
  using T = __m256;
  static constexpr int width = 8;
  static T load(const float* p) { return _mm256_loadu_ps(p); }
  static T set1(float v) { return _mm256_set1_ps(v); }
  static T fmadd(T a, T b, T c) { return _mm256_fmadd_ps(a, b, c); }
  static float sum(T a)
  {
    const __m128 half = _mm_add_ps(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1));
    const __m128 pairs = _mm_add_ps(half, _mm_movehl_ps(half, half));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
  }
};
} // namespace

const RunFunction avx2Run = &run<Avx2Vec>;

}
}
} // namespace signalsmith::stretch::resample
#endif
