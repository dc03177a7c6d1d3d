// Plans and kernel entry points of the 32-bit real FFT. The kernels are one template compiled for
// several instruction sets (FftScalar.cpp, FftSse2.cpp, FftAvx2.cpp); buildPlan picks the best one
// the CPU supports, once, at set-up time.
#pragma once

#include <cstddef>
#include <vector>

namespace signalsmith {
namespace stretch {

/** pi, spelt out: M_PI is not standard C++ and strict-ANSI builds (mingw) leave it undefined. */
constexpr double kPi = 3.14159265358979323846;

namespace fft {

enum class Isa
{
  best,   // what buildPlan selects by default: the widest set this CPU runs
  scalar, // plain C++, any CPU
  sse2,   // 4 floats wide, every x86-64 CPU
  avx2    // 8 floats wide with fused multiply-add
};

struct Plan;

struct Kernels
{
  void (*realForward)(const Plan& plan, const float* time, float* re, float* im, float* workRe, float* workIm,
                      float* work2Re, float* work2Im);
  void (*realInverse)(const Plan& plan, const float* re, const float* im, float* time, float* workRe, float* workIm,
                      float* work2Re, float* work2Im);
};

/** One radix-4 pass of the half-size complex transform: sub-length 4 * quarterLength / stride. */
struct Stage
{
  int stride = 1;        // s: distance between the elements of one butterfly group
  int groups = 1;        // m: number of distinct twiddle triples (sub-length / 4)
  bool expanded = false; // twiddles stored once per element (stride < 8) rather than once per group
  size_t offset = 0;     // start of w1re, w1im, w2re, w2im, w3re, w3im in Plan::twiddles
  size_t length = 0;     // length of each of those six arrays
};

struct Plan
{
  int size = 0; // real transform size
  Isa isa = Isa::scalar;
  const Kernels* kernels = nullptr;
  std::vector<Stage> stages;
  bool finalRadix2 = false;
  std::vector<float> twiddles;
  std::vector<float> realTwiddleRe, realTwiddleIm; // e^{-2 pi i k / size}, k <= size / 4 (+ padding)
};

/** Allocates the tables for a power-of-two size >= 4. Isa::best (or an unsupported set) picks the best available. */
void buildPlan(Plan& plan, int size, Isa isa = Isa::best);

/** Whether this CPU runs the given set. */
bool isaSupported(Isa isa);

extern const Kernels scalarKernels;
extern const Kernels sse2Kernels; // only linked on x86
extern const Kernels avx2Kernels; // only linked on x86

}
}
} // namespace signalsmith::stretch::fft
