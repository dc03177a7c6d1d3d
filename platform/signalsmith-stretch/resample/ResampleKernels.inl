// The band-limited reader behind every instruction set: per output sample, the table row for the
// fractional position, linearly interpolated towards the next row, dotted with the input. V is a
// vector traits struct (width, T, load, fmadd, mul, set1, horizontal sum). Included by one source
// file per instruction set; never include it elsewhere.

namespace signalsmith {
namespace stretch {
namespace resample {
namespace {

template <class V>
void run(const Table& table, const float* x, uint64_t fraction, Position step, int count, float* out)
{
  using T = typename V::T;
  const int taps = 2 * table.halfTaps;
  const double phases = table.phases;
  Position position{0, fraction};
  for (int i = 0; i < count; ++i, advance(position, step))
  {
    const double scaled = fractionOf(position.fraction) * phases;
    int row = static_cast<int>(scaled);
    if (row >= table.phases)
      row = table.phases - 1;
    const float mix = static_cast<float>(scaled - row);
    const float* a = table.rows + row * taps;
    const float* d = table.slopes + row * taps;
    const float* in = x + position.whole - table.halfTaps + 1;
    T sumA = V::set1(0.0f), sumD = V::set1(0.0f);
    for (int j = 0; j < taps; j += V::width)
    {
      const T v = V::load(in + j);
      sumA = V::fmadd(V::load(a + j), v, sumA);
      sumD = V::fmadd(V::load(d + j), v, sumD);
    }
    out[i] = V::sum(V::fmadd(V::set1(mix), sumD, sumA));
  }
}

}
}
}
} // namespace signalsmith::stretch::resample::(anonymous)
