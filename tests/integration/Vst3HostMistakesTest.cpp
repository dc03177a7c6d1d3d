// Hosts that get the VST3 contract wrong: the instance fails or copes, but never crashes, never reads
// past what it was given and never stores a value outside its range.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "KELVOState.h"
#include "Vst3TestSupport.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

using namespace Steinberg;
using namespace kelvo::test;

namespace {
constexpr Vst::ParamID kHostBypass = 65536, kPreset = 65537;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

/** Buses of two channels for one raw process call, of either sample type; a channel can be taken away
 *  (its pointer made null) on either side. */
template <typename T>
struct RawBlock
{
  explicit RawBlock(int frames)
  : in(2, std::vector<T>(static_cast<size_t>(frames))), out(2, std::vector<T>(static_cast<size_t>(frames), T(7)))
  {
    for (int c = 0; c < 2; ++c)
    {
      for (int i = 0; i < frames; ++i)
        in[static_cast<size_t>(c)][static_cast<size_t>(i)] = static_cast<T>(0.5 * std::sin(0.01 * i * (c + 1)));
      inPtrs[c] = in[static_cast<size_t>(c)].data();
      outPtrs[c] = out[static_cast<size_t>(c)].data();
    }
    inBus.numChannels = outBus.numChannels = 2;
    if constexpr (sizeof(T) == sizeof(float))
    {
      inBus.channelBuffers32 = inPtrs;
      outBus.channelBuffers32 = outPtrs;
      data.symbolicSampleSize = Vst::kSample32;
    }
    else
    {
      inBus.channelBuffers64 = inPtrs;
      outBus.channelBuffers64 = outPtrs;
      data.symbolicSampleSize = Vst::kSample64;
    }
    data.processMode = Vst::kRealtime;
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
  }

  tresult Process(Vst3Plugin& plug) { return plug.Processor()->process(data); }

  std::vector<std::vector<T>> in, out;
  T* inPtrs[2];
  T* outPtrs[2];
  Vst::AudioBusBuffers inBus{}, outBus{};
  Vst::ProcessData data{};
};

class Vst3HostMistakes : public ::testing::Test
{
protected:
  void SetUp() override
  {
    module = LoadBundle();
    ASSERT_TRUE(module);
  }
  std::unique_ptr<Vst3Module> module;
};
} // namespace

// Processing without set-up: an instance that was only initialised, or whose set-up was refused. The call
// fails and the outputs carry silence, not the host's stale buffer contents.
TEST_F(Vst3HostMistakes, ProcessBeforeSetupFailsWithSilence)
{
  for (const bool dbl : {false, true})
  {
    SCOPED_TRACE(dbl ? "64-bit" : "32-bit");
    auto plug = MakeInstance(*module);
    ASSERT_TRUE(plug);
    auto check = [&](auto& block) {
      EXPECT_NE(kResultOk, block.Process(*plug));
      for (const auto& channel : block.out)
        for (const auto s : channel)
          ASSERT_EQ(0., s);
    };
    if (dbl)
    {
      RawBlock<double> block(300);
      check(block);
    }
    else
    {
      RawBlock<float> block(300);
      check(block);
      plug->Component()->setActive(true); // activation without set-up is still no set-up
      RawBlock<float> again(300);
      check(again);
    }
  }
}

struct NullChannelRow
{
  const char* label;
  bool nullInput[2];
  bool nullOutput[2];
  bool hostBypass;
};

const NullChannelRow kNullChannelRows[] = {
  {"LeftInput", {true, false}, {false, false}, false},
  {"RightInput", {false, true}, {false, false}, false},
  {"BothInputs", {true, true}, {false, false}, false},
  {"LeftOutput", {false, false}, {true, false}, false},
  {"RightOutput", {false, false}, {false, true}, false},
  {"InputAndOutput", {true, false}, {false, true}, false},
  {"BypassedRightInput", {false, true}, {false, false}, true},
  {"BypassedLeftOutput", {false, false}, {true, false}, true},
};

