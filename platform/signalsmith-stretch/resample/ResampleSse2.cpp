// SSE2 reader: 4 floats wide, every x86-64 CPU.
#if defined(__x86_64__) || defined(__i386__)
  #include <cmath>
  #include <emmintrin.h>

  #include "ResampleKernels.h"
  #include "ResampleKernels.inl"

namespace signalsmith {
namespace stretch {
namespace resample {

namespace {
struct Sse2Vec
{
  using T = __m128;
  static constexpr int width = 4;
  static T load(const float* p) { return _mm_loadu_ps(p); }
  static T set1(float v) { return _mm_set1_ps(v); }
  // No fused multiply-add in SSE2, so the product is rounded before the add.
  static T fmadd(T a, T b, T c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
  static float sum(T a)
  {
    // Lanes 0 and 1 become a0 + a2 and a1 + a3, and those two are then added. For a = 1, 2, 3, 4,
    // this gives 4 and 6, then 10.
    const T pairs = _mm_add_ps(a, _mm_movehl_ps(a, a));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
  }
};
} // namespace

const RunFunction sse2Run = &run<Sse2Vec>;

}
}
} // namespace signalsmith::stretch::resample
#endif
