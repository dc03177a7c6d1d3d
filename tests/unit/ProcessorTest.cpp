// The framework's processor: channel-I/O strings, connections, and running blocks over host buffers.
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "IPlugHeadless.h"

namespace {
iplug::Config TestConfig(const char* io)
{
  return iplug::Config(1, 0, io, "T", "T", "T", 0x10000, 1, 2, 0, false, false, false, false, 0, false, 1, 1, 1, 1, 1,
                       1, false, "");
}

// Records what ProcessBlock receives and writes input + 1 to every output.
class ProbePlug : public iplug::IPlugHeadless
{
public:
  // The default "1-2 2-2" gives at most two inputs and two outputs, as the parse test below shows
  // for that string.
  explicit ProbePlug(const char* io = "1-2 2-2") : IPlugHeadless(iplug::InstanceInfo(), TestConfig(io)) {}
  // Output c reads input c when that input exists, otherwise input 0. calls records each block's
  // frame count, which is how the tests see how a host buffer was split.
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    calls.push_back(nFrames);
    for (int c = 0; c < MaxNChannels(iplug::kOutput); ++c)
      for (int i = 0; i < nFrames; ++i)
        outputs[c][i] = inputs[c < MaxNChannels(iplug::kInput) ? c : 0][i] + 1.0;
  }
  std::vector<int> calls;
};
} // namespace

TEST(Processor, ParsesChannelIOStrings)
{
  struct Case
  {
    const char* str;
    int configs, inChans, outChans, inBuses, outBuses;
  };
  // "2.2-2 1-1" has two configurations. Its first has two input buses of two channels each, so the
  // maximum is 4 inputs on 2 buses. An empty string gives no configurations and zero for every
  // count.
  for (const Case& c : {Case{"1-2 2-2", 2, 2, 2, 1, 1}, Case{"2-2", 1, 2, 2, 1, 1}, Case{"2.2-2 1-1", 2, 4, 2, 2, 1},
                        Case{"0-2", 1, 0, 2, 1, 1}, Case{"", 0, 0, 0, 0, 0}})
  {
    std::vector<iplug::IOConfig> configs;
    int nIn, nOut, nInBuses, nOutBuses;
    EXPECT_EQ(iplug::IPlugProcessor::ParseChannelIOStr(c.str, configs, nIn, nOut, nInBuses, nOutBuses), c.configs)
      << c.str;
    EXPECT_EQ(nIn, c.inChans) << c.str;
    EXPECT_EQ(nOut, c.outChans) << c.str;
    EXPECT_EQ(nInBuses, c.inBuses) << c.str;
    EXPECT_EQ(nOutBuses, c.outBuses) << c.str;
  }
  std::vector<iplug::IOConfig> configs;
  int a, b, c, d;
  iplug::IPlugProcessor::ParseChannelIOStr("2.2-2", configs, a, b, c, d);
  // Bus 1 of the first configuration has 2 channels. Bus 2 does not exist, and asking for it gives
  // 0 rather than failing.
  EXPECT_EQ(configs[0].NChansOnBusSAFE(iplug::kInput, 1), 2);
  EXPECT_EQ(configs[0].NChansOnBusSAFE(iplug::kInput, 2), 0);
}

TEST(Processor, ConnectionsAndDefaultLabels)
{
  ProbePlug plug;
  EXPECT_EQ(plug.MaxNChannels(iplug::kInput), 2);
  EXPECT_EQ(plug.NChannelsConnected(iplug::kInput), 2);
  // Disconnects one input channel starting at index 1. Channel 0 stays connected, and index 5,
  // beyond the two channels, reports not connected.
  plug.SetChannelConnections(iplug::kInput, 1, 1, false);
  EXPECT_FALSE(plug.IsChannelConnected(iplug::kInput, 1));
  EXPECT_TRUE(plug.IsChannelConnected(iplug::kInput, 0));
  EXPECT_FALSE(plug.IsChannelConnected(iplug::kInput, 5));
  // The default label counts from one ("Output 2" for index 1), but the custom "%i" format
  // receives 1 for the same index.
  EXPECT_STREQ(plug.GetChannelLabel(iplug::kOutput, 1), "Output 2");
  plug.SetChannelLabel(iplug::kOutput, 1, "Out %i", true);
  EXPECT_STREQ(plug.GetChannelLabel(iplug::kOutput, 1), "Out 1");
  // HasIOConfig(1, 2) matches "1-2". No configuration has two inputs and one output.
  EXPECT_TRUE(plug.HasIOConfig(1, 2));
  EXPECT_FALSE(plug.HasIOConfig(2, 1));
}

TEST(Processor, SinglePrecisionBuffersAreConvertedInPiecesWithoutAllocating)
{
  ProbePlug plug;
  // Reserved beforehand so that push_back inside ProcessBlock does not allocate within the
  // counting scope.
  plug.calls.reserve(8);
  const int n = 1300; // longer than the 512 frames prepared: three pieces
  std::vector<float> inL(n), inR(n), outL(n), outR(n);
  for (int i = 0; i < n; ++i)
  {
    inL[static_cast<size_t>(i)] = 0.25f * static_cast<float>(i);
    inR[static_cast<size_t>(i)] = -0.5f * static_cast<float>(i);
  }
  float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};
  {
    alloc_counter::Scope scope;
    plug.ProcessBuffers(in, 2, out, 2, n);
    EXPECT_EQ(scope.Count(), 0);
  }
  // 1300 frames split as 512 + 512 + 276, each piece converted from float, processed and converted
  // back.
  EXPECT_EQ(plug.calls, (std::vector<int>{512, 512, 276}));
  for (int i = 0; i < n; ++i)
  {
    EXPECT_EQ(outL[static_cast<size_t>(i)], inL[static_cast<size_t>(i)] + 1.f);
    EXPECT_EQ(outR[static_cast<size_t>(i)], inR[static_cast<size_t>(i)] + 1.f);
  }
}

TEST(Processor, DoublePrecisionBuffersPassStraightThrough)
{
  ProbePlug plug;
  std::vector<double> inL(700, 1.0), inR(700, 2.0), outL(700), outR(700);
  double* in[2] = {inL.data(), inR.data()};
  double* out[2] = {outL.data(), outR.data()};
  plug.ProcessBuffers(in, 2, out, 2, 700);
  // Double buffers are handed over in one block of 700 frames, even though that is more than the
  // 512 used for float conversion.
  EXPECT_EQ(plug.calls, std::vector<int>{700});
  EXPECT_EQ(outR[699], 3.0);
}

// Only one input buffer is given. Output 1 reads input 1, which the processor supplies as zeros,
// so it comes out as 0 + 1.
TEST(Processor, MissingInputsReadSilence)
{
  ProbePlug plug;
  std::vector<double> inL(10, 1.0), outL(10), outR(10);
  double* in[1] = {inL.data()};
  double* out[2] = {outL.data(), outR.data()};
  plug.ProcessBuffers(in, 1, out, 2, 10);
  EXPECT_EQ(outL[3], 2.0);
  EXPECT_EQ(outR[3], 1.0); // the missing second input was silence
}

TEST(Processor, PassThroughCopiesASingleInputToEveryOutput)
{
  std::vector<float> in(8, 0.5f), outL(8, 9.f), outR(8, 9.f);
  float* ins[1] = {in.data()};
  float* outs[2] = {outL.data(), outR.data()};
  // The single input overwrites the 9s in both outputs.
  iplug::IPlugProcessor::PassThroughBuffers(ins, 1, outs, 2, 8);
  EXPECT_EQ(outL, in);
  EXPECT_EQ(outR, in);
}
