// Engine state that has become non-finite, however it got there, does not stay so: a filter channel whose history is
// not finite starts again from silence at the next block, and a delay line passes a bad sample on once and is then
// overwritten with what the generated voices take. Finite history carries on untouched.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "KELVOTestAccess.h"
#include "TestSignals.h"

namespace {
constexpr int kBlock = 256;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Instance
{
  Instance() : plug(static_cast<KELVO*>(iplug::MakePlug(iplug::InstanceInfo()))), access(*plug)
  {
    for (int i = 0; i < kNumParams; ++i)
      plug->OnParamChange(i);
    plug->SetUpProcessing(48000.0, kBlock);
  }

  /** Processes the input in blocks of kBlock frames from frame start on, into out. */
  void Run(const std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out, size_t start, size_t end)
  {
    for (size_t pos = start; pos < end; pos += kBlock)
    {
      double* i[2] = {const_cast<double*>(in[0].data()) + pos, const_cast<double*>(in[1].data()) + pos};
      double* o[2] = {out[0].data() + pos, out[1].data() + pos};
      plug->ProcessBlock(i, o, kBlock);
    }
  }

  std::unique_ptr<KELVO> plug;
  KELVOTestAccess access;
};

struct Damage
{
  const char* what;
  int channel; // the output channel whose path holds the damaged state
  std::function<void(KELVOTestAccess&)> apply;
  bool passesOnce; // a delay line hands the bad sample on once before it is overwritten
};

const Damage kDamages[] = {
  {"low-cut filter history of the left channel is NaN", 0,
   [](KELVOTestAccess& a) {
     a.MutableHighpass().SetHistory(0, {kNaN, 0.f, kNaN, 0.f});
   },
   false},
  {"high-cut filter history of the right channel is infinite", 1,
   [](KELVOTestAccess& a) {
     a.MutableLowpass().SetHistory(1, {0.f, kInf, 0.f, -kInf});
   },
   false},
  {"left delay line holds NaN", 0, [](KELVOTestAccess& a) { a.DelayLine(0).assign(a.DelayLine(0).size(), kNaN); },
   true},
  {"right delay line holds an infinity", 1,
   [](KELVOTestAccess& a) { a.DelayLine(1)[a.DelayLine(1).size() / 2] = kInf; }, true},
};
} // namespace

TEST(NonFiniteState, DamagedStateRecoversAndTheOtherChannelCarriesOn)
{
  const size_t n = 48 * kBlock, damageAt = 16 * kBlock;
  const std::vector<std::vector<double>> in = {kelvo_test::Noise<double>(n, 41), kelvo_test::Noise<double>(n, 42)};
  for (const Damage& damage : kDamages)
  {
    SCOPED_TRACE(damage.what);
    Instance damaged, twin;
    std::vector<std::vector<double>> out(2, std::vector<double>(n)), twinOut = out;
    damaged.Run(in, out, 0, damageAt);
    damage.apply(damaged.access);
    damaged.Run(in, out, damageAt, n);
    twin.Run(in, twinOut, 0, n);

    const size_t other = 1 - static_cast<size_t>(damage.channel);
    EXPECT_EQ(out[other], twinOut[other]) << "the undamaged channel";
    // A filter is cleared before the next sample it filters; a delay line's bad samples leave it within one line's
    // length and are cleared out of the filters with the block after.
    const size_t finiteFrom =
      damageAt + (damage.passesOnce ? static_cast<size_t>(damaged.access.DelayLineSize()) + 2 * kBlock : 0);
    const auto& damagedOut = out[static_cast<size_t>(damage.channel)];
    size_t firstBad = finiteFrom;
    while (firstBad < n && std::isfinite(damagedOut[firstBad]))
      ++firstBad;
    EXPECT_EQ(firstBad, n) << "not finite from frame " << firstBad << " on (finite expected from " << finiteFrom << ")";
  }
}