class NullChannels : public Vst3HostMistakes, public ::testing::WithParamInterface<NullChannelRow>
{};

// A null channel pointer inside a bus: a missing input reads as silence and a missing output is skipped;
// the channels that are there sound exactly as when the host passes silence and a buffer of its own.
TEST_P(NullChannels, ReadAsSilenceAndAreNotWritten)
{
  const NullChannelRow& row = GetParam();
  for (const bool dbl : {false, true})
  {
    SCOPED_TRACE(dbl ? "64-bit" : "32-bit");
    auto run = [&](auto tag) {
      using T = decltype(tag);
      auto driver = MakeRunningDriver(*module, 44100., 512, dbl);
      auto referenceDriver = MakeRunningDriver(*module, 44100., 512, dbl);
      ASSERT_TRUE(driver && referenceDriver);
      Vst3Plugin* plug = driver->Plugin();
      Vst3Plugin* reference = referenceDriver->Plugin();
      ParameterChanges changes;
      changes.Add(kMix, 0, 1.);
      changes.Add(kHostBypass, 0, row.hostBypass ? 1. : 0.);
      for (int b = 0; b < 8; ++b)
      {
        RawBlock<T> block(512), expected(512);
        for (int c = 0; c < 2; ++c)
        {
          if (row.nullInput[c])
          {
            block.inPtrs[c] = nullptr;
            std::fill(expected.in[static_cast<size_t>(c)].begin(), expected.in[static_cast<size_t>(c)].end(), T(0));
          }
          if (row.nullOutput[c])
            block.outPtrs[c] = nullptr;
        }
        block.data.inputParameterChanges = expected.data.inputParameterChanges = b == 0 ? &changes : nullptr;
        ASSERT_EQ(kResultOk, block.Process(*plug));
        ASSERT_EQ(kResultOk, expected.Process(*reference));
        for (int c = 0; c < 2; ++c)
        {
          if (row.nullOutput[c])
            EXPECT_EQ(std::vector<T>(512, T(7)), block.out[static_cast<size_t>(c)]) << "a missing output is left alone";
          else
            ASSERT_EQ(expected.out[static_cast<size_t>(c)], block.out[static_cast<size_t>(c)])
              << "block " << b << " channel " << c;
        }
      }
    };
    if (dbl)
      run(double());
    else
      run(float());
  }
}

INSTANTIATE_TEST_SUITE_P(AllRows, NullChannels, ::testing::ValuesIn(kNullChannelRows),
                         [](const auto& row) { return std::string(row.param.label); });

// A host that announces blocks of up to 2^31 - 1 frames: the set-up is accepted (hosts treat a refused
// set-up as a broken plug-in) without reserving memory for such a block, and blocks far longer than the
// memory reserved sound exactly as with a modest announced size, in both sample types.
TEST_F(Vst3HostMistakes, HugeAnnouncedBlockIsAcceptedAndServedInPieces)
{
  const kelvo_test::Signals<float> input = {kelvo_test::Noise<float>(70000, 31, 0.5f),
                                            kelvo_test::Noise<float>(70000, 32, 0.5f)};
  for (const bool dbl : {false, true})
  {
    SCOPED_TRACE(dbl ? "64-bit" : "32-bit");
    auto plug = MakeRunningDriver(*module, 48000., std::numeric_limits<int32>::max(), dbl);
    auto reference = MakeRunningDriver(*module, 48000., 512, dbl);
    ASSERT_TRUE(plug && reference);
    if (dbl)
    {
      const auto input64 = kelvo_test::Convert<double>(input);
      const auto expected = kelvo_test::Render<double>(*reference, input64, {512});
      EXPECT_EQ(expected, kelvo_test::Render<double>(*plug, input64, {35000}));
    }
    else
    {
      const auto expected = kelvo_test::Render<float>(*reference, input, {512});
      EXPECT_EQ(expected, kelvo_test::Render<float>(*plug, input, {35000}));
    }
  }
}

