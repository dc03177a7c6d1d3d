// Kernel entry points of the 32-bit band-limited reader. Like the FFT, one template is compiled for
// several instruction sets (ResampleScalar.cpp, ResampleSse2.cpp, ResampleAvx2.cpp) and picked once.
#pragma once

#include <cstdint>

#include "../fft/FftKernels.h"

namespace signalsmith {
namespace stretch {
namespace resample {

struct Table
{
  const float* rows;   // (phases + 1) rows of taps weights: row p for the offset p / phases
  const float* slopes; // phases rows: row p + 1 minus row p
  int phases;
  int halfTaps; // taps on each side of the read position; taps = 2 * halfTaps, a multiple of 8
};

/** A read position in fixed point: whole samples and a 64-bit binary fraction, so that stepping by the
 *  transposition factor is exact integer arithmetic and a run gives the same samples however it is cut. */
struct Position
{
  int64_t whole = 0;
  uint64_t fraction = 0; // units of 2^-64 sample
};

/** Fraction as a double in [0, 1). */
inline double fractionOf(uint64_t fraction) { return static_cast<double>(fraction) * 0x1p-64; }

/** Advances by step, carrying the fraction into the whole part. */
inline void advance(Position& position, const Position& step)
{
  const uint64_t before = position.fraction;
  position.fraction += step.fraction;
  position.whole += step.whole + (position.fraction < before ? 1 : 0);
}

/** out[i] = x read at fraction + i * step (exactly as advance() steps), i < count, where x points at the position's
 *  whole sample. Reads from halfTaps - 1 samples before the first position to halfTaps after the last. */
using RunFunction = void (*)(const Table& table, const float* x, uint64_t fraction, Position step, int count,
                             float* out);

RunFunction selectRun(fft::Isa isa = fft::Isa::best);

extern const RunFunction scalarRun;
extern const RunFunction sse2Run; // only linked on x86
extern const RunFunction avx2Run; // only linked on x86

}
}
} // namespace signalsmith::stretch::resample
