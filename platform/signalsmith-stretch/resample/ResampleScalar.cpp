// Scalar reader (any CPU) and the run-time choice of instruction set.
#include <cmath>

#include "ResampleKernels.h"
#include "ResampleKernels.inl"

namespace signalsmith {
namespace stretch {
namespace resample {

namespace {
// Width 8 matches the AVX2 reader; since taps is a multiple of 8, each load takes a whole group of
// taps.
struct ScalarVec
{
  // Eight independent lanes keep the dependency chains short even without vector registers.
  struct T
  {
    float lane[8];
  };
  static constexpr int width = 8;
  static T load(const float* p)
  {
    T t;
    for (int k = 0; k < 8; ++k)
      t.lane[k] = p[k];
    return t;
  }
  static T set1(float v)
  {
    T t;
    for (float& lane : t.lane)
      lane = v;
    return t;
  }
  // c arrives by value, and the updated copy is returned. Each lane multiplies and then adds.
  static T fmadd(T a, T b, T c)
  {
    for (int k = 0; k < 8; ++k)
      c.lane[k] += a.lane[k] * b.lane[k];
    return c;
  }
  // Adds in pairs, a tree three levels deep, instead of a running sum.
  static float sum(T a)
  {
    return ((a.lane[0] + a.lane[1]) + (a.lane[2] + a.lane[3])) + ((a.lane[4] + a.lane[5]) + (a.lane[6] + a.lane[7]));
  }
};
} // namespace

const RunFunction scalarRun = &run<ScalarVec>;

// Falls back to the widest supported set as buildPlan does, but without its size checks. Off x86,
// only scalarRun can be returned.
RunFunction selectRun(fft::Isa isa)
{
  if (isa == fft::Isa::best || !fft::isaSupported(isa))
    isa = fft::isaSupported(fft::Isa::avx2)   ? fft::Isa::avx2
          : fft::isaSupported(fft::Isa::sse2) ? fft::Isa::sse2
                                              : fft::Isa::scalar;
#if defined(__x86_64__) || defined(__i386__)
  if (isa == fft::Isa::avx2)
    return avx2Run;
  if (isa == fft::Isa::sse2)
    return sse2Run;
#endif
  return scalarRun;
}

}
}
} // namespace signalsmith::stretch::resample
