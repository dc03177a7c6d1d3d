// An instance driven through the VST3 interfaces: parameters, programs, state, latency and processing.
#include <cmath>
#include <cstring>

#include "AllocationCounter.h"
#include "KELVOState.h"
#include "PluginRender.h"
#include "SignalDump.h"
#include "TestSignals.h"
#include "Vst3PluginDriver.h"
#include "Vst3TestSupport.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

using namespace Steinberg;
using namespace kelvo::test;
using kelvo_test::Render;
using kelvo_test::SignalDump;
using kelvo_test::Signals;
using Vst::ParameterInfo;

namespace {
// The plug-in's parameters have their index (KELVOParams.h) as identifier; the host bypass and the program change
// come after them.
constexpr Vst::ParamID kHostBypass = 65536, kPreset = 65537;
using kelvo_test::kParamStateBytes;
using kelvo_test::kVst3StateBytes;

/** White noise in -0.5..0.5. */
std::vector<float> Noise(size_t n, unsigned seed) { return kelvo_test::Noise<float>(n, seed, 0.5f); }

/** An instance with the given buses, set up and processing; null when that fails. */
std::unique_ptr<Vst3PluginDriver> MakeRunningInstance(Vst3Module& module, double sampleRate = 44100.,
                                                      int maxBlock = 512, bool doublePrecision = false, int nInputs = 2)
{
  // A driver instance is built per call, so each test that calls this owns an independent plug-in
  // instance with its own processing history.
  auto driver = std::make_unique<Vst3PluginDriver>(module, "kelvo-tests");
  // SetUp gets the rate, the input channel count, the largest block and the sample size, where
  // double precision selects the 64-bit format.
  const bool ok = driver->SetUp(sampleRate, nInputs, maxBlock, doublePrecision ? SampleSize::k64 : SampleSize::k32);
  // EXPECT rather than ASSERT, because ASSERT cannot return a value here; the failure is recorded
  // and the caller sees a null pointer, which the tests then stop on with ASSERT_TRUE.
  EXPECT_TRUE(ok) << driver->Error();
  return ok ? std::move(driver) : nullptr;
}

/** Sets a parameter as a host does: on the controller, and with the next block to the processor. */
void SetPlain(Vst3PluginDriver& driver, Vst::ParamID id, double plain) { driver.SetParam(static_cast<int>(id), plain); }

using kelvo::test::Plain;
// Overload for drivers that forwards to the plug-in's own Plain, so tests can read plain values
// from running instances and bare instances alike.
double Plain(const Vst3PluginDriver& driver, Vst::ParamID id) { return Plain(*driver.Plugin(), id); }

// Fixture that loads the plug-in bundle before every test; the test stops at once when the bundle
// cannot be loaded.
class Vst3Instance : public ::testing::Test
{
protected:
  void SetUp() override
  {
    module = LoadBundle();
    ASSERT_TRUE(module);
  }
  // Stays loaded for the whole test, and every instance made from it lives within the test body.
  std::unique_ptr<Vst3Module> module;
};

// ---------------------------------------------------------------------------------------------------------
// Parameters

struct ParamRow
{
  // Identifier the host uses: the parameter index for plug-in parameters, 65536 and up for the
  // host bypass and the preset.
  Vst::ParamID id;
  const char* title;
  const char* units;
  int32 stepCount;
  int32 flags;
  // Compared within 1e-12, so rows built from logarithms still match.
  double defaultNormalized;
};

// One row per parameter in the order the host enumerates them, so row i must describe the host's
// parameter i. For Gen LowCut, 20 times 100 to the power ln2/ln100 gives 40 Hz, the Default
// preset's value.
const ParamRow kParamRows[] = {
  {0, "Bypass", "", 1, 0x9, 0.},
  {1, "Mix", "%", 0, 0x1, 0.3},
  {2, "Solo", "", 1, 0x9, 0.},
  {3, "Output Trim", "dB", 0, 0x1, 0.5},
  {4, "Gen LowCut", "Hz", 0, 0x1, std::log(2.) / std::log(100.)},
  {5, "Gen HiCut", "kHz", 0, 0x1, std::log(75.) / std::log(100.)},
  {6, "Pitch", "Cts", 0, 0x1, 0.5},
  {7, "Delay", "mS", 0, 0x1, 0.6},
  {8, "DlyOnly", "", 1, 0x9, 0.},
  {9, "Spread", "", 1, 0x9, 1.},
  {10, "HiCut", "", 1, 0x9, 0.},
  {11, "LoCut", "", 1, 0x9, 0.},
  {12, "Swap L<>R", "", 1, 0x9, 0.},
  {65536, "Bypass", "", 1, 0x10009, 0.},
  {65537, "Preset", "", 12, 0x8008, 0.}, // a program change and a list
};

// Checks every field a host reads from each parameter, then value-to-text and text-to-value
// conversion.
TEST_F(Vst3Instance, ParametersAsTheHostSeesThem)
{
  auto plug = MakeInstance(*module);
  ASSERT_TRUE(plug);
  const auto& params = plug->Params();
  // The row count must match the parameter count, or the loop below would compare rows against the
  // wrong parameters.
  ASSERT_EQ(std::size(kParamRows), params.size());
  for (size_t i = 0; i < params.size(); ++i)
  {
    const ParamRow& row = kParamRows[i];
    const ParameterInfo& info = params[i].info;
    SCOPED_TRACE(row.title);
    EXPECT_EQ(row.id, info.id);
    EXPECT_EQ(row.title, params[i].title);
    EXPECT_EQ(row.units, params[i].units);
    EXPECT_EQ(row.stepCount, info.stepCount);
    EXPECT_EQ(row.flags, info.flags);
    // The declared default and the value a fresh instance holds are checked separately, so a
    // mismatch between the two shows up.
    EXPECT_NEAR(row.defaultNormalized, info.defaultNormalizedValue, 1e-12);
    EXPECT_EQ(Vst::kRootUnitId, info.unitId);
    EXPECT_NEAR(row.defaultNormalized, plug->GetNormalized(row.id), 1e-12) << "a fresh instance holds its defaults";
  }
  // Texts in the parameters' own terms.
  EXPECT_EQ("Equal", plug->Display(kSpread, 0.));
  // A display value of 0.5 lands on 20 times 100 to the power 0.5, which is 200 Hz.
  EXPECT_EQ("200", plug->Display(kGenLowCut, 0.5)) << "the geometric middle of 20..2000 Hz";
  EXPECT_EQ("on", plug->Display(kHostBypass, 1.));
  // Normalized 0.5 times 12 steps is program 6, the seventh name in the factory list.
  EXPECT_EQ("MaleVox2", plug->Display(kPreset, 0.5));
  // Output slot for FromString; it is overwritten by each successful parse.
  double n = 0.;
  EXPECT_TRUE(plug->FromString(kSpread, "Spread", n));
  EXPECT_EQ(1., n);
  EXPECT_TRUE(plug->FromString(kMix, "40", n));
  EXPECT_NEAR(0.4, n, 1e-12);
  EXPECT_FALSE(plug->FromString(kMix, "forty", n));
  // The top of the Output Trim range, normalized 1, is 6 dB.
  EXPECT_NEAR(6., plug->ToPlain(kOutputTrim, 1.), 1e-12);
  // A two-state parameter maps 0.5 to its upper state, not its lower one.
  EXPECT_EQ(1., plug->ToPlain(kSolo, 0.5)) << "a switch rounds halves up";
}

// The single factory list must sit in the root unit and list its programs in recall order.
TEST_F(Vst3Instance, ProgramListInTheRootUnit)
{
  auto plug = MakeInstance(*module);
  ASSERT_TRUE(plug);
  const auto lists = plug->ProgramLists();
  ASSERT_EQ(1u, lists.size());
  EXPECT_EQ(0, lists[0].info.id);
  EXPECT_EQ("Factory Presets", lists[0].name);
  // Thirteen names, one for each of the Preset parameter's 12 steps plus its zero position;
  // kPresetValues follows the same order.
  const std::vector<std::string> names = {"Default",  "MonotoStereo1", "MonotoStereo2", "MonotoStereo3", "KELVOStereo",
                                          "MaleVox1", "MaleVox2",      "FemaleVox1",    "FemaleVox2",    "KELVORhodes",
                                          "AcGuitar", "BassGuitar1",   "BassGuitar2"};
  EXPECT_EQ(names, lists[0].programs);

  // The plug-in exposes exactly one unit, the root.
  ASSERT_EQ(1, plug->Units()->getUnitCount());
  Vst::UnitInfo unit;
  ASSERT_EQ(kResultOk, plug->Units()->getUnitInfo(0, unit));
  EXPECT_EQ(Vst::kRootUnitId, unit.id);
  EXPECT_EQ(Vst::kNoParentUnitId, unit.parentUnitId);
  // Hosts find the programs through the unit's list id, so it must equal the list's own id.
  EXPECT_EQ(lists[0].info.id, unit.programListId) << "the root unit names the list it holds";
}

// ---------------------------------------------------------------------------------------------------------
// Presets through the program-change parameter

struct PresetRow
{
  const char* label;
  // Normalized value sent through the Preset parameter.
  double x;
  // Index into kPresetValues and into the program names.
  int expectedIndex; // -1: nothing recalled
};

// Mix, Gen LowCut, Gen HiCut, Pitch, Delay and Spread of the presets that the rows recall.
struct PresetValues
{
  // Plain values: Mix in percent, the cut-offs in the units of their parameters.
  double mix, lowCut, hiCut, pitch, delay, spread;
};
// Rows in program order; row 11 (BassGuitar1) is the only one with Spread 0.
const PresetValues kPresetValues[] = {
  {30, 40, 15, 15, 20, 1}, {40, 150, 15, 10, 20, 1}, {50, 150, 15, 10, 20, 1}, {40, 150, 15, 10, 20, 1},
  {25, 100, 15, 8, 14, 1}, {30, 150, 5, 5, 20, 1},   {40, 150, 5, 20, 20, 1},  {30, 250, 6, 5, 20, 1},
  {40, 250, 6, 20, 20, 1}, {40, 225, 15, 25, 30, 1}, {30, 100, 15, 20, 20, 1}, {25, 100, 3, 15, 20, 0},
  {30, 100, 3, 25, 12, 1},
};

// Lets gtest print a row by its label instead of its bytes.
void PrintTo(const PresetRow& row, std::ostream* os) { *os << row.label; }

class PresetRecall : public Vst3Instance, public ::testing::WithParamInterface<PresetRow>
{};

// The recalled index is the normalized value times 12, rounded with halves up: 0.55 gives 6.6 and
// program 7, 6.5/12 gives 7, 6.49/12 gives 6. Values below 0 or above 1 recall nothing.
TEST_P(PresetRecall, RecallsRoundOfTwelveX)
{
  const PresetRow& row = GetParam();
  auto plug = MakeInstance(*module);
  ASSERT_TRUE(plug);
  // Move away from every preset first.
  plug->SetNormalized(kMix, 0.77);
  plug->SetNormalized(kPitch, 0.123);
  // Drops the restart requests caused by the two changes above, so only those from the preset
  // change are counted.
  plug->Handler().Clear();

  ASSERT_TRUE(plug->SetNormalized(kPreset, row.x));
  // An out-of-range program change must leave Mix untouched and not ask the host to restart.
  if (row.expectedIndex < 0)
  {
    EXPECT_NEAR(77., Plain(*plug, kMix), 1e-9);
    EXPECT_TRUE(plug->Handler().Restarts().empty());
    return;
  }
  // The row's index selects the expected values; the rows below use indexes 0, 1, 6, 7, 9 and 12.
  const PresetValues& v = kPresetValues[row.expectedIndex];
  EXPECT_NEAR(v.mix, Plain(*plug, kMix), 1e-9);
  EXPECT_NEAR(v.lowCut, Plain(*plug, kGenLowCut), 1e-9);
  EXPECT_NEAR(v.hiCut, Plain(*plug, kGenHiCut), 1e-9);
  EXPECT_NEAR(v.pitch, Plain(*plug, kPitch), 1e-9);
  EXPECT_NEAR(v.delay, Plain(*plug, kDelay), 1e-9);
  // Spread is compared exactly, since it takes only the values 0 and 1.
  EXPECT_EQ(v.spread, Plain(*plug, kSpread));
  // The host learns that all values changed.
  ASSERT_EQ(1u, plug->Handler().Restarts().size());
  EXPECT_EQ(Vst::kParamValuesChanged, plug->Handler().Restarts()[0]);
}

// The last lambda names each instance by its label, so gtest labels the tests by row, for example
// PresetRecall/Half_MaleVox2.
INSTANTIATE_TEST_SUITE_P(AllRows, PresetRecall,
                         ::testing::Values(PresetRow{"Zero_Default", 0., 0},
                                           PresetRow{"OneTwentyFourth_MonotoStereo1", 1. / 24., 1},
                                           PresetRow{"Half_MaleVox2", 0.5, 6}, PresetRow{"P55_FemaleVox1", 0.55, 7},
                                           PresetRow{"P75_KELVORhodes", 0.75, 9}, PresetRow{"One_BassGuitar2", 1., 12},
                                           PresetRow{"HalfwaySixSeven_FemaleVox1", 6.5 / 12., 7},
                                           PresetRow{"HalfwayElevenTwelve", 11.5 / 12., 12},
                                           PresetRow{"JustBelowHalfway_MaleVox2", 6.49 / 12., 6},
                                           PresetRow{"Negative_Nothing", -0.5, -1},
                                           PresetRow{"BeyondOne_Nothing", 1.2, -1}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

// A program change that arrives with audio in process() must not recall a preset; only one set on
// the controller does.
TEST_F(Vst3Instance, ProgramChangeWithAnAudioBlockRecallsNothing)
{
  auto plug = MakeRunningInstance(*module);
  ASSERT_TRUE(plug);
  SetPlain(*plug, kMix, 77.);
  // Sent inside the block at offset 0 with the value that would recall MaleVox2 on the controller.
  plug->NextChanges().Add(kPreset, 0, 0.5);
  Render<float>(*plug, {Noise(256, 1), Noise(256, 2)}, {256});
  // Mix 77 and Pitch 15, the fresh instance's values, show that nothing was recalled.
  EXPECT_NEAR(77., Plain(*plug, kMix), 1e-9);
  EXPECT_NEAR(15., Plain(*plug, kPitch), 1e-9);
}

// ---------------------------------------------------------------------------------------------------------
// State

TEST_F(Vst3Instance, StateIsTheParametersFollowedByTheHostBypassFlag)
{
  // The state is the parameter block with 8 bytes per parameter, each at 8 times its index,
  // followed by the host bypass flag.
  auto plug = MakeRunningInstance(*module);
  ASSERT_TRUE(plug);
  bool ok = false;
  // Passes a flag that receives whether saving succeeded; it is checked before the bytes are read.
  auto state = plug->Plugin()->GetState(&ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(kVst3StateBytes, state.size());
  // The expected 8 bytes for Mix at its default of 30 %.
  const uint8_t mix30[8] = {0, 0, 0, 0, 0, 0, 0x3E, 0x40};
  EXPECT_EQ(0, std::memcmp(state.data() + 8 * kMix, mix30, 8));
  const uint8_t zero[4] = {0, 0, 0, 0};
  // The four bytes right after the parameter block hold the host bypass flag, all zero while it is
  // off.
  EXPECT_EQ(0, std::memcmp(state.data() + kParamStateBytes, zero, 4));

  // The host engages its bypass with a block; the state records it.
  plug->NextChanges().Add(kHostBypass, 0, 1.);
  // The bypass sent with this block reaches the processor only through process(), so a block must
  // be rendered before saving.
  Render<float>(*plug, {Noise(64, 1), Noise(64, 2)}, {64});
  state = plug->Plugin()->GetState(&ok);
  ASSERT_EQ(kVst3StateBytes, state.size());
  const uint8_t one[4] = {1, 0, 0, 0};
  // After the bypass, the flag's first byte is 1 and the rest stay zero.
  EXPECT_EQ(0, std::memcmp(state.data() + kParamStateBytes, one, 4));

  // A fresh instance restored from it shows the bypass and saves the same bytes.
  auto restored = MakeInstance(*module);
  // The restored instance was never set up; restoring must work without it.
  ASSERT_TRUE(restored->SetState(state));
  EXPECT_EQ(1., restored->GetNormalized(kHostBypass));
  // Saving again must give byte for byte what was restored, so a save and load round trip loses
  // nothing.
  EXPECT_EQ(state, restored->GetState());
}

// Two instances with the same saved state and the same input history must give identical samples.
TEST_F(Vst3Instance, RestoredInstanceSoundsTheSame)
{
  // Warm-up block; both instances get it so their histories match before the compared input.
  const std::vector<std::vector<float>> first = {Noise(512, 9), Noise(512, 10)};
  const std::vector<std::vector<float>> input = {Noise(20000, 3), Noise(20000, 4)};
  auto a = MakeRunningInstance(*module);
  ASSERT_TRUE(a);
  SetPlain(*a, kMix, 55.);
  SetPlain(*a, kPitch, 22.);
  SetPlain(*a, kSpread, 0.);
  SetPlain(*a, kOutputTrim, -3.);
  // Until this block runs, the processor side still holds the old values, and SaveState would not
  // reflect them.
  Render<float>(*a, first, {512}); // the processor takes the changes with this block
  const auto state = a->SaveState();

  // Restored before the set-up, as a host opens a saved project.
  Vst3PluginDriver b(*module, "kelvo-tests");
  // Creates the plug-in without setting it up, so the restore below runs on an instance that has
  // never processed.
  ASSERT_TRUE(b.Instantiate()) << b.Error();
  ASSERT_TRUE(b.RestoreState(state));
  // Set up after the restore, with the same rate, channels and block size as instance a.
  ASSERT_TRUE(b.SetUp(44100., 2, 512));
  EXPECT_EQ(state, b.SaveState());
  // Gives b the same history as a before the compared input.
  Render<float>(b, first, {512});

  const auto outA = Render<float>(*a, input, {512});
  const auto outB = Render<float>(b, input, {512});
  SignalDump dump(44100.);
  dump.Add("input", input);
  dump.Add("saved", outA);
  dump.Add("restored", outB);
  // Compared exactly, not within a tolerance: restored parameters and smoothing must match bit for
  // bit.
  EXPECT_EQ(outA, outB);
}

/** A stream that serves bytes and then fails every read at or past failAt. */
class FailingStream : public kelvo::host::HostObject<IBStream>
{
public:
  FailingStream(std::vector<uint8_t> bytes, int64 failAt) : mData(std::move(bytes)), mFailAt(failAt) {}
  // Copies at most up to the smaller of the data's end and failAt, so a read that crosses failAt
  // returns only the bytes before it. Reads after the end of the data but before failAt return
  // kResultOk with zero bytes.
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    // At or past failAt, every read fails and reports zero bytes read.
    if (mPos >= mFailAt)
    {
      if (numBytesRead)
        *numBytesRead = 0;
      return kResultFalse;
    }
    // With 10 bytes, failAt 6 and position 4, a request for 8 bytes gets 2.
    const int32 n =
      static_cast<int32>(std::min<int64>(numBytes, std::min<int64>(static_cast<int64>(mData.size()), mFailAt) - mPos));
    std::memcpy(buffer, mData.data() + mPos, static_cast<size_t>(n));
    mPos += n;
    if (numBytesRead)
      *numBytesRead = n;
    return kResultOk;
  }
  // Writes always fail; restoring only reads.
  tresult PLUGIN_API write(void*, int32, int32*) override { return kResultFalse; }
  tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
  {
    // Only absolute seeks at a non-negative position are accepted; every other mode is rejected.
    if (mode != kIBSeekSet || pos < 0)
      return kInvalidArgument;
    mPos = pos;
    if (result)
      *result = pos;
    return kResultOk;
  }
  // Reports the read position, which seek may have set beyond the data's end.
  tresult PLUGIN_API tell(int64* pos) override
  {
    *pos = mPos;
    return kResultOk;
  }

private:
  // The bytes served, including any extra bytes a row appends.
  std::vector<uint8_t> mData;
  // First position at which reads fail; rows that never fail set it past the data's end.
  int64 mFailAt;
  // Read position; moved by read and seek.
  int64 mPos = 0;
};

struct RestoreRow
{
  const char* label;
  // Shorter than a saved state cuts it; longer fills the extra with 0xAB.
  size_t length; // bytes of a saved state (with extra bytes appended beyond its end)
  // For FlagUnreadable this is kParamStateBytes, so the parameter block reads in full but the flag
  // read fails.
  int64 failAt;  // reads fail from this position on (-1: never)
  // Whether setState must return kResultOk.
  bool expectOk;
  double expectMix;    // Mix after the restore
  double expectPitch;  // Pitch after the restore
  double expectDelay;  // Delay after the restore
  double expectBypass; // controller's host Bypass after the restore
};

// The saved state holds Mix 60, Pitch 24, Delay 28 and the host bypass on; the instance restored into has
// Mix 10, Pitch 12, Delay 9 and the host bypass off. A state that cannot be read whole changes nothing.
const RestoreRow kRestoreRows[] = {
  {"Complete", kVst3StateBytes, -1, true, 60., 24., 28., 1.},
  {"TrailingBytesIgnored", kVst3StateBytes + 40, -1, true, 60., 24., 28., 1.},
  {"NoFlag_NothingChanges", kParamStateBytes, -1, false, 10., 12., 9., 0.},
  {"HalfBlock_NothingChanges", kParamStateBytes / 2, -1, false, 10., 12., 9., 0.},
  {"FlagUnreadable", kVst3StateBytes, static_cast<int64>(kParamStateBytes), false, 10., 12., 9., 0.},
  {"UnreadableStream", kVst3StateBytes, 0, false, 10., 12., 9., 0.},
};

// Prints a restore row by its label in gtest's output.
void PrintTo(const RestoreRow& row, std::ostream* os) { *os << row.label; }

class StateRestore : public Vst3Instance, public ::testing::WithParamInterface<RestoreRow>
{};

// A state is applied only when both the parameter block and the flag can be read; otherwise every
// value stays as it was.
TEST_P(StateRestore, AppliesWhatCanBeRead)
{
  const RestoreRow& row = GetParam();
  auto source = MakeRunningInstance(*module);
  ASSERT_TRUE(source);
  SetPlain(*source, kMix, 60.);
  SetPlain(*source, kPitch, 24.);
  SetPlain(*source, kDelay, 28.);
  source->NextChanges().Add(kHostBypass, 0, 1.);
  // One block carries the plain values and the bypass to the processor before the save.
  Render<float>(*source, {Noise(32, 1), Noise(32, 2)}, {32});
  auto bytes = source->SaveState();
  ASSERT_EQ(kVst3StateBytes, bytes.size());
  // Truncates the state or extends it with 0xAB bytes to the row's length.
  bytes.resize(row.length, 0xAB);

  // The target is never set up; setState is called on its component alone.
  auto target = MakeInstance(*module);
  // Mix 10, Pitch 12 and Delay 9 differ from the saved 60, 24 and 28, so a partial restore would
  // show.
  target->SetNormalized(kMix, target->ToNormalized(kMix, 10.));
  target->SetNormalized(kPitch, target->ToNormalized(kPitch, 12.));
  target->SetNormalized(kDelay, target->ToNormalized(kDelay, 9.));

  // A row failAt of -1 becomes one past the data's end, so reads never fail and only the data's
  // length limits them.
  FailingStream stream(bytes, row.failAt < 0 ? static_cast<int64>(bytes.size()) + 1 : row.failAt);
  // Calls setState directly on the component, not through the driver's restore, so the
  // FailingStream is read and its failures reach the plug-in.
  EXPECT_EQ(row.expectOk, target->Component()->setState(&stream) == kResultOk);
  EXPECT_NEAR(row.expectMix, Plain(*target, kMix), 1e-9);
  EXPECT_NEAR(row.expectPitch, Plain(*target, kPitch), 1e-9);
  EXPECT_NEAR(row.expectDelay, Plain(*target, kDelay), 1e-9);
  // The controller's host bypass must follow the restored flag, or stay 0 when the state is
  // rejected.
  EXPECT_EQ(row.expectBypass, target->GetNormalized(kHostBypass));
}

// The last lambda names the instances after each row's label.
INSTANTIATE_TEST_SUITE_P(AllRows, StateRestore, ::testing::ValuesIn(kRestoreRows),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

// ---------------------------------------------------------------------------------------------------------
// Latency

TEST_F(Vst3Instance, LatencyFollowsTheRateAndIsReportedWhenItChanges)
{
  // Latency is 1024 samples at 44.1 and 48 kHz, 2048 at 96 kHz and 4096 at 192 kHz, and the host
  // is told only when it changes.
  auto plug = MakeInstance(*module);
  ASSERT_TRUE(plug);
  // Buses are set before the first Setup, as a host would do before the rate is known.
  ASSERT_TRUE(plug->SetBusArrangement(2, 2));
  // Zero before any Setup, so the first Setup below is a change and is reported.
  EXPECT_EQ(0u, plug->Latency());

  struct Step
  {
    double rate;
    uint32 latency;
    bool reported;
  };
  // Going from 44.1 to 48 kHz keeps 1024 samples, so no restart is expected at that step; the last
  // step falls from 4096 back to 1024 and is reported.
  const Step steps[] = {
    {44100., 1024, true}, {48000., 1024, false}, {96000., 2048, true}, {192000., 4096, true}, {44100., 1024, true}};
  for (const Step& step : steps)
  {
    SCOPED_TRACE(step.rate);
    // Clears the previous step's requests so each Setup is judged alone.
    plug->Handler().Clear();
    ASSERT_TRUE(plug->Setup(step.rate, 512, false));
    EXPECT_EQ(step.latency, plug->Latency());
    const auto& restarts = plug->Handler().Restarts();
    // A reported change must be exactly one latency restart, with no other kinds of restart
    // alongside it.
    if (step.reported)
    {
      ASSERT_EQ(1u, restarts.size());
      EXPECT_EQ(Vst::kLatencyChanged, restarts[0]);
    }
    else
      EXPECT_TRUE(restarts.empty());
  }
}

// With Mix at 0, the output must be the input delayed by the reported latency, neither a sample
// earlier nor later, at two rates.
TEST_F(Vst3Instance, DrySignalLeavesAfterExactlyTheReportedLatency)
{
  for (double rate : {44100., 96000.})
  {
    SCOPED_TRACE(rate);
    auto plug = MakeRunningInstance(*module, rate);
    ASSERT_TRUE(plug);
    // Mix 0 removes the wet path, so only the delayed dry signal reaches the output.
    SetPlain(*plug, kMix, 0.); // the dry path alone
    // 8192 samples reach past the largest latency used here, 2048 at 96 kHz, so the delayed
    // impulse falls inside the output.
    const auto impulse = kelvo_test::Impulse<float>(8192, 0);
    const auto out = Render<float>(*plug, {impulse, impulse}, {512});
    SignalDump dump(rate, std::to_string(static_cast<int>(rate)) + "Hz");
    dump.Add("input", impulse);
    dump.Add("output", out);
    // Latency read from the plug-in itself, so the check follows whatever value it reports.
    const size_t latency = plug->Plugin()->Latency();
    // The impulse must appear as 1 at the latency sample and nowhere else on both channels, within
    // 1e-6.
    for (size_t c = 0; c < 2; ++c)
    {
      for (size_t i = 0; i < out[c].size(); ++i)
        ASSERT_NEAR(i == latency ? 1. : 0., out[c][i], 1e-6) << "channel " << c << " sample " << i;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Processing

TEST_F(Vst3Instance, ThirtyTwoAndSixtyFourBitProcessingAgree)
{
  // 30000 samples at 48 kHz, split into 512-sample blocks.
  const std::vector<std::vector<float>> input = {Noise(30000, 7), Noise(30000, 8)};
  auto single = MakeRunningInstance(*module, 48000., 512, false);
  auto dbl = MakeRunningInstance(*module, 48000., 512, true);
  // Both instances must exist before either is used.
  ASSERT_TRUE(single && dbl);
  const auto a = Render<float>(*single, input, {512});
  // The same input, widened to double, goes to the 64-bit instance.
  const auto b = Render<double>(*dbl, kelvo_test::Convert<double>(input), {512});
  SignalDump dump(48000.);
  dump.Add("input", input);
  dump.Add("output32", a);
  dump.Add("output64", b);
  // Largest output magnitude, checked below so the comparison is not passed by silence.
  double peak = 0.;
  for (size_t c = 0; c < 2; ++c)
  {
    for (size_t i = 0; i < a[c].size(); ++i)
    {
      // The tolerance grows with the signal: 1e-6 near zero, 2e-6 at a magnitude of 1.
      ASSERT_NEAR(a[c][i], b[c][i], 1e-6 * (1. + std::fabs(b[c][i]))) << "channel " << c << " sample " << i;
      peak = std::max(peak, std::fabs(b[c][i]));
    }
  }
  // A peak over 0.1 shows that the compared samples actually carried signal.
  EXPECT_GT(peak, 0.1) << "the comparison saw signal";
}

TEST_F(Vst3Instance, MonoInputFeedsBothSides)
{
  // A mono input sounds exactly like the same signal on both inputs of the stereo arrangement.
  const std::vector<float> source = Noise(20000, 11);
  // One input channel selects the mono input arrangement.
  auto mono = MakeRunningInstance(*module, 44100., 512, false, 1);
  auto stereo = MakeRunningInstance(*module, 44100., 512, false, 2);
  ASSERT_TRUE(mono && stereo);
  // Mix 70 lets the wet path, which may differ between the sides, reach the output.
  SetPlain(*mono, kMix, 70.);
  SetPlain(*stereo, kMix, 70.);
  const auto outMono = Render<float>(*mono, {source}, {512});
  const auto outStereo = Render<float>(*stereo, {source, source}, {512});
  SignalDump dump(44100.);
  dump.Add("input", source);
  dump.Add("mono", outMono);
  dump.Add("stereo", outStereo);
  // Mono output must equal the stereo output with the same signal on both inputs, exactly.
  EXPECT_EQ(outStereo, outMono);
  double energyL = 0., energyR = 0.;
  // Starts at sample 4096, past the 1024-sample latency at 44.1 kHz, so only the delayed output is
  // measured.
  for (size_t i = 4096; i < source.size(); ++i)
  {
    energyL += outMono[0][i] * outMono[0][i];
    energyR += outMono[1][i] * outMono[1][i];
  }
  // Energy above 1 on each side shows that the mono input reaches both outputs.
  EXPECT_GT(energyL, 1.);
  EXPECT_GT(energyR, 1.);
}

// Runs the same check once for each block size listed below.
class BlockSizes : public Vst3Instance, public ::testing::WithParamInterface<int>
{};

// Output must not depend on how the host splits the signal into blocks.
TEST_P(BlockSizes, GiveTheSameOutputAs512)
{
  const int blockSize = GetParam();
  const std::vector<std::vector<float>> input = {Noise(12000, 12), Noise(12000, 13)};
  auto reference = MakeRunningInstance(*module, 44100., 512);
  // Each instance is set up with its own largest block, which is also the block size it renders
  // with.
  auto plug = MakeRunningInstance(*module, 44100., blockSize);
  ASSERT_TRUE(reference && plug);
  const auto expected = Render<float>(*reference, input, {512});
  // Renders the same input as the reference in blocks of the parameter's size.
  const auto out = Render<float>(*plug, input, {blockSize});
  SignalDump dump(44100.);
  dump.Add("input", input);
  dump.Add("expected", expected);
  dump.Add("actual", out);
  // Compared within 1e-6 rather than exactly, so different block boundaries may change rounding.
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < out[c].size(); ++i)
      ASSERT_NEAR(expected[c][i], out[c][i], 1e-6) << "channel " << c << " sample " << i;
}

// Sizes 1 and 7 are far below 512, 511 is one below it, and 4096 is above it.
INSTANTIATE_TEST_SUITE_P(Odd, BlockSizes, ::testing::Values(1, 7, 511, 4096));

// Changes inside a block apply from its start with their last value, not as a ramp through each
// point.
TEST_F(Vst3Instance, ChangesOfABlockApplyBeforeItWithTheLastValue)
{
  // One instance gets Mix 80 on the controller before a block; the other gets, within the block, the points
  // 10 % at offset 0, 95 % at 100 and 80 % at 300. Both must sound the same from that block on.
  const std::vector<std::vector<float>> warmUp = {Noise(4096, 20), Noise(4096, 21)};
  // The compared input follows the warm-up, so both instances start from the same state.
  const std::vector<std::vector<float>> input = {Noise(4096, 22), Noise(4096, 23)};
  auto a = MakeRunningInstance(*module);
  auto b = MakeRunningInstance(*module);
  ASSERT_TRUE(a && b);
  // The same warm-up on both instances, so their states match before the changes.
  Render<float>(*a, warmUp, {512});
  Render<float>(*b, warmUp, {512});

  // Mix 80 is set on the controller and reaches instance a with its next block.
  SetPlain(*a, kMix, 80.);
  // Mix 10 %, 95 % and 80 % at offsets 0, 100 and 300 of b's block; the last of them must govern
  // the whole block.
  b->NextChanges().Add(kMix, 0, 0.10);
  b->NextChanges().Add(kMix, 100, 0.95);
  b->NextChanges().Add(kMix, 300, 0.80);
  const auto outA = Render<float>(*a, input, {512});
  const auto outB = Render<float>(*b, input, {512});
  SignalDump dump(44100.);
  dump.Add("input", input);
  dump.Add("direct", outA);
  dump.Add("points", outB);
  // Exact equality: any in-block ramp through 10 % or 95 % would make b differ.
  EXPECT_EQ(outA, outB);
  // The controller of b also ends at the last point's value.
  EXPECT_NEAR(80., Plain(*b, kMix), 1e-9);
}

// Thousands of blocks with automation, and blocks longer than announced, without a heap allocation in
// process; the pieces of a long block sound the same as one announced block.
TEST_F(Vst3Instance, ProcessNeverAllocates)
{
  {
    // Counts only inside this scope; this first scope makes sure the counter sees anything at all.
    alloc_counter::Scope scope;
    auto probe = MakeRunningInstance(*module, 48000., 1000, false);
    // Setting up an instance allocates, so a count above zero shows the counter sees the module's
    // allocations.
    ASSERT_GT(scope.Count(), 0) << "the counter sees the module's own allocations";
  }
  // Largest block 1000, so the 1000-frame blocks below stay within the announced size.
  auto announced = MakeRunningInstance(*module, 48000., 1000, false);
  // Largest block 64, so its 1000-frame blocks are longer than announced.
  auto shortAnnounced = MakeRunningInstance(*module, 48000., 64, false);
  ASSERT_TRUE(announced && shortAnnounced);
  const auto noise = Noise(1000, 30);
  // The right channel is the left reversed, so the two sides differ.
  std::vector<float> l(noise), r(noise.rbegin(), noise.rend());
  const float* in[2] = {l.data(), r.data()};
  // Each buffer holds two channels of 1000 samples, side by side.
  std::vector<float> outA(2000), outB(2000);
  // The second channel starts 1000 samples into the buffer.
  float* oa[2] = {outA.data(), outA.data() + 1000};
  float* ob[2] = {outB.data(), outB.data() + 1000};

  long allocations = 0;
  // Both instances get the same changes each block; only their announced block sizes differ.
  for (int block = 0; block < 3000; ++block)
  {
    // Phase runs between 0 and 1, so it can be sent as a normalized value.
    const double phase = 0.5 + 0.5 * std::sin(block * 0.05);
    // Not Delay here: its ramp spans one host call, so a long block in pieces ramps differently.
    for (Vst3PluginDriver* driver : {announced.get(), shortAnnounced.get()})
    {
      // Mix, Pitch, both Gen cut-offs and Output Trim get the same value at an offset that moves
      // through the block.
      for (Vst::ParamID id : {kMix, kPitch, kGenLowCut, kGenHiCut, kOutputTrim})
        driver->NextChanges().Add(id, block % 500, phase);
      // Solo is off for 100 blocks, then on for 100, and so on.
      driver->NextChanges().Add(kSolo, 0, block % 200 < 100 ? 0. : 1.);
      // The host bypass is on for blocks 650 to 699 of every 700.
      driver->NextChanges().Add(kHostBypass, 0, block % 700 < 650 ? 0. : 1.);
    }
    // Odd blocks have 1000 frames and even blocks 17, mixing long and short blocks.
    const int frames = block % 2 ? 1000 : 17;
    {
      // Counts only during process(), not while the changes are queued.
      alloc_counter::Scope scope;
      ASSERT_TRUE(announced->Process(in, oa, frames));
      ASSERT_TRUE(shortAnnounced->Process(in, ob, frames));
      allocations += scope.Count();
    }
    // Both instances must give identical output each block, so splitting a long block changes
    // nothing.
    ASSERT_EQ(outA, outB) << "block " << block;
  }
  // Delay and Spread only, on the 64-block instance, to count allocations; no output is compared
  // here.
  for (int block = 0; block < 500; ++block)
  {
    // Delay goes through 0, 1/9, ... up to 1 every ten blocks.
    shortAnnounced->NextChanges().Add(kDelay, 0, (block % 10) / 9.);
    // Spread is 0 on every third block and 1 on the others.
    shortAnnounced->NextChanges().Add(kSpread, 0, block % 3 ? 1. : 0.);
    alloc_counter::Scope scope;
    ASSERT_TRUE(shortAnnounced->Process(in, ob, 1000));
    allocations += scope.Count();
  }
  // Summed over all 3500 process calls, the count must be zero.
  EXPECT_EQ(0, allocations);
}

// A host stopping and starting processing (which it may do on its processing thread) costs no allocation, and
// afterwards the instance sounds exactly as a freshly set-up one, at the lowest and the highest common rate.
TEST_F(Vst3Instance, StoppingAndStartingProcessingAllocatesNothingAndStartsAfresh)
{
  // 48 kHz and 192 kHz are the lowest and highest rates among the common ones.
  for (const double rate : {48000., 192000.})
  {
    // One instance is used and restarted; the other stays fresh and serves as the reference.
    auto used = MakeRunningInstance(*module, rate, 512);
    auto fresh = MakeRunningInstance(*module, rate, 512);
    ASSERT_TRUE(used && fresh);
    // Both get the same values, so only the history differs between them.
    for (Vst3PluginDriver* driver : {used.get(), fresh.get()})
    {
      SetPlain(*driver, kDelay, 5.);
      SetPlain(*driver, kGenLowCut, 300.);
      SetPlain(*driver, kGenHiCut, 2.);
      SetPlain(*driver, kMix, 70.);
    }
    // Every history filled, and the internal block left part-way.
    Render<float>(*used, {Noise(5000, 40), Noise(5000, 41)}, {250});

    // setProcessing is called directly on the processor, outside the driver.
    Vst::IAudioProcessor& processor = *used->Plugin()->Processor();
    // Three stop-and-start pairs, each counted apart.
    for (int pair = 0; pair < 3; ++pair)
    {
      alloc_counter::Scope scope;
      // Stops then starts; a single call that allocated would fail the check below.
      ASSERT_EQ(kResultOk, processor.setProcessing(false));
      ASSERT_EQ(kResultOk, processor.setProcessing(true));
      // Each pair must allocate nothing, even when the host calls them on its processing thread.
      EXPECT_EQ(0, scope.Count()) << "stop and start " << pair;
    }

    const Signals<float> in{Noise(30000, 42), Noise(30000, 43)};
    // The fresh instance gets the same parameters but no history before this input.
    const Signals<float> expected = Render<float>(*fresh, in, {250});
    // Output after the restart must match the fresh instance sample for sample.
    const Signals<float> actual = Render<float>(*used, in, {250});
    SignalDump dump(rate, std::to_string(static_cast<int>(rate)) + "Hz");
    dump.Add("input", in);
    dump.Add("fresh", expected);
    dump.Add("restarted", actual);
    // Exact equality, so any history left over from the first render would fail here.
    EXPECT_EQ(expected, actual);
  }
}

// Stereo input and output by default, mono input allowed, output stereo only, 64-bit processing
// supported, and no tail.
TEST_F(Vst3Instance, BusArrangements)
{
  auto plug = MakeInstance(*module);
  ASSERT_TRUE(plug);
  // Overwritten by each getBusArrangement call below.
  Vst::SpeakerArrangement arr = 0;
  ASSERT_EQ(kResultOk, plug->Processor()->getBusArrangement(Vst::kInput, 0, arr));
  EXPECT_EQ(Vst::SpeakerArr::kStereo, arr);
  // Mono in and stereo out is accepted, and the input bus then reports one channel.
  EXPECT_TRUE(plug->SetBusArrangement(1, 2));
  ASSERT_EQ(kResultOk, plug->Processor()->getBusArrangement(Vst::kInput, 0, arr));
  EXPECT_EQ(Vst::SpeakerArr::kMono, arr);
  Vst::BusInfo bus;
  ASSERT_EQ(kResultOk, plug->Component()->getBusInfo(Vst::kAudio, Vst::kInput, 0, bus));
  EXPECT_EQ(1, bus.channelCount);
  EXPECT_TRUE(plug->SetBusArrangement(2, 2));
  // Any output arrangement other than stereo is refused, whatever the input.
  EXPECT_FALSE(plug->SetBusArrangement(2, 1)) << "the output is always stereo";
  EXPECT_FALSE(plug->SetBusArrangement(1, 1));
  ASSERT_EQ(kResultOk, plug->Processor()->getBusArrangement(Vst::kOutput, 0, arr));
  EXPECT_EQ(Vst::SpeakerArr::kStereo, arr);
  // 64-bit samples are supported, as ThirtyTwoAndSixtyFourBitProcessingAgree relies on.
  EXPECT_EQ(kResultTrue, plug->Processor()->canProcessSampleSize(Vst::kSample64));
  // A tail of 0 samples is reported.
  EXPECT_EQ(0u, plug->Processor()->getTailSamples());
}
} // namespace
