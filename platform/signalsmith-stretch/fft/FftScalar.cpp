// Scalar kernels (any CPU) and the plan builder with its run-time choice of instruction set.
#include <cmath>

#include "FftKernels.h"
#include "FftKernels.inl"

namespace signalsmith {
namespace stretch {
namespace fft {

namespace {
// Adapter that runs the templated FFT kernels one float at a time: width 1, so every vector
// operation acts on a single value.
struct ScalarVec
{
  using T = float;
  static constexpr int width = 1;
  static T load(const float* p) { return *p; }
  static void store(float* p, T v) { *p = v; }
  static T set1(float v) { return v; }
  static T add(T a, T b) { return a + b; }
  static T sub(T a, T b) { return a - b; }
  static T mul(T a, T b) { return a * b; }
  // Written as an ordinary multiply and add rather than a call to a fused operation.
  static T fmadd(T a, T b, T c) { return a * b + c; }
  static T fmsub(T a, T b, T c) { return a * b - c; }
  // With one lane, reversing the lane order changes nothing.
  static T reverse(T a) { return a; }
  static void deinterleave(const float* x, T& even, T& odd)
  {
    even = x[0];
    odd = x[1];
  }
  static void interleave(float* x, T even, T odd)
  {
    x[0] = even;
    x[1] = odd;
  }
  // Scatters the four butterfly outputs for element u to the places the stride-s layout needs. For
  // example, s = 4 and u = 6 give base = 2 + 16 = 18, so it writes 18, 22, 26 and 30; s = 1 gives
  // base = 4u, the same block the SSE2 transpose writes.
  static void storeGroups(int s, float* y, int u, T o0, T o1, T o2, T o3)
  {
    const int base = u % s + 4 * s * (u / s);
    y[base] = o0;
    y[base + s] = o1;
    y[base + 2 * s] = o2;
    y[base + 3 * s] = o3;
  }
};
} // namespace

const Kernels scalarKernels = {&realForward<ScalarVec>, &realInverse<ScalarVec>};

// Isa::best and scalar are always runnable. On x86, the CPU is queried at run time; elsewhere,
// both vector sets report false, so the choice falls back to scalar.
bool isaSupported(Isa isa)
{
  switch (isa)
  {
    case Isa::best:
    case Isa::scalar:
      return true;
#if defined(__x86_64__) || defined(__i386__)
    case Isa::sse2:
      return __builtin_cpu_supports("sse2");
    case Isa::avx2:
      // The AVX2 kernels use fused multiply-add, so both features are required.
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    case Isa::sse2:
    case Isa::avx2:
      return false;
#endif
  }
  // Reached only for a value outside the listed enumerators.
  return false;
}

void buildPlan(Plan& plan, int size, Isa isa)
{
  plan.size = size;
  const int half = size / 2;

  // The vector kernels need at least two full vectors per quarter of the half-size transform.
  if (isa == Isa::best || !isaSupported(isa))
    isa = isaSupported(Isa::avx2) ? Isa::avx2 : isaSupported(Isa::sse2) ? Isa::sse2 : Isa::scalar;
  // For example, size 64 gives half 32, below 64, so AVX2 drops to SSE2; size 32 gives half 16,
  // which leaves only scalar.
  if (isa == Isa::avx2 && half < 64)
    isa = isaSupported(Isa::sse2) ? Isa::sse2 : Isa::scalar;
  if (isa == Isa::sse2 && half < 32)
    isa = Isa::scalar;
  plan.isa = isa;
#if defined(__x86_64__) || defined(__i386__)
  plan.kernels = isa == Isa::avx2 ? &avx2Kernels : isa == Isa::sse2 ? &sse2Kernels : &scalarKernels;
#else
  plan.kernels = &scalarKernels;
#endif

  // Cleared so that calling buildPlan again replaces the tables instead of appending to them.
  plan.stages.clear();
  plan.twiddles.clear();
  int n = half;
  int stride = 1;
  // n * stride stays equal to half. For half = 128, the stages are (n 128, stride 1), (32, 4) and
  // (8, 16), and the loop ends at n = 2.
  for (; n >= 4; n /= 4, stride *= 4)
  {
    Stage stage;
    stage.stride = stride;
    stage.groups = n / 4;
    // Strides below the widest vector are processed per element, so their twiddles are repeated.
    stage.expanded = stride < 8;
    // groups * stride equals half / 4, so an expanded stage has one entry per element. For
    // example, half 128 with stride 4 gives 32 entries, and i = 13 maps to group p = 3.
    stage.length = static_cast<size_t>(stage.expanded ? half / 4 : stage.groups);
    stage.offset = plan.twiddles.size();
    plan.twiddles.resize(stage.offset + 6 * stage.length);
    // The pointer is taken after resize, which may move the storage.
    float* w = plan.twiddles.data() + stage.offset;
    for (size_t i = 0; i < stage.length; ++i)
    {
      const int p = stage.expanded ? static_cast<int>(i) / stride : static_cast<int>(i);
      for (int j = 1; j <= 3; ++j)
      {
        // Twiddle j for group p is e^{-2 pi i j p / n}.
        const double phase = -2.0 * kPi * j * p / n;
        w[static_cast<size_t>(2 * (j - 1)) * stage.length + i] = static_cast<float>(std::cos(phase));
        w[static_cast<size_t>(2 * (j - 1) + 1) * stage.length + i] = static_cast<float>(std::sin(phase));
      }
    }
    plan.stages.push_back(stage);
  }
  // n ends at 2 when half is twice a power of four, which leaves one radix-2 pass; otherwise it
  // reaches 1.
  plan.finalRadix2 = (n == 2);

  // For size 256, this is 64 + 1 + 8 = 73 entries. The loop fills every entry, so the padding
  // holds continued twiddle values, not zeros.
  const size_t realCount = static_cast<size_t>(size / 4 + 1 + 8);
  plan.realTwiddleRe.assign(realCount, 0.0f);
  plan.realTwiddleIm.assign(realCount, 0.0f);
  for (size_t k = 0; k < realCount; ++k)
  {
    const double phase = -2.0 * kPi * static_cast<double>(k) / size;
    plan.realTwiddleRe[k] = static_cast<float>(std::cos(phase));
    plan.realTwiddleIm[k] = static_cast<float>(std::sin(phase));
  }
}

}
}
} // namespace signalsmith::stretch::fft