// Non-finite and out-of-range values for every parameter, the host bypass and the program change: a NaN is
// refused and changes nothing, anything else is limited to 0..1; no call reports NaN, and a NaN point in
// a block's changes is ignored.
TEST_F(Vst3HostMistakes, NonFiniteAndOutOfRangeValuesNeverStick)
{
  auto driver = MakeRunningDriver(*module);
  ASSERT_TRUE(driver);
  Vst3Plugin* plug = driver->Plugin();
  const double values[] = {kNaN, -kNaN, kInf, -kInf, 2.5, -1., 1e300};
  for (const auto& p : plug->Params())
  {
    const Vst::ParamID id = p.info.id;
    SCOPED_TRACE(p.title);
    for (const double v : values)
    {
      SCOPED_TRACE(v);
      const double before = plug->GetNormalized(id);
      const bool accepted = plug->SetNormalized(id, v);
      const double after = plug->GetNormalized(id);
      ASSERT_FALSE(std::isnan(after));
      EXPECT_TRUE(after >= 0. && after <= 1.) << after;
      if (std::isnan(v))
      {
        EXPECT_FALSE(accepted);
        EXPECT_EQ(before, after);
      }
      else
        EXPECT_TRUE(accepted);
      EXPECT_FALSE(std::isnan(plug->ToPlain(id, v)));
      const double n = plug->ToNormalized(id, v);
      EXPECT_TRUE(n >= 0. && n <= 1.) << n;
      plug->Display(id, v); // must not fail on its own account
    }
  }
  EXPECT_EQ(1., plug->GetNormalized(kPreset)) << "limited to the last program";

  // The host bypass through the processor: a NaN point neither engages nor releases it.
  for (const double engaged : {0., 1.})
  {
    const kelvo_test::Signals<float> noise = {kelvo_test::Noise<float>(64, 1, 0.5f),
                                              kelvo_test::Noise<float>(64, 2, 0.5f)};
    driver->NextChanges().Add(kHostBypass, 0, engaged);
    kelvo_test::Render<float>(*driver, noise, {64});
    driver->NextChanges().Add(kHostBypass, 0, kNaN);
    kelvo_test::Render<float>(*driver, noise, {64});
    const auto state = plug->GetState();
    ASSERT_EQ(kelvo_test::kVst3StateBytes, state.size());
    EXPECT_EQ(engaged == 1. ? 1 : 0, state[kelvo_test::kParamStateBytes]);
  }
}

// A parameter text of 128 units without a terminator, ending where readable memory ends: it is read as
// its 128 units and no further, for every parameter.
TEST_F(Vst3HostMistakes, UnterminatedParameterTextIsNotReadPastItsEnd)
{
  auto plug = MakeInstance(*module);
  ASSERT_TRUE(plug);
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* mem = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, mem);
  ASSERT_EQ(0, mprotect(static_cast<char*>(mem) + page, page, PROT_NONE));
  auto* text = reinterpret_cast<Vst::TChar*>(static_cast<char*>(mem) + page) - 128;
  for (const char16_t fill : {u'9', u'x'})
  {
    for (int i = 0; i < 128; ++i)
      text[i] = fill;
    for (const auto& p : plug->Params())
    {
      double n = -1.;
      const tresult result = plug->Controller()->getParamValueByString(p.info.id, text, n);
      if (result == kResultOk)
      {
        EXPECT_TRUE(n >= 0. && n <= 1.) << p.title;
      }
    }
  }
  // All 128 units count: a number of 128 digits is read whole, its last digit included.
  for (int i = 0; i < 128; ++i)
    text[i] = u'0';
  text[127] = u'1';
  double n = -1.;
  EXPECT_EQ(kResultOk, plug->Controller()->getParamValueByString(kMix, text, n));
  EXPECT_DOUBLE_EQ(plug->ToNormalized(kMix, 1.), n);
  munmap(mem, 2 * page);
}
