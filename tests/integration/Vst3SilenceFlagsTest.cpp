// The output silence flags of each block, which hosts use to skip work downstream: the bit of a channel is
// set exactly when that channel's block is all zeros, whatever the host left in the field.
#include <random>

#include "Vst3TestSupport.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

using namespace Steinberg;
using namespace kelvo::test;

namespace {
constexpr Vst::ParamID kMix = 1;

template <typename T>
void RunBlocks(Vst3Plugin& plug, int32 sampleSize)
{
  // Silence, then noise on the left only, then on both, then silence again; Mix 0 gives the dry signal
  // after the latency, so each channel's silence starts and ends at a known block.
  constexpr int kFrames = 256;
  const int pattern[] = {0, 0, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<T> in[2], out[2];
  T* inPtrs[2];
  T* outPtrs[2];
  for (int c = 0; c < 2; ++c)
  {
    in[c].resize(kFrames);
    out[c].resize(kFrames);
    inPtrs[c] = in[c].data();
    outPtrs[c] = out[c].data();
  }
  Vst::AudioBusBuffers inBus{}, outBus{};
  inBus.numChannels = outBus.numChannels = 2;
  if constexpr (sizeof(T) == sizeof(float))
  {
    inBus.channelBuffers32 = inPtrs;
    outBus.channelBuffers32 = outPtrs;
  }
  else
  {
    inBus.channelBuffers64 = inPtrs;
    outBus.channelBuffers64 = outPtrs;
  }
  ParameterChanges changes;
  changes.Add(kMix, 0, 0.);

  std::mt19937_64 rng(5);
  bool seen[4] = {};
  int block = 0;
  for (const int active : pattern)
  {
    const auto noise = kelvo_test::Noise<float>(kFrames, static_cast<unsigned>(block + 1), 0.5f);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < kFrames; ++i)
        in[c][static_cast<size_t>(i)] = (active >> c) & 1 ? static_cast<T>(noise[static_cast<size_t>(i)]) : T(0);

    Vst::ProcessData data{};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = sampleSize;
    data.numSamples = kFrames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = block == 0 ? &changes : nullptr;
    inBus.silenceFlags = static_cast<uint64>(~active & 3);
    outBus.silenceFlags = rng(); // whatever the host left there
    ASSERT_EQ(kResultOk, plug.Processor()->process(data));

    uint64 expected = 0;
    for (int c = 0; c < 2; ++c)
    {
      bool silent = true;
      for (const T s : out[c])
        silent = silent && s == T(0);
      if (silent)
        expected |= uint64(1) << c;
    }
    EXPECT_EQ(expected, outBus.silenceFlags) << "block " << block;
    seen[expected] = true;
    ++block;
  }
  EXPECT_TRUE(seen[0] && seen[2] && seen[3]) << "the run covered silent, half silent and sounding blocks";
}
} // namespace

TEST(Vst3SilenceFlags, SetExactlyForTheSilentOutputChannels)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  {
    SCOPED_TRACE("32-bit");
    auto driver = MakeRunningDriver(*module, 44100., 256, false);
    ASSERT_TRUE(driver);
    RunBlocks<float>(*driver->Plugin(), Vst::kSample32);
  }
  {
    SCOPED_TRACE("64-bit");
    auto driver = MakeRunningDriver(*module, 44100., 256, true);
    ASSERT_TRUE(driver);
    RunBlocks<double>(*driver->Plugin(), Vst::kSample64);
  }
}
